#include "platform/render/null/null_backend.h"

#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace render {

void NullBackend::Submit(const RenderFrame& frame) {
    ++framesSubmitted_;
    stats_ = FrameStats();
    stats_.frameCount = frame.frameCount;
    stats_.cameras = int(frame.cameras.size());
    stats_.lights = int(frame.lights.size());
    stats_.sceneScale = frame.sceneScale;
    stats_.shadows = frame.shadows;
    drawn_.clear();
    for (const MeshDraw& d : frame.draws) {
        ++stats_.meshDraws;
        stats_.triangles += int(d.mesh->GetTriangles(d.subMesh).size() / 3);
        drawn_.push_back({d.renderer->id(), d.cameraIndex});
    }
    const int cameras = int(frame.cameras.size());
    for (const InstancedDraw& d : frame.instanced) {
        stats_.instancedDraws += cameras;
        stats_.instances += int(d.matrices.size()) * cameras;
        stats_.triangles += int(d.mesh->GetTriangles(d.subMesh).size() / 3) * int(d.matrices.size()) * cameras;
    }
    for (const ParticleSystem* p : frame.particleSystems) {
        stats_.particleSystems += cameras;
        stats_.particles += p->particleCount();
    }
}

int NullBackend::DrawCount(const engine::Object& renderer, int cameraIndex) const {
    int n = 0;
    for (const Drawn& d : drawn_) {
        if (d.renderer == renderer.id() && (cameraIndex < 0 || d.cameraIndex == cameraIndex)) ++n;
    }
    return n;
}

std::vector<engine::ObjectId> NullBackend::DrawOrder(int cameraIndex) const {
    std::vector<engine::ObjectId> order;
    for (const Drawn& d : drawn_) {
        if (d.cameraIndex == cameraIndex) order.push_back(d.renderer);
    }
    return order;
}

}  // namespace render
