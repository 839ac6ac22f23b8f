#pragma once
// The physics world: one per engine, registered as an engine subsystem, stepped once per fixed
// step (or by Physics::Simulate when automatic simulation is off). Bodies, colliders and joints
// join it when they are enabled and leave when disabled or destroyed.
//
// One step: transforms edited by hand are pushed in, queued forces applied, the simulation
// advanced by the fixed step, transforms written back, broken joints removed, then contact and
// trigger callbacks (enter, stay, exit) handed to the components of both sides. A callback may
// destroy objects; pairs whose colliders are gone are skipped.

#include <memory>

#include <glm/vec3.hpp>

#include "platform/engine/engine.h"
#include "platform/physics/physics.h"

namespace physics {

class Collider;
class Joint;
class Rigidbody;
struct RaycastHit;
namespace detail {
struct WorldImpl;
}

class PhysicsWorld final : public engine::Subsystem {
public:
    // Registers with `engine`; unregisters when destroyed, leaving components detached.
    explicit PhysicsWorld(engine::Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the current engine, or null.
    static PhysicsWorld* Current();

    void StepPhysics(float dt) override;
    // One step now, whatever autoSimulation says.
    void Simulate(float dt);

    glm::vec3 gravity() const;
    void SetGravity(glm::vec3 g);
    bool autoSimulation = true;
    bool queriesHitTriggers = true;

    void SyncTransforms();
    bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                 QueryTriggerInteraction triggers);
    bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                    LayerMask mask, QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(glm::vec3 centre, float radius, LayerMask mask,
                                         QueryTriggerInteraction triggers);
    // Ray test that skips one body (a car's wheel rays skip the car).
    bool RaycastIgnoring(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                         const Rigidbody* ignore, QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    // Called by the components.
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void InvalidateCollider(Collider& collider);
    void InvalidateBody(Rigidbody& body);
    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);

    int bodyCount() const;
    int stepCount() const;

private:
    engine::Engine& engine_;
    std::unique_ptr<detail::WorldImpl> impl_;
};

}  // namespace physics
