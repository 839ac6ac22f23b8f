#pragma once
// Private to tw_physics: the state behind PhysicsWorld and the steps it takes, one topic per
// source file — the world, its bodies and the transform sync (physics_world.cpp), shapes and
// colliders (world_shapes.cpp), joints (world_joints.cpp), contacts (world_contacts.cpp) and
// queries (world_queries.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/vec3.hpp>

#include "platform/engine/object.h"
#include "platform/physics/bullet_data.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"

namespace engine {
class Engine;
class Transform;
}  // namespace engine

namespace physics {
class Joint;
}

namespace physics::detail {

inline const ObjectTag* TagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

inline Rigidbody* BodyOfTag(const ObjectTag& t) { return t.body; }

inline int LayerOfTag(const ObjectTag& t) {
    if (t.kind == TagKind::Body) return t.body->gameObject().layer;
    return t.collider->gameObject().layer;
}

inline bool IsTrigger(const ObjectTag& t) { return t.kind == TagKind::Trigger; }

// Broadphase filter: layer matrix, no static–static pairs, no pairs inside one body. Two
// triggers do meet (a car's pickup sensor and a pickup's own volume).
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

inline uint64_t Pack(engine::ObjectId id) { return (uint64_t(id.generation) << 32) | id.index; }

struct PairKey {
    uint64_t a, b;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
};

struct PairRecord {
    engine::Ref<Collider> a, b;
    bool trigger = false;
    size_t firstContact = 0, contactCount = 0;
    glm::vec3 impulseOnA{0.0f};
    glm::vec3 relativeVelocityOfA{0.0f};  // b's velocity minus a's
};

struct RawContact {
    glm::vec3 point;
    glm::vec3 normalOnA;  // from b toward a
    float separation;
};

struct WorldImpl {
    WorldImpl();

    // The collider behind one side of a hit: a body's compound child by index, else the object's own.
    static Collider* ColliderOf(const ObjectTag& t, int index) {
        if (t.kind != TagKind::Body) return t.collider;
        const auto& children = t.body->data_->children;
        if (children.empty()) return nullptr;
        if (index < 0 || index >= int(children.size())) return children.front();
        return children[size_t(index)];
    }

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    PairFilter filter;

    std::vector<Rigidbody*> bodies;
    std::vector<int> bodyDepths;  // of `bodies`, by index; kept to spare an allocation a step
    std::vector<Rigidbody*> orderedBodies;
    std::vector<Collider*> colliders;
    std::vector<Joint*> joints;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    float lastDt = 0.02f;
    int steps = 0;
    bool stepping = false;
    bool dispatching = false;
    bool refileAll = false;

    // Contacts of the step just taken and of the one before.
    std::unordered_map<PairKey, size_t, PairKeyHash> current;
    std::unordered_map<PairKey, PairRecord, PairKeyHash> previous;
    std::vector<PairRecord> records;
    std::vector<RawContact> contacts;
    std::vector<std::pair<size_t, RawContact>> tagged;
    std::vector<PairRecord> exits;
    std::vector<std::pair<PairRecord, bool>> events;
    std::vector<RawContact> points;
    std::unordered_map<const btRigidBody*, glm::vec3> preVelocity;
    Collision scratch;

    // Query helpers, reused.
    std::unique_ptr<btSphereShape> querySphere;
    std::unique_ptr<btCollisionObject> queryObject;

    // Shapes and colliders.
    void BuildShape(Collider& c, bool forBody);
    static btTransform ColliderWorld(const Collider& c);
    static btTransform ObjectWorld(const engine::Transform& t);
    void ApplyMaterial(btCollisionObject& o, const Collider& c);
    Rigidbody* FindBodyFor(Collider& c);
    void Attach(Collider& c);
    void Detach(Collider& c);
    std::vector<Collider*> PartsOf(Rigidbody& b, const Collider* without);

    // Bodies.
    void RebuildBody(Rigidbody& b, const Collider* without = nullptr);
    void ConfigureBody(Rigidbody& b);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);

    // Joints.
    void DestroyConstraint(Joint& j);
    void DropJointsOf(Rigidbody& b);
    void BuildJoint(Joint& j);
    void ApplySoftJoints();
    void ProjectJoints();
    void CheckBrokenJoints(engine::Engine& engine);

    // The step and the transform sync.
    void Flush();
    void Refile(btCollisionObject* o, bool isBody);
    void PushTransforms(float dt);
    void ApplyForces(float dt);
    const std::vector<Rigidbody*>& BodiesParentsFirst();
    void PullTransforms(float dt);
    void Step(engine::Engine& engine, float dt);

    // Contacts.
    void GatherContacts();
    void DispatchContacts(engine::Engine& engine);
};

}  // namespace physics::detail
