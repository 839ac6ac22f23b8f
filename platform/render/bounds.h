#pragma once
// Axis-aligned boxes and rays: what meshes report as their extent, what cameras cull against and
// what a tap on the screen turns into.

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace render {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  // half the size on each axis, never negative

    Bounds() = default;
    Bounds(glm::vec3 c, glm::vec3 size) : center(c), extents(glm::abs(size) * 0.5f) {}
    static Bounds FromMinMax(glm::vec3 min, glm::vec3 max) { return Bounds((min + max) * 0.5f, max - min); }

    glm::vec3 size() const { return extents * 2.0f; }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }

    // Inclusive of the faces.
    bool Contains(glm::vec3 p) const {
        const glm::vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    // Grows the box just enough to hold `p`.
    void Encapsulate(glm::vec3 p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
    void Encapsulate(const Bounds& other) {
        *this = FromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
    }
    // The point of the box nearest to `p` (p itself when inside).
    glm::vec3 ClosestPoint(glm::vec3 p) const { return glm::clamp(p, min(), max()); }
    bool Intersects(const Bounds& other) const {
        const glm::vec3 d = glm::abs(other.center - center);
        const glm::vec3 reach = extents + other.extents;
        return d.x <= reach.x && d.y <= reach.y && d.z <= reach.z;
    }
    // The axis-aligned box around this box carried through `m` (an affine matrix).
    Bounds Transformed(const glm::mat4& m) const {
        const glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.0f));
        glm::vec3 e(0.0f);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) e[row] += std::fabs(m[col][row]) * extents[col];
        }
        Bounds out;
        out.center = c;
        out.extents = e;
        return out;
    }

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length

    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace render
