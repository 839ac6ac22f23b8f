/*
 * Turns each submitted frame into counters and a flat list of draw records instead of pixels.
 * Submit rebuilds both from scratch, so the query methods, which scan that list, answer for the
 * latest frame. Records hold ids and copied values rather than the frame's pointers, so they stay
 * usable after Submit returns. The known sprite names are separate state that outlives frames.
 */
#include "platform/render/null/null_backend.h"

#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"

namespace render {

bool NullBackend::HasSprite(std::string_view name) const {
    return !knowsSprites_ || name == "white" || sprites_.contains(std::string(name));
}

void NullBackend::KnowSprites(const std::vector<std::string>& names) {
    // Set even for an empty list, after which just "white" passes HasSprite.
    knowsSprites_ = true;
    sprites_ = std::unordered_set<std::string>(names.begin(), names.end());
}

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
        DrawRecord r;
        r.renderer = d.renderer->id();
        r.cameraIndex = d.cameraIndex;
        r.kind = d.kind;
        r.queue = d.queue;
        r.stencil = d.stencil;
        switch (d.kind) {
            case DrawKind::Mesh:
                ++stats_.meshDraws;
                stats_.triangles += int(d.mesh->GetTriangles(d.subMesh).size() / 3);
                break;
            case DrawKind::Text: {
                // The cast is unchecked: a draw's kind must match the real type of its renderer.
                const auto& t = static_cast<const TextMesh&>(*d.renderer);
                ++stats_.textDraws;
                r.text = t.text();
                r.glyphs = t.glyphCount();
                r.color = t.color;
                stats_.glyphs += r.glyphs;
                break;
            }
            case DrawKind::Sprite: {
                const auto& s = static_cast<const SpriteRenderer&>(*d.renderer);
                ++stats_.spriteDraws;
                r.sprite = s.sprite;
                r.color = s.color;
                break;
            }
        }
        drawn_.push_back(std::move(r));
    }
    const int cameras = int(frame.cameras.size());
    for (const InstancedDraw& d : frame.instanced) {
        // Instanced draws carry no camera index because every camera draws them, hence the
        // multiplication: 50 matrices of a 12-triangle sub-mesh under 2 cameras add 2 draws, 100
        // instances and 1200 triangles.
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
    for (const DrawRecord& d : drawn_) {
        if (d.renderer == renderer.id() && (cameraIndex < 0 || d.cameraIndex == cameraIndex)) ++n;
    }
    return n;
}

// Unlike in DrawCount, a negative index is no wildcard here.
std::vector<engine::ObjectId> NullBackend::DrawOrder(int cameraIndex) const {
    std::vector<engine::ObjectId> order;
    for (const DrawRecord& d : drawn_) {
        if (d.cameraIndex == cameraIndex) order.push_back(d.renderer);
    }
    return order;
}

// The result points into the record list, so the next Submit invalidates it; copy what must last
// longer.
const DrawRecord* NullBackend::Find(const engine::Object& renderer, int cameraIndex) const {
    for (const DrawRecord& d : drawn_) {
        if (d.renderer == renderer.id() && (cameraIndex < 0 || d.cameraIndex == cameraIndex)) return &d;
    }
    return nullptr;
}

}  // namespace render
