#pragma once
// What a contact callback receives: the other collider and its body, the contact points of this
// step and the impulse the solver applied to keep the two apart.

#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class GameObject;
}

namespace physics {

class Collider;
class Rigidbody;

struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};   // unit, pointing from the other collider toward this one
    float separation = 0.0f;  // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other collider's body, null for static geometry
    std::vector<ContactPoint> contacts;
    glm::vec3 relativeVelocity{0.0f};  // the other side's velocity minus ours, at the contacts
    glm::vec3 impulse{0.0f};           // N·s applied on this side during the step

    engine::GameObject* gameObject() const;  // of the other collider
    int contactCount() const { return int(contacts.size()); }
};

}  // namespace physics
