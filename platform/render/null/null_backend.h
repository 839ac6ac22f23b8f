#pragma once
// The backend of headless runs and tests: draws nothing, and keeps what it would have drawn in
// the last frame — counts of draws, instances, triangles and particles, and which renderers were
// drawn by which camera — so tests can check what a player would see.

#include <cstdint>
#include <vector>

#include "platform/engine/object.h"
#include "platform/render/render_backend.h"

namespace render {

struct FrameStats {
    uint64_t frameCount = 0;
    int cameras = 0;
    int meshDraws = 0;  // sub-meshes of renderers, shadow-only ones included
    int instancedDraws = 0;
    int instances = 0;
    int triangles = 0;  // of mesh and instanced draws together
    int particleSystems = 0;
    int particles = 0;
    int lights = 0;
    float sceneScale = 1.0f;  // the 3D scene's share of each side of the screen
    bool shadows = false;     // the sun cast shadows

    int drawCalls() const { return meshDraws + instancedDraws + particleSystems; }
};

class NullBackend : public RenderBackend {
public:
    explicit NullBackend(bool supportsInstancing = true) : supportsInstancing_(supportsInstancing) {}

    bool SupportsInstancing() const override { return supportsInstancing_; }
    void Submit(const RenderFrame& frame) override;

    const FrameStats& lastFrame() const { return stats_; }
    uint64_t framesSubmitted() const { return framesSubmitted_; }
    // Draws of this renderer's sub-meshes in the last frame, over every camera (or one camera,
    // by its index in depth order).
    int DrawCount(const engine::Object& renderer, int cameraIndex = -1) const;
    bool Drew(const engine::Object& renderer) const { return DrawCount(renderer) > 0; }
    // Renderer ids in draw order for one camera of the last frame.
    std::vector<engine::ObjectId> DrawOrder(int cameraIndex) const;

private:
    struct Drawn {
        engine::ObjectId renderer;
        int cameraIndex;
    };

    bool supportsInstancing_;
    FrameStats stats_;
    uint64_t framesSubmitted_ = 0;
    std::vector<Drawn> drawn_;
};

// The backend of the headless game, where nothing looks at a frame: it takes none, so the frame
// costs no gather. Instanced draws count as supported, as with the null backend.
class HeadlessBackend final : public RenderBackend {
public:
    bool SupportsInstancing() const override { return true; }
    bool WantsFrames() const override { return false; }
    void Submit(const RenderFrame&) override {}
};

}  // namespace render
