#pragma once
// Joints tie the Rigidbody on their own object to another body, or to the world when the
// connected body is null. The connected body can be changed at any time; the joint is rebuilt at
// the next step. A joint whose force or torque passes its break limit breaks: it raises
// `jointBroken` with the force, leaves the world and is destroyed at the end of the frame.
// Anchors are in the local space of the joint's own object (and of the connected body's object
// for connectedAnchor). Angles are degrees.

#include <limits>
#include <memory>

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace physics {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct JointData;
struct WorldImpl;
}  // namespace detail

class Joint : public engine::Component {
public:
    Joint();
    ~Joint() override;

    void OnEnable() override;
    void OnDisable() override;

    Rigidbody* connectedBody() const { return connectedBody_.Get(); }
    void SetConnectedBody(Rigidbody* body);

    glm::vec3 anchor() const { return anchor_; }
    void SetAnchor(glm::vec3 local);
    // With autoConfigureConnectedAnchor the connected anchor is taken where the anchor is now
    // when the joint is built.
    glm::vec3 connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(glm::vec3 local);
    bool autoConfigureConnectedAnchor = true;

    float breakForce = std::numeric_limits<float>::infinity();   // N
    float breakTorque = std::numeric_limits<float>::infinity();  // N·m
    // Whether the two joined bodies still collide with each other.
    bool enableCollision = false;

    bool broken() const { return broken_; }
    engine::Event<float> jointBroken;

    // The world rebuilds a joint whose settings changed.
    void Invalidate();

protected:
    std::unique_ptr<detail::JointData> data_;

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;

    engine::Ref<Rigidbody> connectedBody_;
    glm::vec3 anchor_{0.0f};
    glm::vec3 connectedAnchor_{0.0f};
    bool broken_ = false;
};

// Holds the two bodies in their present relative pose.
class FixedJoint final : public Joint {};

struct JointLimits {
    float min = 0.0f;
    float max = 0.0f;
};
struct JointSpring {
    float spring = 0.0f;          // N·m per degree away from the target
    float damper = 0.0f;          // N·m per degree/s of relative turning
    float targetPosition = 0.0f;  // degrees
};
struct JointMotor {
    float targetVelocity = 0.0f;  // degrees/s
    float force = 0.0f;           // N·m
};

// Turns about `axis` (local to the joint's object).
class HingeJoint final : public Joint {
public:
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    bool useLimits = false;
    JointLimits limits;
    bool useSpring = false;
    JointSpring spring;
    bool useMotor = false;
    JointMotor motor;
    // Present angle from the pose at creation, degrees.
    float angle() const;
};

// Pulls the anchors together like a spring once they are farther apart than maxDistance, and
// pushes them apart once closer than minDistance; free in between and in rotation. Breaks when
// its force passes breakForce.
class SpringJoint final : public Joint {
public:
    float spring = 10.0f;  // N/m
    float damper = 0.2f;   // N per m/s
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
};

// A ball joint with twist limits about `axis` and swing limits about `swingAxis` and the third
// axis; used for ragdoll limbs.
class CharacterJoint final : public Joint {
public:
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};
    float lowTwistLimit = -20.0f;
    float highTwistLimit = 70.0f;
    float swing1Limit = 40.0f;
    float swing2Limit = 40.0f;
    // When on, a joint stretched farther than projectionDistance is pulled straight back.
    bool enableProjection = false;
    float projectionDistance = 0.1f;
};

}  // namespace physics
