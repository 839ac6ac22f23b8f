#pragma once
// Two simple volumes for "is this point inside" questions: a sphere and a capsule (a segment
// swept by a sphere). Points on the surface count as inside.

#include <glm/vec3.hpp>

class Sphere {
public:
    glm::vec3 Center{0.0f};
    float Radius = 0.0f;

    Sphere() = default;
    Sphere(glm::vec3 center, float radius) : Center(center), Radius(radius) {}

    // Whether `point` lies within `radius` of `spherePos`.
    static bool Contains(glm::vec3 spherePos, float radius, glm::vec3 point);
};

class Capsule {
public:
    glm::vec3 Pos1{0.0f};  // one end of the axis
    glm::vec3 Pos2{0.0f};  // the other end
    float Radius = 0.0f;

    Capsule() = default;
    Capsule(glm::vec3 pos1, glm::vec3 pos2, float radius) : Pos1(pos1), Pos2(pos2), Radius(radius) {}
    // An axis of `length` through `center` along `direction` (normalised here). A zero direction
    // leaves both ends at the centre: the capsule is then a sphere.
    Capsule(glm::vec3 center, glm::vec3 direction, float length, float radius);

    // Pos2 - Pos1, not normalised.
    glm::vec3 Direction() const { return Pos2 - Pos1; }
    glm::vec3 Center() const { return (Pos1 + Pos2) * 0.5f; }

    // Inside when within `Radius` of either end or of the axis between them. A zero-length axis
    // is the sphere test at its end.
    bool Contains(glm::vec3 point) const;
};
