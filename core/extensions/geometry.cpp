/*
 * Tests whether points lie in spheres and capsules, edges included. A capsule is two end points
 * and a radius: its end spheres are tried first, then the cylinder between them.
 */
#include "core/extensions/geometry.h"

#include <glm/geometric.hpp>

bool Sphere::Contains(glm::vec3 spherePos, float radius, glm::vec3 point) {
    const glm::vec3 offset = point - spherePos;
    return glm::dot(offset, offset) <= radius * radius;
}

Capsule::Capsule(glm::vec3 center, glm::vec3 direction, float length, float radius) : Radius(radius) {
    const float directionLength = glm::length(direction);
    // Length runs between the sphere centres, whatever the direction's own length; a zero
    // direction puts both ends at the centre.
    const glm::vec3 halfAxis = directionLength > 0.0f ? direction * (length * 0.5f / directionLength) : glm::vec3(0.0f);
    Pos1 = center - halfAxis;
    Pos2 = center + halfAxis;
}

bool Capsule::Contains(glm::vec3 point) const {
    if (Sphere::Contains(Pos1, Radius, point) || Sphere::Contains(Pos2, Radius, point)) return true;
    const glm::vec3 axis = Direction();
    const float axisLengthSq = glm::dot(axis, axis);
    // No axis: the end spheres above were the whole capsule.
    if (axisLengthSq <= 0.0f) return false;
    const glm::vec3 fromStart = point - Pos1;
    const float t = glm::dot(axis, fromStart);
    // The point projects beyond an end, outside both end spheres.
    if (t < 0.0f || t > axisLengthSq) return false;
    // Pythagoras without a square root: axis (0,4,0) and offset (3,1,0) give t = 4 and 10 - 16/16
    // = 9, a distance of 3.
    const float distanceSq = glm::dot(fromStart, fromStart) - t * t / axisLengthSq;
    return distanceSq <= Radius * Radius;
}
