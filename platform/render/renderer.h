#pragma once
// Renderers put meshes on screen: `MeshFilter` holds the mesh, `MeshRenderer` the materials and
// how the object is drawn. A renderer is drawn while it is enabled on an active object and a
// camera sees its bounds; `isVisible()` says whether any camera drew it last frame.
//
// Materials: `sharedMaterial` is the asset itself, shared with every other user. `material()`
// hands this renderer a copy of its own on first use (named "<name> (Instance)") and that copy
// from then on, so a change through it touches this object only. Setting a shared material again
// drops the copy.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/render/bounds.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace render {

struct RenderRegistry;
class MeshFilter;

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class Renderer : public engine::Component {
public:
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    // Among transparent things, higher orders draw later (on top).
    int sortingOrder = 0;

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // The first material; null when there is none.
    std::shared_ptr<Material> sharedMaterial() const;
    // Replaces the first material (adds one when the list is empty).
    void SetSharedMaterial(std::shared_ptr<Material> material);

    // This renderer's own copy of its first material, made on first use; null (with a warning)
    // when the renderer has no material at all.
    std::shared_ptr<Material> material();
    // Own copies of every material, made on first use.
    const std::vector<std::shared_ptr<Material>>& materials();
    int materialCount() const { return int(materials_.size()); }

    // Values laid over the materials for this renderer's draws only; an empty block removes them.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    bool hasPropertyBlock() const { return !block_.isEmpty(); }
    const MaterialPropertyBlock& propertyBlock() const { return block_; }

    // The world-space box of what this renderer draws.
    virtual Bounds bounds() const = 0;
    bool isVisible() const { return visible_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderSystem;

    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> ownCopy_;
    MaterialPropertyBlock block_;
    RenderRegistry* registry_ = nullptr;
    bool visible_ = false;
};

class MeshFilter : public engine::Component {
public:
    std::shared_ptr<Mesh> sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    // A copy of the shared mesh that belongs to this filter alone, made on first use (an empty
    // mesh when there was none), so rewriting its vertices leaves other users of the mesh alone.
    std::shared_ptr<Mesh> mesh();
    void SetMesh(std::shared_ptr<Mesh> mesh) { SetSharedMesh(std::move(mesh)); }

private:
    std::shared_ptr<Mesh> mesh_;
    bool ownCopy_ = false;
};

class MeshRenderer : public Renderer {
public:
    // The mesh of the filter on the same object, or null.
    const Mesh* mesh() const;
    std::shared_ptr<Mesh> sharedMesh() const;
    Bounds bounds() const override;

private:
    MeshFilter* Filter() const;
    mutable engine::Ref<MeshFilter> filter_;
};

}  // namespace render
