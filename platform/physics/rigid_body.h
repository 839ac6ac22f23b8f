#pragma once
// A Rigidbody puts its GameObject under the physics engine's control: gravity, forces, contacts
// and joints move it, and after every step its transform is set from the simulation. The
// colliders on its object and on children without a body of their own form its shape.
//
// Forces added between steps are summed and applied at the next step, then cleared. The centre
// of mass defaults to the volume-weighted centre of the colliders and the inertia tensor follows
// the shapes and the mass; both can be set by hand. Editing the object's transform moves the
// body there at the next step (a teleport; velocities are kept); Teleport does it at once so
// queries in the same frame see the new pose.

#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/physics/physics.h"

namespace physics {

class PhysicsWorld;
namespace detail {
struct BodyData;
struct WorldImpl;
}  // namespace detail

// Discrete tests overlaps once per step. The continuous modes also sweep the body's centre each
// step and stop it where it would first touch something, so fast bodies do not tunnel through
// thin walls; the three continuous modes behave alike here.
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

// Frozen axes, in world axes.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (uint32_t(set) & uint32_t(flag)) == uint32_t(flag);
}

class Rigidbody final : public engine::Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    void OnEnable() override;
    void OnDisable() override;

    // Linear and angular drag per second: each step velocity is divided by (1 + drag·dt).
    float drag = 0.0f;
    float angularDrag = 0.05f;
    // Fastest speed at which contacts push overlapping shapes apart (m/s).
    float maxDepenetrationVelocity = 10.0f;
    // Angular speed cap (rad/s).
    float maxAngularVelocity = 50.0f;

    float mass() const { return mass_; }
    // Kilograms; values not above zero are refused with a warning. The inertia tensor scales with it.
    void SetMass(float mass);

    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);

    // World space, at the centre of mass.
    glm::vec3 velocity() const;
    void SetVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const;  // rad/s, world space
    void SetAngularVelocity(glm::vec3 w);
    // Velocity of a world-space point fixed to the body.
    glm::vec3 GetPointVelocity(glm::vec3 worldPoint) const;
    // Mass the body shows to a push at `worldPoint` along the unit `direction`: less than its
    // mass when the push also turns it. Zero for kinematic bodies.
    float EffectiveMassAt(glm::vec3 worldPoint, glm::vec3 direction) const;
    // World-space inverse inertia tensor (zero for kinematic bodies or outside a world).
    glm::mat3 inverseInertiaTensorWorld() const;

    // Centre of mass in the object's local space.
    glm::vec3 centerOfMass() const { return centerOfMass_; }
    void SetCenterOfMass(glm::vec3 local);
    // Back to the centre of the colliders.
    void ResetCenterOfMass();
    glm::vec3 worldCenterOfMass() const;

    // Principal moments (kg·m²) about the centre of mass, in the frame of inertiaTensorRotation.
    glm::vec3 inertiaTensor() const;
    void SetInertiaTensor(glm::vec3 moments);
    void ResetInertiaTensor();
    glm::quat inertiaTensorRotation() const { return inertiaRotation_; }
    void SetInertiaTensorRotation(glm::quat rotation);

    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);

    CollisionDetectionMode collisionDetectionMode() const { return ccdMode_; }
    void SetCollisionDetectionMode(CollisionDetectionMode mode);

    // Below this kinetic energy per kilogram (J/kg) a body may fall asleep.
    float sleepThreshold() const { return sleepThreshold_; }
    void SetSleepThreshold(float threshold);

    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(glm::vec3 localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(glm::vec3 localTorque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(glm::vec3 force, glm::vec3 worldPosition, ForceMode mode = ForceMode::Force);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // Pose of the body's object, as the simulation has it.
    glm::vec3 position() const;
    glm::quat rotation() const;
    // Moves the body now (velocities kept), so queries in this frame see it.
    void Teleport(glm::vec3 position, glm::quat rotation);
    void SetPosition(glm::vec3 position);
    void SetRotation(glm::quat rotation);
    // Kinematic bodies: reach this pose at the next step, pushing what they meet.
    void MovePosition(glm::vec3 position);
    void MoveRotation(glm::quat rotation);

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;

    float mass_ = 1.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool explicitCenter_ = false;
    bool explicitInertia_ = false;
    glm::vec3 centerOfMass_{0.0f};
    glm::vec3 inertiaMoments_{1.0f};
    glm::quat inertiaRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    CollisionDetectionMode ccdMode_ = CollisionDetectionMode::Discrete;
    float sleepThreshold_ = 0.005f;
    std::unique_ptr<detail::BodyData> data_;
};

}  // namespace physics
