#pragma once
// A mesh: vertex positions with optional normals, texture coordinates and colours, and one or more
// sub-meshes of triangles (32-bit indices into the vertex arrays). Meshes are assets shared by the
// filters that show them; hold them by shared_ptr. Every change bumps `version()`, which tells a
// drawing backend to upload the mesh again.
//
// The arrays are kept consistent: an attribute array is either empty or as long as the vertex
// array, and every triangle index is below the vertex count. A change that would break this is
// refused with one log line and leaves the mesh as it was.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/color.h"
#include "platform/render/bounds.h"

namespace render {

class Mesh;

// One part of a merge: a mesh, which of its sub-meshes (-1: all of them) and where it goes.
struct CombineInstance {
    std::shared_ptr<const Mesh> mesh;
    int subMeshIndex = -1;
    glm::mat4 transform{1.0f};
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string meshName) : name(std::move(meshName)) {}
    // A copy is a separate asset with the same content (an instance copy for one filter).
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    std::string name;

    int vertexCount() const { return int(vertices_.size()); }
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<glm::vec2>& uv() const { return uv_; }
    const std::vector<engine::Color>& colors() const { return colors_; }

    // Replaces the positions. When the count changes, attribute arrays of the old length and
    // triangles that reach past the new end are dropped, with a warning.
    void SetVertices(std::span<const glm::vec3> vertices);
    [[nodiscard]] bool SetNormals(std::span<const glm::vec3> normals);
    [[nodiscard]] bool SetUVs(std::span<const glm::vec2> uv);
    [[nodiscard]] bool SetColors(std::span<const engine::Color> colors);

    int subMeshCount() const { return int(subMeshes_.size()); }
    // Grows with empty sub-meshes or drops the last ones; at least 1.
    void SetSubMeshCount(int count);
    // Three indices per triangle, each below vertexCount(). Refused otherwise.
    [[nodiscard]] bool SetTriangles(std::span<const uint32_t> indices, int subMesh = 0);
    // The indices of one sub-mesh; empty for a sub-mesh that does not exist.
    std::span<const uint32_t> GetTriangles(int subMesh) const;
    // Every sub-mesh's indices, one after another.
    std::vector<uint32_t> triangles() const;
    int triangleCount() const;

    // Smooth normals: each vertex gets the area-weighted average of the faces around it.
    // Vertices that no triangle uses get (0, 1, 0).
    void RecalculateNormals();
    // The box around every vertex (an empty mesh has a zero box at the origin). Vertex changes
    // recalculate it on their own; call this after changing vertices through a copy.
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // Merges the parts into this mesh, replacing what it held. With `mergeSubMeshes` all parts go
    // into one sub-mesh, otherwise each part keeps a sub-mesh of its own. With `useMatrices`
    // positions take each part's transform and normals its inverse transpose. Attributes that a
    // part lacks are filled (normals (0, 1, 0), uv 0, colour white) when another part has them.
    // Parts without a mesh are skipped.
    void CombineMeshes(std::span<const CombineInstance> parts, bool mergeSubMeshes = true, bool useMatrices = true);

    void Clear();
    // A hint that the mesh is rewritten often (deforming water), so a backend keeps it in memory
    // it can update cheaply.
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }
    uint64_t version() const { return version_; }

private:
    bool CheckLength(size_t length, const char* what) const;
    void Changed() { ++version_; }

    std::vector<glm::vec3> vertices_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uv_;
    std::vector<engine::Color> colors_;
    std::vector<std::vector<uint32_t>> subMeshes_{1};
    Bounds bounds_;
    bool dynamic_ = false;
    uint64_t version_ = 1;
};

}  // namespace render
