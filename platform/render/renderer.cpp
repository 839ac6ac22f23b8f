/*
 * Keeps each renderer's materials and each filter's mesh, and swaps a shared asset for a private
 * copy in place the first time one is asked for. ownCopy_ records which entries are already
 * private, so the setters reset it along with the pointer. Enabled renderers enlist themselves in
 * the engine's registry, the list RenderSystem walks, and MeshRenderer reaches its mesh through
 * the MeshFilter on its object.
 */
#include "platform/render/renderer.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/render/render_registry.h"

namespace render {

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    // Must stay the same length as materials_, since materials() indexes both with one counter.
    ownCopy_.assign(materials_.size(), false);
}

std::shared_ptr<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
        ownCopy_.push_back(false);
        return;
    }
    materials_.front() = std::move(material);
    ownCopy_.front() = false;
}

namespace {

std::shared_ptr<Material> CopyOf(const Material& shared) {
    auto copy = std::make_shared<Material>(shared);
    copy->name = shared.name + " (Instance)";
    return copy;
}

}  // namespace

std::shared_ptr<Material> Renderer::material() {
    if (materials_.empty() || !materials_.front()) {
        engine::Debug::LogWarning("renderer on \"" + gameObject().name + "\" has no material to copy");
        return nullptr;
    }
    if (!ownCopy_.front()) {
        // The copy takes the asset's place in the slot, so sharedMaterial() returns the copy as
        // well from here on.
        materials_.front() = CopyOf(*materials_.front());
        ownCopy_.front() = true;
    }
    return materials_.front();
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (ownCopy_[i] || !materials_[i]) continue;
        materials_[i] = CopyOf(*materials_[i]);
        ownCopy_[i] = true;
    }
    return materials_;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }

void Renderer::OnEnable() {
    // Remembered so that OnDisable delists from the registry that enlisted this renderer, even if
    // another engine is current by then.
    registry_ = RenderRegistry::Current();
    if (registry_) RenderRegistry::Enlist(registry_->renderers, this);
}

void Renderer::OnDisable() {
    if (registry_) RenderRegistry::Delist(registry_->renderers, this);
    registry_ = nullptr;
    visible_ = false;
}

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    ownCopy_ = false;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!ownCopy_) {
        auto copy = mesh_ ? std::make_shared<Mesh>(*mesh_) : std::make_shared<Mesh>();
        if (mesh_) copy->name = mesh_->name + " Instance";
        mesh_ = std::move(copy);
        ownCopy_ = true;
    }
    return mesh_;
}

MeshFilter* MeshRenderer::Filter() const {
    // While the reference is empty, each call looks again, so a filter added after the renderer is
    // still found.
    if (MeshFilter* f = filter_.Get()) return f;
    MeshFilter* f = GetComponent<MeshFilter>();
    filter_ = f;
    return f;
}

const Mesh* MeshRenderer::mesh() const {
    MeshFilter* f = Filter();
    return f ? f->sharedMesh().get() : nullptr;
}

std::shared_ptr<Mesh> MeshRenderer::sharedMesh() const {
    MeshFilter* f = Filter();
    return f ? f->sharedMesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    const Mesh* m = mesh();
    const glm::mat4 world = transform().localToWorldMatrix();
    // Without a mesh this is a box of no size at the object's position, read from the matrix's
    // fourth column.
    if (!m) return Bounds(glm::vec3(world[3]), glm::vec3(0.0f));
    return m->bounds().Transformed(world);
}

}  // namespace render
