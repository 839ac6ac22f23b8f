#pragma once
// Private to tw_physics: the Bullet objects behind bodies, colliders and joints, and the
// conversions between GLM and Bullet values. Nothing outside platform/physics includes this.

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace physics {
class Collider;
class Rigidbody;
class Joint;
}  // namespace physics

namespace physics::detail {

inline btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}
inline btTransform ToBt(glm::vec3 p, glm::quat q) { return btTransform(ToBt(q), ToBt(p)); }

enum class ShapeKind { Box, Sphere, Capsule, ConvexMesh, TriangleMesh };

// A collider's shape in plain values, scaled by the object's scale when built.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 halfExtents{0.5f};
    float radius = 0.5f;
    float height = 2.0f;
    int axis = 1;
    const std::vector<glm::vec3>* vertices = nullptr;
    const std::vector<uint32_t>* indices = nullptr;
};

enum class TagKind { Body, Static, Trigger };

// User pointer of every collision object: leads a Bullet hit back to our component.
struct ObjectTag {
    TagKind kind = TagKind::Static;
    Rigidbody* body = nullptr;     // Body: the body; Trigger: the body it follows, if any
    Collider* collider = nullptr;  // Static and Trigger: the collider
};

struct ColliderData {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<btVector3> meshVertices;
    std::vector<int> meshIndices;
    // Static geometry and triggers own a collision object; body parts live in the body's compound.
    std::unique_ptr<btCollisionObject> object;
    ObjectTag tag;
    Rigidbody* attached = nullptr;
    bool registered = false;
    bool shapeDirty = true;
    glm::vec3 lastPosition{0.0f};
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    int lastLayer = 0;
    float volume = 0.0f;
};

struct BodyData {
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<Collider*> children;  // compound child index → collider
    ObjectTag tag;
    btTransform comFrame = btTransform::getIdentity();  // object frame → centre-of-mass frame
    glm::vec3 automaticCenter{0.0f};
    glm::vec3 unitInertia{1.0f / 6.0f};  // moments for 1 kg
    glm::vec3 force{0.0f}, torque{0.0f}, deltaV{0.0f}, deltaW{0.0f};
    bool hasKinematicTarget = false;
    glm::vec3 kinematicPosition{0.0f};
    glm::quat kinematicRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool hasPendingKinematic = false;
    btTransform pendingKinematic = btTransform::getIdentity();
    glm::vec3 lastPosition{0.0f};
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    int lastLayer = 0;
    bool registered = false;
    bool shapeDirty = true;
    bool inWorld = false;
    btVector3 preStepCenter;
};

struct JointData {
    // Which joint it is, told once when the joint joins the world, for the per-step passes.
    enum class Kind { Other, Spring, Hinge, Character };
    Kind kind = Kind::Other;
    std::unique_ptr<btTypedConstraint> constraint;
    Rigidbody* ownBody = nullptr;
    Rigidbody* otherBody = nullptr;
    bool registered = false;
    bool dirty = true;
    bool springBroke = false;
    float springForce = 0.0f;
};

}  // namespace physics::detail
