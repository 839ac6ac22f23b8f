/*
 * Holds a mesh's geometry: per-vertex arrays and one index list per sub-mesh. The setters check
 * their input before storing it, so a refused call leaves the old data in place. Vertices come
 * first, because attribute lengths and triangle indices are checked against the current vertex
 * count. Edits to an existing mesh end in Changed(), after the arrays and bounds are in their
 * final state.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <string>

#include "platform/engine/log.h"

namespace render {

using engine::Debug;

Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      colors_(other.colors_),
      subMeshes_(other.subMeshes_),
      bounds_(other.bounds_),
      dynamic_(other.dynamic_) {}

// Unlike the copy constructor, this replaces the contents of a mesh already in use, hence the call
// to Changed().
Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    name = other.name;
    vertices_ = other.vertices_;
    normals_ = other.normals_;
    uv_ = other.uv_;
    colors_ = other.colors_;
    subMeshes_ = other.subMeshes_;
    bounds_ = other.bounds_;
    dynamic_ = other.dynamic_;
    Changed();
    return *this;
}

// An attribute is either absent or has one entry per vertex. Length 0 passes, which lets a setter
// remove its attribute with an empty span.
bool Mesh::CheckLength(size_t length, const char* what) const {
    if (length == 0 || length == vertices_.size()) return true;
    Debug::LogError("mesh \"" + name + "\": " + std::to_string(length) + " " + what + " for " +
                    std::to_string(vertices_.size()) + " vertices, refused");
    return false;
}

// With an unchanged count the other arrays are kept, so normals are not updated for moved vertices
// until RecalculateNormals runs. With a new count, attributes of the wrong length are emptied, and
// so is each sub-mesh with an index out of range. Going from 8 vertices to 4 empties a sub-mesh
// that uses index 5 but keeps one that uses only 0 to 3.
void Mesh::SetVertices(std::span<const glm::vec3> vertices) {
    const bool resized = vertices.size() != vertices_.size();
    vertices_.assign(vertices.begin(), vertices.end());
    if (resized) {
        bool dropped = false;
        auto dropIfStale = [&](auto& attribute) {
            if (!attribute.empty() && attribute.size() != vertices_.size()) {
                attribute.clear();
                dropped = true;
            }
        };
        dropIfStale(normals_);
        dropIfStale(uv_);
        dropIfStale(colors_);
        const uint32_t count = uint32_t(vertices_.size());
        for (auto& sub : subMeshes_) {
            if (std::any_of(sub.begin(), sub.end(), [count](uint32_t i) { return i >= count; })) {
                sub.clear();
                dropped = true;
            }
        }
        if (dropped) Debug::LogWarning("mesh \"" + name + "\": vertex count changed, stale arrays dropped");
    }
    RecalculateBounds();
    Changed();
}

bool Mesh::SetNormals(std::span<const glm::vec3> normals) {
    if (!CheckLength(normals.size(), "normals")) return false;
    normals_.assign(normals.begin(), normals.end());
    Changed();
    return true;
}

bool Mesh::SetUVs(std::span<const glm::vec2> uv) {
    if (!CheckLength(uv.size(), "texture coordinates")) return false;
    uv_.assign(uv.begin(), uv.end());
    Changed();
    return true;
}

bool Mesh::SetColors(std::span<const engine::Color> colors) {
    if (!CheckLength(colors.size(), "colours")) return false;
    colors_.assign(colors.begin(), colors.end());
    Changed();
    return true;
}

// There is at least one sub-mesh, even for a count of 0 or less. Shrinking discards the last index
// lists; growing adds empty ones.
void Mesh::SetSubMeshCount(int count) {
    subMeshes_.resize(size_t(std::max(count, 1)));
    Changed();
}

bool Mesh::SetTriangles(std::span<const uint32_t> indices, int subMesh) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Debug::LogError("mesh \"" + name + "\": no sub-mesh " + std::to_string(subMesh));
        return false;
    }
    if (indices.size() % 3 != 0) {
        Debug::LogError("mesh \"" + name + "\": " + std::to_string(indices.size()) +
                        " indices do not make whole triangles, refused");
        return false;
    }
    // The whole list is checked before anything is stored. With 4 vertices the highest index
    // accepted is 3.
    const uint32_t count = uint32_t(vertices_.size());
    for (uint32_t i : indices) {
        if (i >= count) {
            Debug::LogError("mesh \"" + name + "\": index " + std::to_string(i) + " past " + std::to_string(count) +
                            " vertices, refused");
            return false;
        }
    }
    subMeshes_[size_t(subMesh)].assign(indices.begin(), indices.end());
    Changed();
    return true;
}

// The span looks into the mesh's own list, so it must not be used after that list is changed. A
// sub-mesh out of range gives an empty span.
std::span<const uint32_t> Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return {};
    return subMeshes_[size_t(subMesh)];
}

std::vector<uint32_t> Mesh::triangles() const {
    std::vector<uint32_t> all;
    all.reserve(size_t(triangleCount()) * 3);
    for (const auto& sub : subMeshes_) all.insert(all.end(), sub.begin(), sub.end());
    return all;
}

int Mesh::triangleCount() const {
    size_t n = 0;
    for (const auto& sub : subMeshes_) n += sub.size();
    return int(n / 3);
}

// Each vertex adds up the faces that use it, across all sub-meshes, and the sum is scaled to
// length 1. For a vertex shared by faces with cross products (0, 4, 0) and (2, 0, 0), the sum (2,
// 4, 0) becomes about (0.45, 0.89, 0).
void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> sum(vertices_.size(), glm::vec3(0.0f));
    for (const auto& sub : subMeshes_) {
        for (size_t t = 0; t + 2 < sub.size(); t += 3) {
            const glm::vec3& a = vertices_[sub[t]];
            const glm::vec3& b = vertices_[sub[t + 1]];
            const glm::vec3& c = vertices_[sub[t + 2]];
            // The cross product's length is twice the triangle's area: larger faces weigh more.
            // Clockwise winding seen from the front, as the game's left-handed frame draws it.
            const glm::vec3 face = glm::cross(b - a, c - a);
            sum[sub[t]] += face;
            sum[sub[t + 1]] += face;
            sum[sub[t + 2]] += face;
        }
    }
    normals_.resize(vertices_.size());
    for (size_t i = 0; i < sum.size(); ++i) {
        const float length = glm::length(sum[i]);
        // Vertices used by no face, or whose faces cancel out, have no direction to normalise;
        // they point up instead of dividing by zero.
        normals_[i] = length > 1e-12f ? sum[i] / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    Changed();
}

// Does not call Changed() itself; SetVertices and CombineMeshes do so right after it.
void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    glm::vec3 lo = vertices_.front();
    glm::vec3 hi = lo;
    for (const glm::vec3& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::CombineMeshes(std::span<const CombineInstance> parts, bool mergeSubMeshes, bool useMatrices) {
    // Gather into fresh arrays first: a part may be this very mesh.
    std::vector<glm::vec3> vertices, normals;
    std::vector<glm::vec2> uv;
    std::vector<engine::Color> colors;
    std::vector<std::vector<uint32_t>> subs;
    bool anyNormals = false, anyUv = false, anyColors = false;
    for (const CombineInstance& part : parts) {
        if (!part.mesh) continue;
        // If one part has an attribute, the result needs it for every vertex, so parts without it
        // are filled with defaults below.
        anyNormals |= !part.mesh->normals_.empty();
        anyUv |= !part.mesh->uv_.empty();
        anyColors |= !part.mesh->colors_.empty();
    }
    if (mergeSubMeshes) subs.resize(1);
    for (const CombineInstance& part : parts) {
        const Mesh* m = part.mesh.get();
        if (!m) continue;
        // A negative index passes this check and stands for all sub-meshes of the part.
        if (part.subMeshIndex >= m->subMeshCount()) {
            Debug::LogWarning("mesh \"" + name + "\": part \"" + m->name + "\" has no sub-mesh " +
                              std::to_string(part.subMeshIndex) + ", skipped");
            continue;
        }
        // Indices are shifted by the vertices gathered so far: after a part with 4 vertices, index
        // 0 of the next becomes 4. All of a part's vertices are copied, even when only one
        // sub-mesh is taken.
        const uint32_t base = uint32_t(vertices.size());
        // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1,
        // 1), normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.transform)));
        for (size_t i = 0; i < m->vertices_.size(); ++i) {
            vertices.push_back(useMatrices ? glm::vec3(part.transform * glm::vec4(m->vertices_[i], 1.0f))
                                           : m->vertices_[i]);
            if (anyNormals) {
                glm::vec3 n = m->normals_.empty() ? glm::vec3(0.0f, 1.0f, 0.0f) : m->normals_[i];
                if (useMatrices) {
                    n = normalMatrix * n;
                    const float length = glm::length(n);
                    n = length > 1e-12f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
                }
                normals.push_back(n);
            }
            if (anyUv) uv.push_back(m->uv_.empty() ? glm::vec2(0.0f) : m->uv_[i]);
            if (anyColors) colors.push_back(m->colors_.empty() ? engine::Color::White() : m->colors_[i]);
        }
        // A transform that mirrors the part turns its faces inside out; keep them facing out.
        const bool mirrored = useMatrices && glm::determinant(glm::mat3(part.transform)) < 0.0f;
        const int first = part.subMeshIndex < 0 ? 0 : part.subMeshIndex;
        const int last = part.subMeshIndex < 0 ? m->subMeshCount() - 1 : part.subMeshIndex;
        for (int s = first; s <= last; ++s) {
            // When merging, back() stays the single list made above; otherwise each source
            // sub-mesh opens its own.
            if (!mergeSubMeshes) subs.emplace_back();
            std::vector<uint32_t>& out = subs.back();
            const auto& in = m->subMeshes_[size_t(s)];
            for (size_t t = 0; t + 2 < in.size(); t += 3) {
                out.push_back(base + in[t]);
                // Swapping the last two corners reverses the winding: 0, 1, 2 becomes 0, 2, 1.
                out.push_back(base + in[t + (mirrored ? 2 : 1)]);
                out.push_back(base + in[t + (mirrored ? 1 : 2)]);
            }
        }
    }
    // Without merging, no usable part means no list at all; one empty sub-mesh is kept.
    if (subs.empty()) subs.resize(1);
    vertices_ = std::move(vertices);
    normals_ = std::move(normals);
    uv_ = std::move(uv);
    colors_ = std::move(colors);
    subMeshes_ = std::move(subs);
    RecalculateBounds();
    Changed();
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    subMeshes_.assign(1, {});
    bounds_ = Bounds();
    Changed();
}

}  // namespace render
