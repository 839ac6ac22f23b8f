/*
 * Turns the registered scene into one sorted RenderFrame per frame and hands it to the backend.
 * QueueInstanced first copies instanced draws into pools; Render then takes the cameras by depth,
 * GatherCamera appends the draws each one sees, and OrderStencilTests settles that camera's order
 * queues before the whole list is sorted. The frame holds raw pointers into renderers, materials
 * and the pools, so the pools are emptied after Submit and not before. Graphics and SystemInfo are
 * static fronts that look up the current engine's system.
 */
#include "platform/render/render_system.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/render/camera.h"
#include "platform/render/downsampling.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_registry.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"

namespace render {

RenderRegistry* RenderRegistry::Current() {
    engine::Engine* engine = engine::Engine::Current();
    return engine ? &engine->StaticState<RenderRegistry>() : nullptr;
}

namespace {

// The sun the backends light with (the settings' own, else the first directional light) has
// shadows on.
bool SunCastsShadows(const RenderSettings& settings, const std::vector<const Light*>& lights) {
    // A sun set in the settings decides even when its own shadows are off; the list is then not
    // searched. Without one, the first directional light decides alone: if it has shadows at None
    // and a second one casts them, the answer is still false.
    const Light* sun = settings.sun.Get();
    if (!sun) {
        for (const Light* l : lights) {
            if (l->type == LightType::Directional) {
                sun = l;
                break;
            }
        }
    }
    return sun && sun->shadows != LightShadows::None;
}

}  // namespace

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {}

RenderSystem* RenderSystem::Current() {
    engine::Engine* engine = engine::Engine::Current();
    return engine ? engine->GetSubsystem<RenderSystem>() : nullptr;
}

bool RenderSystem::QueueInstanced(const std::shared_ptr<const Mesh>& mesh, int subMesh,
                                  const std::shared_ptr<const Material>& material, std::span<const glm::mat4> matrices,
                                  const MaterialPropertyBlock* block) {
    if (!mesh || !material || matrices.empty()) return false;
    // Keyed by the material's address whatever the reason, so a material reported for one refusal
    // stays quiet about later ones, and a draw repeated each frame does not flood the log.
    auto warnOnce = [&](const std::string& why) {
        if (std::find(warnedMaterials_.begin(), warnedMaterials_.end(), material.get()) != warnedMaterials_.end())
            return;
        warnedMaterials_.push_back(material.get());
        engine::Debug::LogError("instanced draw of \"" + mesh->name + "\" with \"" + material->name +
                                "\" refused: " + why);
    };
    if (!material->enableInstancing) {
        warnOnce("the material does not have instancing on");
        return false;
    }
    if (int(matrices.size()) > kMaxInstancesPerDraw) {
        warnOnce(std::to_string(matrices.size()) + " instances, at most " + std::to_string(kMaxInstancesPerDraw));
        return false;
    }
    if (subMesh < 0 || subMesh >= mesh->subMeshCount()) {
        warnOnce("no sub-mesh " + std::to_string(subMesh));
        return false;
    }
    // Asked after the checks, so a headless run still refuses and reports bad draws.
    if (!backend_->WantsFrames()) return true;  // accepted, and nothing will draw it
    QueuedInstanced q;
    q.mesh = mesh;
    q.material = material;
    q.subMesh = subMesh;
    // Kept as an offset, not a pointer, because a later insert may move the storage. With 10
    // matrices already queued and 5 new ones, this draw gets firstMatrix 10 and matrixCount 5.
    q.firstMatrix = matrices_.size();
    q.matrixCount = matrices.size();
    matrices_.insert(matrices_.end(), matrices.begin(), matrices.end());
    if (block && !block->isEmpty()) {
        // blocksUsed_ counts the slots taken this frame, while blocks_ keeps its size between
        // frames and grows just when a frame needs more than it holds. A null or empty block
        // leaves q.block at -1.
        if (blocksUsed_ == blocks_.size()) blocks_.emplace_back();
        blocks_[blocksUsed_] = *block;  // reuses the slot's storage from earlier frames
        q.block = int(blocksUsed_++);
    }
    queued_.push_back(std::move(q));
    return true;
}

namespace {

// The stencil a material asks for, its values laid under the draw's block.
StencilUse StencilOf(const Material* m, const MaterialPropertyBlock* block) {
    static const int kStencil = Shader::PropertyToID("_Stencil");
    float ref = 0.0f;
    // A block that holds the id decides even with 0, which switches off the material's stencil.
    if (block && block->properties().Has(kStencil))
        ref = block->properties().GetFloat(kStencil);
    else if (m)
        ref = m->properties().GetFloat(kStencil, 0.0f);
    // The buffer holds 8 bits; a reference beyond them is the largest one.
    const int n = std::clamp(int(std::lround(ref)), 0, 255);
    // A reference of 0 means no stencil. After rounding and clamping, 2.6 gives 3, 300 gives 255,
    // and 0.4 gives 0 and ends here.
    if (n == 0) return {};
    const bool write = m && m->IsKeywordEnabled("_STENCIL_WRITE");
    return {n, write ? StencilMode::Write : StencilMode::Test};
}

// A negative renderQueue or a null material yields the fallback; 0 is a real queue and is kept.
int QueueOf(const Material* m, int fallback) { return m && m->renderQueue >= 0 ? m->renderQueue : fallback; }

}  // namespace

// A world sprite with nothing to show, or whose name the backend's atlas lacks (logged once per
// renderer and name), is not drawn.
bool RenderSystem::SpriteDrawable(SpriteRenderer& sprite) {
    if (sprite.size.x == 0.0f || sprite.size.y == 0.0f) return false;
    if (sprite.sprite.empty() || backend_->HasSprite(sprite.sprite)) return true;
    if (sprite.warnedSprite_ != sprite.sprite) {
        sprite.warnedSprite_ = sprite.sprite;
        std::string line = "sprite renderer on \"";
        line.append(sprite.gameObject().name).append("\": no sprite \"").append(sprite.sprite).append("\"");
        engine::Debug::LogWarning(line);
    }
    return false;
}

// Appends this camera's draws to frame_.draws. The caller must have made sure that a registry
// exists, since it is used here without a test, and must have cleared visible_ for the frame,
// since this method sets the flag but does not reset it.
void RenderSystem::GatherCamera(int cameraIndex, const Camera& camera) {
    const std::array<glm::vec4, 6> planes = camera.FrustumPlanes();
    const glm::vec3 eye = camera.transform().position();
    RenderRegistry* registry = RenderRegistry::Current();
    const size_t first = frame_.draws.size();
    for (Renderer* r : registry->renderers) {
        const int layer = r->gameObject().layer;
        // The range test comes before the shift because shifting a 32-bit value by a negative
        // count, or by 32 or more, is undefined. Layer 5 tests the mask against 1u << 5, which is
        // 32.
        if (layer < 0 || layer > 31 || (camera.cullingMask & (1u << uint32_t(layer))) == 0) continue;
        // World texts and sprites: one see-through draw each, with an optional material.
        const auto* text = dynamic_cast<const TextMesh*>(r);
        auto* sprite = text ? nullptr : dynamic_cast<SpriteRenderer*>(r);
        const auto* meshRenderer = text || sprite ? nullptr : dynamic_cast<const MeshRenderer*>(r);
        const Mesh* mesh = meshRenderer ? meshRenderer->mesh() : nullptr;
        if (text && text->glyphCount() == 0) continue;
        if (sprite && !SpriteDrawable(*sprite)) continue;
        if (!text && !sprite && (!mesh || mesh->triangleCount() == 0 || r->sharedMaterials().empty())) continue;
        const Bounds box = r->bounds();
        if (!Camera::Intersects(planes, box)) continue;
        r->visible_ = true;

        MeshDraw d;
        d.cameraIndex = cameraIndex;
        d.renderer = r;
        d.block = r->hasPropertyBlock() ? &r->propertyBlock() : nullptr;
        d.shadowsOnly = r->shadowCastingMode == ShadowCastingMode::ShadowsOnly;
        d.localToWorld = r->transform().localToWorldMatrix();
        d.distance = glm::length(box.center - eye);
        if (!mesh) {
            d.kind = text ? DrawKind::Text : DrawKind::Sprite;
            // The raw pointer outlives the temporary shared_ptr because the renderer's own list
            // still owns the material. It may be null, which QueueOf and StencilOf allow for.
            d.material = r->sharedMaterial().get();
            d.queue = QueueOf(d.material, kTransparentQueue);
            d.stencil = StencilOf(d.material, d.block);
            frame_.draws.push_back(d);
            continue;
        }
        d.mesh = mesh;
        const auto& materials = r->sharedMaterials();
        // The smaller count ends the loop: 3 sub-meshes with 2 materials give at most 2 draws. d
        // carries the renderer's shared fields from pass to pass, and the fields set below are
        // replaced each time.
        for (int s = 0; s < mesh->subMeshCount() && s < int(materials.size()); ++s) {
            const Material* m = materials[size_t(s)].get();
            if (!m || mesh->GetTriangles(s).empty()) continue;
            d.subMesh = s;
            d.material = m;
            d.queue = QueueOf(m, kOpaqueQueue);
            d.stencil = StencilOf(m, d.block);
            frame_.draws.push_back(d);
        }
    }
    OrderStencilTests(first);
}

// Each stencil test of the camera's draws (from `first` on) is ordered after the latest writer
// of its reference, so a card's content always follows its face.
void RenderSystem::OrderStencilTests(size_t first) {
    // One entry for each reference from 0 to 255, the range StencilOf clamps to. INT_MIN marks a
    // reference without a writer, so std::max leaves such a test at its own queue. Refilled per
    // camera so that one camera's writers do not move another's draws.
    writerQueue_.assign(256, INT_MIN);
    for (size_t i = first; i < frame_.draws.size(); ++i) {
        const MeshDraw& d = frame_.draws[i];
        if (d.stencil.mode == StencilMode::Write)
            writerQueue_[size_t(d.stencil.ref)] = std::max(writerQueue_[size_t(d.stencil.ref)], d.queue);
    }
    // Needs a second pass because a writer can be gathered after its tests. With a writer of
    // reference 3 in queue 3000, a test in queue 2000 is ordered at 3000, and one in queue 3100
    // stays there.
    for (size_t i = first; i < frame_.draws.size(); ++i) {
        MeshDraw& d = frame_.draws[i];
        d.orderQueue = d.queue;
        if (d.stencil.mode == StencilMode::Test) d.orderQueue = std::max(d.queue, writerQueue_[size_t(d.stencil.ref)]);
    }
}

void RenderSystem::Render() {
    if (!backend_->WantsFrames()) return;
    RenderRegistry* registry = RenderRegistry::Current();
    frame_.Clear();
    frame_.frameCount = engine::Time::frameCount();
    frame_.settings = &RenderSettings::Current();
    frame_.globals = &Shader::globals();
    frame_.globalKeywords = Shader::globalKeywords();
    if (registry) {
        for (Renderer* r : registry->renderers) r->visible_ = false;

        cameraOrder_.assign(registry->cameras.begin(), registry->cameras.end());
        // Sorts a copy, which leaves the registry's own order alone; cameras of equal depth keep
        // that order.
        std::stable_sort(cameraOrder_.begin(), cameraOrder_.end(),
                         [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
        for (const Camera* c : cameraOrder_) {
            CameraView view;
            view.camera = c;
            view.view = c->worldToCameraMatrix();
            view.projection = c->projectionMatrix();
            view.clearColor =
                c->clearFlags == CameraClearFlags::Skybox ? frame_.settings->skyColor : c->backgroundColor;
            frame_.cameras.push_back(view);
            GatherCamera(int(frame_.cameras.size()) - 1, *c);
        }
        // By order queue, opaque and see-through alike, stencil writers first within it; then
        // opaque near to far (less overdraw), transparent far to near; sorting order first.
        std::stable_sort(frame_.draws.begin(), frame_.draws.end(), [](const MeshDraw& a, const MeshDraw& b) {
            if (a.cameraIndex != b.cameraIndex) return a.cameraIndex < b.cameraIndex;
            if (a.orderQueue != b.orderQueue) return a.orderQueue < b.orderQueue;
            const bool aWrites = a.stencil.mode == StencilMode::Write;
            const bool bWrites = b.stencil.mode == StencilMode::Write;
            if (aWrites != bWrites) return aWrites;
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.renderer->sortingOrder != b.renderer->sortingOrder)
                return a.renderer->sortingOrder < b.renderer->sortingOrder;
            // Both draws have the same queue by now, so one flag serves the pair. It looks at
            // queue, not orderQueue, so an opaque test lifted behind a transparent writer still
            // sorts near to far.
            const bool transparent = a.queue >= kFirstTransparentQueue;
            return transparent ? a.distance > b.distance : a.distance < b.distance;
        });
        for (const Light* l : registry->lights) frame_.lights.push_back(l);
        // Must be compared before lastView_ is overwritten. The view matrix of the lowest-depth
        // camera has to match exactly; a change of projection alone does not count as movement.
        // Without cameras the result is false and lastView_ keeps its old value.
        const bool still = !frame_.cameras.empty() && frame_.cameras.front().view == lastView_;
        if (!frame_.cameras.empty()) lastView_ = frame_.cameras.front().view;
        frame_.sceneScale = Downsampling::FrameScale(still);
        frame_.shadows = QualitySettings::Current().shadows != ShadowQuality::Disable &&
                         SunCastsShadows(*frame_.settings, frame_.lights);
        for (const ParticleSystem* p : registry->particleSystems) {
            if (p->particleCount() > 0) frame_.particleSystems.push_back(p);
        }
    }
    // Pointers into the pools are taken here, after the frame's draws are queued, when the vectors
    // no longer grow. This sits outside the registry test, so queued draws are submitted without a
    // registry too.
    for (const QueuedInstanced& q : queued_) {
        InstancedDraw d;
        d.mesh = q.mesh.get();
        d.subMesh = q.subMesh;
        d.material = q.material.get();
        d.matrices = std::span<const glm::mat4>(matrices_.data() + q.firstMatrix, q.matrixCount);
        d.block = q.block >= 0 ? &blocks_[size_t(q.block)] : nullptr;
        frame_.instanced.push_back(d);
    }
    backend_->Submit(frame_);
    // Clearing queued_ releases its hold on meshes and materials that the frame refers to by raw
    // pointer, hence the place after Submit. Resetting blocksUsed_ alone leaves the blocks
    // themselves for reuse.
    queued_.clear();
    matrices_.clear();
    blocksUsed_ = 0;
}

bool Graphics::DrawMeshInstanced(const std::shared_ptr<const Mesh>& mesh, int subMesh,
                                 const std::shared_ptr<const Material>& material, std::span<const glm::mat4> matrices,
                                 const MaterialPropertyBlock* block) {
    RenderSystem* system = RenderSystem::Current();
    if (!system) return false;
    return system->QueueInstanced(mesh, subMesh, material, matrices, block);
}

bool SystemInfo::supportsInstancing() {
    RenderSystem* system = RenderSystem::Current();
    return system && system->backend().SupportsInstancing();
}

}  // namespace render
