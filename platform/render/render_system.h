#pragma once
// The render system gathers the scene every frame, in the engine's render step: each enabled
// camera in depth order, the renderers it sees (enabled, on an active object, on a layer of its
// culling mask, with a mesh and a material, bounds inside its view), the lights, the particle
// systems with particles, and the instanced draws asked for during the frame. It hands that to
// its backend and marks which renderers were seen. World texts and sprites are gathered with the
// meshes, one draw each. A backend that wants no frames (headless)
// gets none, and the gather is skipped.
//
// Graphics::DrawMeshInstanced queues a draw for the current frame only, as grass does every
// frame; without a render system the draw is dropped.

#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/engine.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_backend.h"

namespace render {

class SpriteRenderer;

class RenderSystem : public engine::Subsystem {
public:
    explicit RenderSystem(std::unique_ptr<RenderBackend> backend);

    RenderBackend& backend() { return *backend_; }
    template <class T>
    T* backendAs() {
        return dynamic_cast<T*>(backend_.get());
    }
    // The render system of the current engine, or null.
    static RenderSystem* Current();

    void Render() override;

    // False (with one log line per material) when the draw cannot be made.
    bool QueueInstanced(const std::shared_ptr<const Mesh>& mesh, int subMesh,
                        const std::shared_ptr<const Material>& material, std::span<const glm::mat4> matrices,
                        const MaterialPropertyBlock* block);

private:
    struct QueuedInstanced {
        std::shared_ptr<const Mesh> mesh;
        std::shared_ptr<const Material> material;
        int subMesh = 0;
        size_t firstMatrix = 0;
        size_t matrixCount = 0;
        int block = -1;  // index into blocks_
    };

    void GatherCamera(int cameraIndex, const Camera& camera);
    bool SpriteDrawable(SpriteRenderer& sprite);
    void OrderStencilTests(size_t first);

    std::unique_ptr<RenderBackend> backend_;
    RenderFrame frame_;
    std::vector<QueuedInstanced> queued_;
    std::vector<glm::mat4> matrices_;
    std::vector<MaterialPropertyBlock> blocks_;
    size_t blocksUsed_ = 0;
    std::vector<Camera*> cameraOrder_;
    glm::mat4 lastView_{0.0f};  // the first camera's, last frame: whether it stands still
    std::vector<const Material*> warnedMaterials_;
    std::vector<int> writerQueue_;  // per stencil reference, while a camera is gathered
};

struct Graphics {
    // Draws `mesh` at each matrix this frame (at most kMaxInstancesPerDraw), with per-instance
    // values from `block`. The material must have instancing on.
    static bool DrawMeshInstanced(const std::shared_ptr<const Mesh>& mesh, int subMesh,
                                  const std::shared_ptr<const Material>& material, std::span<const glm::mat4> matrices,
                                  const MaterialPropertyBlock* block = nullptr);
};

struct SystemInfo {
    // Whether the backend of the current render system draws instanced meshes; false without one.
    static bool supportsInstancing();
};

}  // namespace render
