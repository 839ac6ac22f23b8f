#pragma once
// The backend of headless runs and tests: draws nothing, and keeps what it would have drawn in
// the last frame — counts of draws, instances, triangles and particles, and a record of every
// draw (which renderer, for which camera, in which queue, with which stencil, and for world
// texts and sprites what they showed) — so tests can check what a player would see.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/engine/color.h"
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
    int textDraws = 0;  // world texts
    int glyphs = 0;     // of the world texts
    int spriteDraws = 0;
    int particleSystems = 0;
    int particles = 0;
    int lights = 0;
    float sceneScale = 1.0f;  // the 3D scene's share of each side of the screen
    bool shadows = false;     // the sun cast shadows

    int drawCalls() const { return meshDraws + instancedDraws + textDraws + spriteDraws + particleSystems; }
};

// One draw of the last frame, in draw order.
struct DrawRecord {
    engine::ObjectId renderer;
    int cameraIndex = 0;
    DrawKind kind = DrawKind::Mesh;
    int queue = kOpaqueQueue;
    StencilUse stencil;
    engine::Color color;  // a world text's or sprite's
    std::string text;     // a world text's
    int glyphs = 0;       // a world text's
    std::string sprite;   // a world sprite's
};

class NullBackend : public RenderBackend {
public:
    explicit NullBackend(bool supportsInstancing = true) : supportsInstancing_(supportsInstancing) {}

    bool SupportsInstancing() const override { return supportsInstancing_; }
    // Every name, until KnowSprites names the atlas's.
    bool HasSprite(std::string_view name) const override;
    void Submit(const RenderFrame& frame) override;

    // The sprite names to take as the atlas's (the white sprite is always among them).
    void KnowSprites(const std::vector<std::string>& names);

    const FrameStats& lastFrame() const { return stats_; }
    uint64_t framesSubmitted() const { return framesSubmitted_; }
    // Draws of this renderer in the last frame, over every camera (or one camera, by its index
    // in depth order).
    int DrawCount(const engine::Object& renderer, int cameraIndex = -1) const;
    bool Drew(const engine::Object& renderer) const { return DrawCount(renderer) > 0; }
    // Renderer ids in draw order for one camera of the last frame.
    std::vector<engine::ObjectId> DrawOrder(int cameraIndex) const;
    const std::vector<DrawRecord>& draws() const { return drawn_; }
    // The renderer's first draw of the last frame (for one camera, or any); null when none.
    const DrawRecord* Find(const engine::Object& renderer, int cameraIndex = -1) const;

private:
    bool supportsInstancing_;
    bool knowsSprites_ = false;
    std::unordered_set<std::string> sprites_;
    FrameStats stats_;
    uint64_t framesSubmitted_ = 0;
    std::vector<DrawRecord> drawn_;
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
