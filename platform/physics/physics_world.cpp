#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <btBulletDynamicsCommon.h>

#include "platform/engine/log.h"
#include "platform/physics/bullet_data.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/joint.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigid_body.h"

namespace physics {

using engine::Debug;

using namespace detail;

namespace {

constexpr float kMaxRayLength = 1.0e5f;
// Contacts closer than this count as touching for collision callbacks (metres).
constexpr float kContactOffset = 0.01f;

const ObjectTag* TagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

Rigidbody* BodyOfTag(const ObjectTag& t) { return t.body; }

int LayerOfTag(const ObjectTag& t) {
    if (t.kind == TagKind::Body) return t.body->gameObject().layer;
    return t.collider->gameObject().layer;
}

bool IsTrigger(const ObjectTag& t) { return t.kind == TagKind::Trigger; }

bool Admit(const ObjectTag* t, LayerMask mask, bool hitTriggers, const Rigidbody* ignore) {
    if (!t) return false;
    if (IsTrigger(*t) && !hitTriggers) return false;
    if (ignore && t->body == ignore) return false;
    return mask.Contains(LayerOfTag(*t));
}

// A pair bounces as much as its livelier surface (Bullet multiplies by default, so anything on
// still ground would never bounce).
btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}

// Broadphase filter: layer matrix, no static–static pairs, no pairs inside one body. Two
// triggers do meet (a car's pickup sensor and a pickup's own volume).
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        const ObjectTag* ta = TagOf(static_cast<const btCollisionObject*>(a->m_clientObject));
        const ObjectTag* tb = TagOf(static_cast<const btCollisionObject*>(b->m_clientObject));
        if (!ta || !tb) return false;
        Rigidbody* ba = BodyOfTag(*ta);
        Rigidbody* bb = BodyOfTag(*tb);
        if (!ba && !bb) return false;
        if (ba && ba == bb) return false;
        return LayersCollide(LayerOfTag(*ta), LayerOfTag(*tb));
    }
};

// Sweep for continuous detection: what the moving body would collide with, skipping itself,
// triggers and surfaces it moves away from.
struct CcdCallback final : btCollisionWorld::ClosestConvexResultCallback {
    CcdCallback(const btVector3& from, const btVector3& to, const Rigidbody* self, int layer)
        : ClosestConvexResultCallback(from, to), self_(self), layer_(layer) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectTag* t = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!t || IsTrigger(*t) || t->body == self_) return false;
        return LayersCollide(layer_, LayerOfTag(*t));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    const Rigidbody* self_;
    int layer_;
};

uint64_t Pack(engine::ObjectId id) { return (uint64_t(id.generation) << 32) | id.index; }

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

}  // namespace

namespace detail {

struct WorldImpl {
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
    std::vector<std::pair<int, Rigidbody*>> ordered;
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

    WorldImpl() {
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          config.get());
        world->getPairCache()->setOverlapFilterCallback(&filter);
        gCalculateCombinedRestitutionCallback = &CombinedRestitution;
        world->setGravity(ToBt(gravity));
        querySphere = std::make_unique<btSphereShape>(1.0);
        queryObject = std::make_unique<btCollisionObject>();
        queryObject->setCollisionShape(querySphere.get());
    }

    // --- shapes -------------------------------------------------------------------------------

    static glm::vec3 AbsScale(const engine::Transform& t) { return glm::abs(t.lossyScale()); }

    void BuildShape(Collider& c, bool forBody) {
        ColliderData& d = *c.data_;
        d.shape.reset();
        d.meshInterface.reset();
        const ShapeDesc desc = c.Describe();
        const glm::vec3 s = AbsScale(c.transform());
        switch (desc.kind) {
            case ShapeKind::Box: {
                const glm::vec3 h = glm::max(desc.halfExtents * s, glm::vec3(1e-4f));
                d.shape = std::make_unique<btBoxShape>(ToBt(h));
                d.volume = 8.0f * h.x * h.y * h.z;
                break;
            }
            case ShapeKind::Sphere: {
                const float r = std::max(desc.radius * std::max({s.x, s.y, s.z}), 1e-4f);
                d.shape = std::make_unique<btSphereShape>(r);
                d.volume = 4.18879f * r * r * r;
                break;
            }
            case ShapeKind::Capsule: {
                const int axis = std::clamp(desc.axis, 0, 2);
                const float along = s[axis];
                const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
                const float r = std::max(desc.radius * across, 1e-4f);
                const float cyl = std::max(desc.height * along - 2.0f * r, 0.0f);
                if (axis == 0) d.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
                else if (axis == 2) d.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
                else d.shape = std::make_unique<btCapsuleShape>(r, cyl);
                d.volume = 3.14159f * r * r * cyl + 4.18879f * r * r * r;
                break;
            }
            case ShapeKind::ConvexMesh:
            case ShapeKind::TriangleMesh: {
                const auto& verts = *desc.vertices;
                const auto& idx = *desc.indices;
                if (verts.empty()) {
                    d.shape = std::make_unique<btEmptyShape>();
                    d.volume = 0.0f;
                    break;
                }
                bool convex = desc.kind == ShapeKind::ConvexMesh;
                if (!convex && forBody) {
                    Debug::LogWarning("physics: mesh collider on '" + c.gameObject().name +
                                      "' moves with a body; using its convex hull");
                    convex = true;
                }
                glm::vec3 lo(1e30f), hi(-1e30f);
                for (const glm::vec3& v : verts) {
                    lo = glm::min(lo, v * s);
                    hi = glm::max(hi, v * s);
                }
                const glm::vec3 ext = glm::max(hi - lo, glm::vec3(1e-3f));
                d.volume = ext.x * ext.y * ext.z;
                if (convex) {
                    auto hull = std::make_unique<btConvexHullShape>();
                    for (const glm::vec3& v : verts) hull->addPoint(ToBt(v * s), false);
                    hull->recalcLocalAabb();
                    hull->setMargin(0.01);
                    d.shape = std::move(hull);
                } else {
                    d.meshVertices.clear();
                    d.meshVertices.reserve(verts.size());
                    for (const glm::vec3& v : verts) d.meshVertices.push_back(ToBt(v * s));
                    d.meshIndices.assign(idx.begin(), idx.end());
                    btIndexedMesh mesh;
                    mesh.m_numTriangles = int(idx.size() / 3);
                    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d.meshIndices.data());
                    mesh.m_triangleIndexStride = 3 * sizeof(int);
                    mesh.m_numVertices = int(d.meshVertices.size());
                    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(d.meshVertices.data());
                    mesh.m_vertexStride = sizeof(btVector3);
                    mesh.m_vertexType = sizeof(btScalar) == 8 ? PHY_DOUBLE : PHY_FLOAT;
                    d.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
                    d.meshInterface->addIndexedMesh(mesh, PHY_INTEGER);
                    if (mesh.m_numTriangles == 0) {
                        d.shape = std::make_unique<btEmptyShape>();
                    } else {
                        d.shape = std::make_unique<btBvhTriangleMeshShape>(d.meshInterface.get(), true);
                    }
                }
                break;
            }
        }
        d.shapeDirty = false;
    }

    // Pose of a collider's shape in world space (object pose and the collider's centre).
    static btTransform ColliderWorld(const Collider& c) {
        const engine::Transform& t = c.transform();
        const glm::vec3 centre = t.TransformPoint(c.center());
        return ToBt(centre, t.rotation());
    }

    static btTransform ObjectWorld(const engine::Transform& t) { return ToBt(t.position(), t.rotation()); }

    void ApplyMaterial(btCollisionObject& o, const Collider& c) {
        o.setFriction(c.friction());
        o.setRestitution(c.bounciness());
        o.setRollingFriction(0.0);
    }

    // --- colliders ----------------------------------------------------------------------------

    Rigidbody* FindBodyFor(Collider& c) {
        for (engine::Transform* t = &c.transform(); t; t = t->parent()) {
            if (auto* body = t->gameObject().GetComponent<Rigidbody>()) {
                if (body->data_ && body->data_->registered) return body;
            }
        }
        return nullptr;
    }

    void Attach(Collider& c) {
        ColliderData& d = *c.data_;
        Rigidbody* body = FindBodyFor(c);
        d.attached = body;
        if (!c.isTrigger() && body) {
            BuildShape(c, true);
            body->data_->shapeDirty = true;
            return;
        }
        BuildShape(c, false);
        d.object = std::make_unique<btCollisionObject>();
        d.object->setCollisionShape(d.shape.get());
        d.tag = ObjectTag{c.isTrigger() ? TagKind::Trigger : TagKind::Static, body, &c};
        d.object->setUserPointer(&d.tag);
        int flags = d.object->getCollisionFlags();
        if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (c.isTrigger() && body) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            d.object->setActivationState(DISABLE_DEACTIVATION);
        } else {
            flags |= btCollisionObject::CF_STATIC_OBJECT;
        }
        d.object->setCollisionFlags(flags);
        ApplyMaterial(*d.object, c);
        d.object->setWorldTransform(ColliderWorld(c));
        d.lastPosition = c.transform().position();
        d.lastRotation = c.transform().rotation();
        d.lastLayer = c.gameObject().layer;
        world->addCollisionObject(d.object.get());
    }

    void Detach(Collider& c) {
        ColliderData& d = *c.data_;
        if (d.object) {
            world->removeCollisionObject(d.object.get());
            d.object.reset();
        } else if (d.attached && d.attached->data_) {
            d.attached->data_->shapeDirty = true;
            // The compound still points at the shape: drop it from the children now.
            RebuildBody(*d.attached, &c);
        }
        d.attached = nullptr;
    }

    // --- bodies -------------------------------------------------------------------------------

    std::vector<Collider*> PartsOf(Rigidbody& b, const Collider* without) {
        std::vector<Collider*> parts;
        for (Collider* c : colliders) {
            if (c == without || !c->data_ || c->data_->object) continue;
            if (c->data_->attached == &b) parts.push_back(c);
        }
        return parts;
    }

    void RebuildBody(Rigidbody& b, const Collider* without = nullptr) {
        BodyData& d = *b.data_;
        const bool wasInWorld = d.inWorld;
        if (wasInWorld) {
            world->removeRigidBody(d.body.get());
            d.inWorld = false;
        }
        auto compound = std::make_unique<btCompoundShape>();
        d.children = PartsOf(b, without);
        const engine::Transform& bt = b.transform();
        const glm::vec3 bodyPos = bt.position();
        const glm::quat bodyRotInv = glm::inverse(bt.rotation());

        // Child poses in the object frame, and the centre of their volume.
        std::vector<btTransform> local;
        local.reserve(d.children.size());
        float volume = 0.0f;
        glm::vec3 centre(0.0f);
        for (Collider* c : d.children) {
            if (c->data_->shapeDirty || !c->data_->shape) BuildShape(*c, true);
            const glm::vec3 wp = c->transform().TransformPoint(c->center());
            const glm::vec3 lp = bodyRotInv * (wp - bodyPos);
            const glm::quat lq = bodyRotInv * c->transform().rotation();
            local.push_back(ToBt(lp, lq));
            volume += c->data_->volume;
            centre += lp * c->data_->volume;
        }
        d.automaticCenter = volume > 0.0f ? centre / volume : glm::vec3(0.0f);
        if (!b.explicitCenter_) b.centerOfMass_ = d.automaticCenter;
        d.comFrame = ToBt(b.centerOfMass_, b.inertiaRotation_);
        const btTransform comInv = d.comFrame.inverse();

        // Moments per kilogram about the centre of mass, in the inertia frame.
        glm::vec3 unit(0.0f);
        const btMatrix3x3 frameInv = comInv.getBasis();
        for (size_t i = 0; i < d.children.size(); ++i) {
            Collider* c = d.children[i];
            const btTransform childInCom = comInv * local[i];
            compound->addChildShape(childInCom, c->data_->shape.get());
            const float share = volume > 0.0f ? c->data_->volume / volume : 1.0f / float(d.children.size());
            btVector3 moments(0, 0, 0);
            c->data_->shape->calculateLocalInertia(share, moments);
            const btMatrix3x3 r = childInCom.getBasis();
            const btMatrix3x3 tensor = r.scaled(moments) * r.transpose();
            const btVector3 o = childInCom.getOrigin();
            const btScalar o2 = o.length2();
            for (int k = 0; k < 3; ++k) {
                unit[k] += float(tensor[k][k] + share * (o2 - o[k] * o[k]));
            }
        }
        (void)frameInv;
        if (d.children.empty()) unit = glm::vec3(1.0f / 6.0f);
        d.unitInertia = glm::max(unit, glm::vec3(1e-6f));
        if (!b.explicitInertia_) b.inertiaMoments_ = d.unitInertia * b.mass_;

        if (!d.body) {
            btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, compound.get(), ToBt(b.inertiaMoments_));
            d.body = std::make_unique<btRigidBody>(info);
            d.tag = ObjectTag{TagKind::Body, &b, nullptr};
            d.body->setUserPointer(&d.tag);
            d.body->setDamping(0.0, 0.0);
            d.body->setSleepingThresholds(std::sqrt(2.0f * b.sleepThreshold_), std::sqrt(2.0f * b.sleepThreshold_));
        }
        d.body->setCollisionShape(compound.get());
        d.compound = std::move(compound);
        for (size_t i = 0; i < d.children.size(); ++i) {
            // The body uses the first part's surface: compounds have one material in Bullet.
            if (i == 0) ApplyMaterial(*d.body, *d.children[i]);
        }
        ConfigureBody(b);
        d.body->setWorldTransform(ObjectWorld(bt) * d.comFrame);
        d.body->setInterpolationWorldTransform(d.body->getWorldTransform());
        d.lastPosition = bt.position();
        d.lastRotation = bt.rotation();
        d.lastLayer = b.gameObject().layer;
        d.shapeDirty = false;
        world->addRigidBody(d.body.get());
        d.inWorld = true;
        d.body->activate(true);
    }

    // Mass, kinematic flag, gravity, frozen axes and CCD from the component's settings.
    void ConfigureBody(Rigidbody& b) {
        BodyData& d = *b.data_;
        btRigidBody& rb = *d.body;
        int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
        if (b.isKinematic_) {
            rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb.setMassProps(0.0, btVector3(0, 0, 0));
            rb.setActivationState(DISABLE_DEACTIVATION);
        } else {
            rb.setCollisionFlags(flags);
            rb.setMassProps(b.mass_, ToBt(b.inertiaMoments_));
            if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        }
        rb.updateInertiaTensor();
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(b.useGravity_ && !b.isKinematic_ ? ToBt(gravity) : btVector3(0, 0, 0));
        const auto c = b.constraints_;
        using RC = RigidbodyConstraints;
        rb.setLinearFactor(btVector3(HasFlag(c, RC::FreezePositionX) ? 0 : 1, HasFlag(c, RC::FreezePositionY) ? 0 : 1,
                                     HasFlag(c, RC::FreezePositionZ) ? 0 : 1));
        rb.setAngularFactor(btVector3(HasFlag(c, RC::FreezeRotationX) ? 0 : 1, HasFlag(c, RC::FreezeRotationY) ? 0 : 1,
                                      HasFlag(c, RC::FreezeRotationZ) ? 0 : 1));
        if (b.ccdMode_ == CollisionDetectionMode::Discrete || !d.compound || d.children.empty()) {
            rb.setCcdMotionThreshold(0.0);
            rb.setCcdSweptSphereRadius(0.0);
        } else {
            btVector3 lo, hi;
            d.compound->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 ext = hi - lo;
            const btScalar smallest = std::max<btScalar>(std::min({ext.x(), ext.y(), ext.z()}), 0.01);
            rb.setCcdMotionThreshold(smallest * 0.5);
            rb.setCcdSweptSphereRadius(smallest * 0.4);
        }
        const float lin = std::sqrt(2.0f * std::max(b.sleepThreshold_, 0.0f));
        rb.setSleepingThresholds(lin, lin);
    }

    void AddBody(Rigidbody& b) {
        b.data_ = std::make_unique<BodyData>();
        b.data_->registered = true;
        bodies.push_back(&b);
        RebuildBody(b);
        // Colliders below that belonged to static geometry or to a body further up move here.
        for (Collider* c : b.gameObject().GetComponentsInChildren<Collider>(true)) {
            if (c->data_ && c->data_->registered && FindBodyFor(*c) != c->data_->attached) {
                Detach(*c);
                Attach(*c);
            }
        }
        if (b.data_->shapeDirty) RebuildBody(b);
    }

    void DropJointsOf(Rigidbody& b) {
        for (Joint* j : joints) {
            if (!j->data_) continue;
            if (j->data_->ownBody == &b || j->data_->otherBody == &b) DestroyConstraint(*j);
        }
    }

    void RemoveBody(Rigidbody& b) {
        if (!b.data_) return;
        DropJointsOf(b);
        BodyData& d = *b.data_;
        if (d.inWorld) world->removeRigidBody(d.body.get());
        d.inWorld = false;
        d.registered = false;
        bodies.erase(std::remove(bodies.begin(), bodies.end(), &b), bodies.end());
        preVelocity.erase(d.body.get());
        std::vector<Collider*> moved;
        for (Collider* c : colliders) {
            if (c->data_ && c->data_->attached == &b) moved.push_back(c);
        }
        for (Collider* c : moved) {
            ColliderData& cd = *c->data_;
            if (cd.object) {
                world->removeCollisionObject(cd.object.get());
                cd.object.reset();
            }
            cd.attached = nullptr;
        }
        b.data_.reset();
        for (Collider* c : moved) Attach(*c);
    }

    // --- joints -------------------------------------------------------------------------------

    void DestroyConstraint(Joint& j) {
        JointData& d = *j.data_;
        if (d.constraint) {
            world->removeConstraint(d.constraint.get());
            d.constraint.reset();
        }
        d.ownBody = d.otherBody = nullptr;
        d.dirty = true;
    }

    void BuildJoint(Joint& j);

    // --- stepping -----------------------------------------------------------------------------

    void Flush() {
        std::vector<const Rigidbody*> rebuilt;
        for (Rigidbody* b : bodies) {
            if (b->data_->shapeDirty) {
                RebuildBody(*b);
                rebuilt.push_back(b);
            }
        }
        for (Joint* j : joints) {
            // A rebuilt body may have a new centre of mass or inertia frame, which the joint's
            // frames are expressed in: rebuild the joint too, keeping its connected anchor.
            if (!j->data_->dirty && !rebuilt.empty() && JoinsAny(*j, rebuilt)) {
                j->autoConfigureConnectedAnchor = false;
                j->data_->dirty = true;
            }
            if (j->data_->dirty && !j->broken_) BuildJoint(*j);
        }
    }

    static bool JoinsAny(const Joint& j, const std::vector<const Rigidbody*>& rebuilt) {
        const Rigidbody* own = j.gameObject().GetComponent<Rigidbody>();
        const Rigidbody* other = j.connectedBody();
        for (const Rigidbody* b : rebuilt) {
            if (b == own || (other && b == other)) return true;
        }
        return false;
    }

    void Refile(btCollisionObject* o, bool isBody) {
        if (isBody) {
            auto* rb = static_cast<btRigidBody*>(o);
            world->removeRigidBody(rb);
            world->addRigidBody(rb);
        } else {
            world->removeCollisionObject(o);
            world->addCollisionObject(o);
        }
    }

    void PushTransforms(float dt) {
        const bool refile = refileAll;
        refileAll = false;
        for (Rigidbody* b : bodies) {
            BodyData& d = *b->data_;
            btRigidBody& rb = *d.body;
            const engine::Transform& t = b->transform();
            const glm::vec3 p = t.position();
            const glm::quat q = t.rotation();
            if (b->isKinematic_) {
                glm::vec3 target = d.hasKinematicTarget ? d.kinematicPosition : p;
                glm::quat targetRot = d.hasKinematicTarget ? d.kinematicRotation : q;
                const btTransform from = rb.getWorldTransform();
                const btTransform to = ToBt(target, targetRot) * d.comFrame;
                if (d.hasKinematicTarget) {
                    // Velocities that carry the body to the target over the step, so it pushes.
                    btVector3 lin, ang;
                    btTransformUtil::calculateVelocity(from, to, dt > 0 ? dt : 1.0f, lin, ang);
                    // The solver sees the body where it starts, moving; it reaches the target
                    // after the step, so bodies it carries arrive with it.
                    // Bullet derives a kinematic body's velocity from its previous pose at the
                    // start of the step: give it one that many steps back, so it yields lin/ang.
                    const btQuaternion turn = to.getRotation() * from.getRotation().inverse();
                    const btTransform before(turn.inverse() * from.getRotation(),
                                             from.getOrigin() - (to.getOrigin() - from.getOrigin()));
                    rb.setInterpolationWorldTransform(before);
                    rb.setWorldTransform(from);
                    rb.setLinearVelocity(lin);
                    rb.setAngularVelocity(ang);
                    d.pendingKinematic = to;
                    d.hasPendingKinematic = true;
                    b->gameObject().transform().SetPositionAndRotation(target, targetRot);
                    d.hasKinematicTarget = false;
                } else if (d.hasPendingKinematic) {
                    // A move already set up (a query synced transforms earlier in the frame).
                } else if (p != d.lastPosition || q != d.lastRotation) {
                    rb.setWorldTransform(to);
                    rb.setInterpolationWorldTransform(to);
                    rb.setLinearVelocity(btVector3(0, 0, 0));
                    rb.setAngularVelocity(btVector3(0, 0, 0));
                } else {
                    rb.setLinearVelocity(btVector3(0, 0, 0));
                    rb.setAngularVelocity(btVector3(0, 0, 0));
                }
                d.lastPosition = t.position();
                d.lastRotation = t.rotation();
            } else if (p != d.lastPosition || q != d.lastRotation) {
                rb.setWorldTransform(ToBt(p, q) * d.comFrame);
                rb.setInterpolationWorldTransform(rb.getWorldTransform());
                rb.activate(true);
                d.lastPosition = p;
                d.lastRotation = q;
                world->updateSingleAabb(&rb);
            }
            if (refile || b->gameObject().layer != d.lastLayer) {
                d.lastLayer = b->gameObject().layer;
                Refile(&rb, true);
            }
        }
        for (Collider* c : colliders) {
            ColliderData& d = *c->data_;
            if (!d.object) continue;
            const engine::Transform& t = c->transform();
            const glm::vec3 p = t.position();
            const glm::quat q = t.rotation();
            if (p != d.lastPosition || q != d.lastRotation) {
                d.object->setWorldTransform(ColliderWorld(*c));
                d.object->setInterpolationWorldTransform(d.object->getWorldTransform());
                d.lastPosition = p;
                d.lastRotation = q;
                world->updateSingleAabb(d.object.get());
            }
            if (refile || c->gameObject().layer != d.lastLayer) {
                d.lastLayer = c->gameObject().layer;
                Refile(d.object.get(), false);
            }
        }
    }

    void ApplyForces(float dt) {
        for (Rigidbody* b : bodies) {
            BodyData& d = *b->data_;
            btRigidBody& rb = *d.body;
            if (b->isKinematic_) {
                d.force = d.torque = d.deltaV = d.deltaW = glm::vec3(0.0f);
                continue;
            }
            const bool pushed = d.force != glm::vec3(0.0f) || d.torque != glm::vec3(0.0f) ||
                                d.deltaV != glm::vec3(0.0f) || d.deltaW != glm::vec3(0.0f);
            // A push wakes a sleeper; an awake body keeps its own count toward sleep, so a body
            // held still by steady forces can still fall asleep.
            if (pushed && !rb.isActive()) rb.activate(true);
            if (rb.isActive()) {
                const btVector3 lf = rb.getLinearFactor(), af = rb.getAngularFactor();
                btVector3 v = (rb.getLinearVelocity() + ToBt(d.deltaV) * lf) / (1.0f + b->drag * dt);
                btVector3 w = (rb.getAngularVelocity() + ToBt(d.deltaW) * af) / (1.0f + b->angularDrag * dt);
                const btScalar wl = w.length();
                if (b->maxAngularVelocity > 0.0f && wl > b->maxAngularVelocity) w *= b->maxAngularVelocity / wl;
                rb.setLinearVelocity(v);
                rb.setAngularVelocity(w);
                rb.applyCentralForce(ToBt(d.force));
                rb.applyTorque(ToBt(d.torque));
            }
            d.force = d.torque = d.deltaV = d.deltaW = glm::vec3(0.0f);
            d.preStepCenter = rb.getWorldTransform().getOrigin();
            preVelocity[&rb] = ToGlm(rb.getLinearVelocity());
        }
    }

    // Bodies by depth in the hierarchy, parents first: writing a parent's pose moves its children's
    // transforms, so a body below another body (a driver in a car) is written after it.
    const std::vector<Rigidbody*>& BodiesParentsFirst() {
        ordered.clear();
        bool nested = false;
        for (Rigidbody* b : bodies) {
            int depth = 0;
            for (const engine::Transform* t = b->transform().parent(); t; t = t->parent()) ++depth;
            nested = nested || depth > 0;
            ordered.emplace_back(depth, b);
        }
        if (nested) {
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
        }
        orderedBodies.clear();
        for (const auto& entry : ordered) orderedBodies.push_back(entry.second);
        return orderedBodies;
    }

    void PullTransforms(float dt) {
        for (Rigidbody* b : BodiesParentsFirst()) {
            BodyData& d = *b->data_;
            btRigidBody& rb = *d.body;
            if (b->isKinematic_ && d.hasPendingKinematic) {
                rb.setWorldTransform(d.pendingKinematic);
                rb.setInterpolationWorldTransform(d.pendingKinematic);
                world->updateSingleAabb(&rb);
                d.hasPendingKinematic = false;
            }
            // A resting body below a moving one is written too, so the parent does not drag it.
            const bool below = b->transform().parent() != nullptr;
            if (b->isKinematic_ || (!rb.isActive() && !below)) continue;
            btTransform bt = rb.getWorldTransform();
            // Contacts may push overlapping shapes apart no faster than the body allows.
            if (dt > 0.0f) {
                const btVector3 moved = bt.getOrigin() - d.preStepCenter;
                const btVector3 push = moved / dt - rb.getLinearVelocity();
                const btScalar pushSpeed = push.length();
                if (pushSpeed > b->maxDepenetrationVelocity && pushSpeed > 0) {
                    const btVector3 allowed = push * (b->maxDepenetrationVelocity / pushSpeed);
                    bt.setOrigin(d.preStepCenter + (rb.getLinearVelocity() + allowed) * dt);
                    rb.setWorldTransform(bt);
                }
            }
            // Continuous detection: Bullet clamps only convex root shapes, and ours are compounds,
            // so a fast body is swept here and stopped where it would first touch.
            if (b->ccdMode_ != CollisionDetectionMode::Discrete && rb.getCcdMotionThreshold() > 0) {
                const btVector3 from = d.preStepCenter, to = bt.getOrigin();
                if ((to - from).length2() > rb.getCcdSquareMotionThreshold()) {
                    btSphereShape probe(rb.getCcdSweptSphereRadius());
                    CcdCallback cb(from, to, b, b->gameObject().layer);
                    world->convexSweepTest(&probe, btTransform(bt.getRotation(), from), btTransform(bt.getRotation(), to), cb);
                    if (cb.hasHit() && cb.m_closestHitFraction < 1) {
                        bt.setOrigin(from.lerp(to, cb.m_closestHitFraction));
                        rb.setWorldTransform(bt);
                        rb.setInterpolationWorldTransform(bt);
                        world->updateSingleAabb(&rb);
                    }
                }
            }
            const btTransform o = bt * d.comFrame.inverse();
            engine::Transform& t = b->gameObject().transform();
            t.SetPositionAndRotation(ToGlm(o.getOrigin()), glm::normalize(ToGlm(o.getRotation())));
            d.lastPosition = t.position();
            d.lastRotation = t.rotation();
        }
    }

    void CheckBrokenJoints(engine::Engine& engine);

    static glm::vec3 ConnectedPoint(const Joint& j, const JointData& d) {
        return d.otherBody ? d.otherBody->transform().TransformPoint(j.connectedAnchor()) : j.connectedAnchor();
    }

    // Spring joints and hinge springs push their bodies before the step; a spring that would
    // pull harder than its break force breaks instead.
    void ApplySoftJoints() {
        for (Joint* j : joints) {
            JointData& d = *j->data_;
            if (!d.ownBody || j->broken_) continue;
            if (auto* s = dynamic_cast<SpringJoint*>(j)) {
                const glm::vec3 pa = d.ownBody->transform().TransformPoint(j->anchor());
                const glm::vec3 pb = ConnectedPoint(*j, d);
                const glm::vec3 delta = pb - pa;
                const float dist = glm::length(delta);
                if (dist < 1e-6f) continue;
                const glm::vec3 dir = delta / dist;
                const float lo = std::max(s->minDistance, 0.0f), hi = std::max(s->maxDistance, lo);
                const float stretch = dist > hi ? dist - hi : (dist < lo ? dist - lo : 0.0f);
                if (stretch == 0.0f) continue;
                const glm::vec3 vb = d.otherBody ? d.otherBody->GetPointVelocity(pb) : glm::vec3(0.0f);
                const float closing = glm::dot(vb - d.ownBody->GetPointVelocity(pa), dir);
                const float force = s->spring * stretch + s->damper * closing;
                if (std::abs(force) > j->breakForce) {
                    d.springBroke = true;
                    d.springForce = std::abs(force);
                    continue;
                }
                d.ownBody->AddForceAtPosition(dir * force, pa);
                if (d.otherBody) d.otherBody->AddForceAtPosition(-dir * force, pb);
            } else if (auto* h = dynamic_cast<HingeJoint*>(j); h && h->useSpring && d.constraint) {
                auto* hinge = static_cast<btHingeConstraint*>(d.constraint.get());
                const glm::vec3 axis = glm::normalize(d.ownBody->transform().rotation() *
                                                      (glm::length(h->axis) > 0 ? h->axis : glm::vec3(1, 0, 0)));
                const glm::vec3 wb = d.otherBody ? d.otherBody->angularVelocity() : glm::vec3(0.0f);
                const float rate = glm::degrees(glm::dot(d.ownBody->angularVelocity() - wb, axis));
                // Bullet measures the hinge angle about its own frame axis, which turns the
                // other way from ours.
                const float angle = -glm::degrees(float(hinge->getHingeAngle()));
                const float torque = -(h->spring.spring * (angle - h->spring.targetPosition) + h->spring.damper * rate);
                d.ownBody->AddTorque(axis * torque);
                if (d.otherBody) d.otherBody->AddTorque(-axis * torque);
            }
        }
    }

    // Character joints with projection pull a limb that has drifted too far straight back.
    void ProjectJoints() {
        for (Joint* j : joints) {
            auto* cj = dynamic_cast<CharacterJoint*>(j);
            JointData& d = *j->data_;
            if (!cj || !cj->enableProjection || !d.constraint || !d.ownBody) continue;
            const glm::vec3 pa = d.ownBody->transform().TransformPoint(j->anchor());
            const glm::vec3 gap = ConnectedPoint(*j, d) - pa;
            if (glm::length(gap) <= std::max(cj->projectionDistance, 0.0f)) continue;
            engine::Transform& t = d.ownBody->transform();
            t.SetPosition(t.position() + gap);
            BodyData& bd = *d.ownBody->data_;
            bd.body->setWorldTransform(ObjectWorld(t) * bd.comFrame);
            bd.body->setInterpolationWorldTransform(bd.body->getWorldTransform());
            bd.lastPosition = t.position();
            world->updateSingleAabb(bd.body.get());
        }
    }
    void GatherContacts();
    void DispatchContacts(engine::Engine& engine);

    void Step(engine::Engine& engine, float dt) {
        if (!(dt > 0.0f) || !std::isfinite(dt)) {
            Debug::LogWarning("physics: step of " + std::to_string(dt) + " s refused");
            return;
        }
        if (stepping || dispatching) {
            Debug::LogWarning("physics: step asked for during a step or its callbacks; ignored");
            return;
        }
        stepping = true;
        lastDt = dt;
        Flush();
        PushTransforms(dt);
        ApplySoftJoints();
        ApplyForces(dt);
        world->stepSimulation(dt, 0);
        PullTransforms(dt);
        ProjectJoints();
        ++steps;
        stepping = false;
        CheckBrokenJoints(engine);
        GatherContacts();
        dispatching = true;
        DispatchContacts(engine);
        dispatching = false;
    }
};

}  // namespace detail

// --- joints ----------------------------------------------------------------------------------

void WorldImpl::BuildJoint(Joint& j) {
    JointData& d = *j.data_;
    DestroyConstraint(j);
    d.dirty = false;
    Rigidbody* own = j.gameObject().GetComponent<Rigidbody>();
    if (!own || !own->data_ || !own->data_->registered) {
        Debug::LogWarning("physics: joint on '" + j.gameObject().name + "' has no rigid body");
        return;
    }
    Rigidbody* other = j.connectedBody();
    if (other && (!other->data_ || !other->data_->registered)) other = nullptr;
    if (other == own) {
        Debug::LogWarning("physics: joint on '" + j.gameObject().name + "' connected to its own body");
        return;
    }
    if (own->data_->shapeDirty) RebuildBody(*own);
    if (other && other->data_->shapeDirty) RebuildBody(*other);
    btRigidBody& a = *own->data_->body;
    btRigidBody& b = other ? *other->data_->body : btTypedConstraint::getFixedBody();

    // Frames: anchor in each body's centre-of-mass frame; joint axes from the joint's object.
    const engine::Transform& ot = j.transform();
    glm::vec3 axis(1, 0, 0), secondary(0, 1, 0);
    if (auto* h = dynamic_cast<HingeJoint*>(&j)) axis = h->axis;
    if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
        axis = cj->axis;
        secondary = cj->swingAxis;
    }
    if (glm::length(axis) < 1e-6f) axis = glm::vec3(1, 0, 0);
    axis = glm::normalize(axis);
    glm::vec3 third = glm::cross(axis, secondary);
    if (glm::length(third) < 1e-6f) third = glm::cross(axis, std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
    third = glm::normalize(third);
    secondary = glm::cross(third, axis);
    btMatrix3x3 basisLocal(axis.x, secondary.x, third.x, axis.y, secondary.y, third.y, axis.z, secondary.z, third.z);

    const btTransform objectA = ToBt(ot.position(), ot.rotation());
    const btTransform comA = own->data_->comFrame;
    btTransform frameInObjA(basisLocal, ToBt(j.anchor()));
    btTransform frameA = comA.inverse() * frameInObjA;
    const btTransform worldFrame = objectA * frameInObjA;
    btTransform frameB;
    if (j.autoConfigureConnectedAnchor) {
        frameB = b.getWorldTransform().inverse() * worldFrame;
        if (other) {
            const btTransform objectB = ToBt(other->transform().position(), other->transform().rotation());
            j.connectedAnchor_ = ToGlm((objectB.inverse() * worldFrame).getOrigin());
        } else {
            j.connectedAnchor_ = ToGlm(worldFrame.getOrigin());
        }
    } else {
        const btTransform objectB = other ? ToBt(other->transform().position(), other->transform().rotation())
                                          : btTransform::getIdentity();
        btTransform inObjB(objectB.getBasis().inverse() * objectA.getBasis() * basisLocal, ToBt(j.connectedAnchor()));
        frameB = (other ? other->data_->comFrame.inverse() : btTransform::getIdentity()) * inObjB;
    }

    std::unique_ptr<btTypedConstraint> c;
    if (dynamic_cast<FixedJoint*>(&j)) {
        c = std::make_unique<btFixedConstraint>(a, b, frameA, frameB);
    } else if (auto* h = dynamic_cast<HingeJoint*>(&j)) {
        // Bullet's hinge turns about the frame's z axis: rotate x (our axis) onto z.
        const btMatrix3x3 xToZ(0, 0, 1, 0, 1, 0, -1, 0, 0);
        btTransform fa(frameA.getBasis() * xToZ.transpose(), frameA.getOrigin());
        btTransform fb(frameB.getBasis() * xToZ.transpose(), frameB.getOrigin());
        auto hinge = std::make_unique<btHingeConstraint>(a, b, fa, fb);
        if (h->useLimits) hinge->setLimit(glm::radians(h->limits.min), glm::radians(h->limits.max));
        if (h->useMotor) hinge->enableAngularMotor(true, glm::radians(h->motor.targetVelocity), h->motor.force * lastDt);
        c = std::move(hinge);
    } else if (dynamic_cast<SpringJoint*>(&j)) {
        // A spring is a pair of forces each step (ApplySoftJoints), not a solver constraint.
        d.ownBody = own;
        d.otherBody = other;
        a.activate(true);
        return;
    } else if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
        auto ball = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, frameA, frameB, RO_XYZ);
        for (int k = 0; k < 3; ++k) ball->setLimit(k, 0, 0);
        ball->setLimit(3, glm::radians(cj->lowTwistLimit), glm::radians(cj->highTwistLimit));
        ball->setLimit(4, -glm::radians(cj->swing1Limit), glm::radians(cj->swing1Limit));
        ball->setLimit(5, -glm::radians(cj->swing2Limit), glm::radians(cj->swing2Limit));
        c = std::move(ball);
    } else {
        Debug::LogWarning("physics: unknown joint kind on '" + j.gameObject().name + "'");
        return;
    }
    const float limit = std::min(j.breakForce, j.breakTorque);
    if (std::isfinite(limit)) c->setBreakingImpulseThreshold(std::max(limit, 0.0f) * lastDt);
    world->addConstraint(c.get(), !j.enableCollision);
    d.constraint = std::move(c);
    d.ownBody = own;
    d.otherBody = other;
    a.activate(true);
    if (other) b.activate(true);
}

void WorldImpl::CheckBrokenJoints(engine::Engine& engine) {
    std::vector<std::pair<Joint*, float>> broken;
    for (Joint* j : joints) {
        JointData& d = *j->data_;
        if (d.springBroke) {
            broken.emplace_back(j, d.springForce);
        } else if (d.constraint && !d.constraint->isEnabled()) {
            // Bullet stops a joint once one of its rows needs more than the limit: report at least that.
            const float impulse = std::max(float(std::abs(d.constraint->getAppliedImpulse())),
                                           float(d.constraint->getBreakingImpulseThreshold()));
            broken.emplace_back(j, lastDt > 0.0f ? impulse / lastDt : 0.0f);
        }
    }
    for (auto [j, force] : broken) {
        const engine::Ref<Joint> alive(j);
        DestroyConstraint(*j);
        j->data_->springBroke = false;
        j->broken_ = true;
        j->jointBroken.Invoke(force);
        if (alive) engine.Destroy(j);
    }
}

// --- contacts --------------------------------------------------------------------------------

void WorldImpl::GatherContacts() {
    current.clear();
    records.clear();
    tagged.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* man = dispatcher->getManifoldByIndexInternal(m);
        const int n = man->getNumContacts();
        if (n == 0) continue;
        const ObjectTag* t0 = TagOf(man->getBody0());
        const ObjectTag* t1 = TagOf(man->getBody1());
        if (!t0 || !t1) continue;
        const bool trigger = IsTrigger(*t0) || IsTrigger(*t1);
        for (int i = 0; i < n; ++i) {
            const btManifoldPoint& pt = man->getContactPoint(i);
            const float sep = float(pt.getDistance());
            if (trigger ? sep > 0.0f : sep > kContactOffset) continue;
            Collider* c0 = ColliderOf(*t0, pt.m_index0);
            Collider* c1 = ColliderOf(*t1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            glm::vec3 normalOn0 = ToGlm(pt.m_normalWorldOnB);
            if (Pack(c0->id()) > Pack(c1->id())) {
                std::swap(c0, c1);
                normalOn0 = -normalOn0;
            }
            const PairKey key{Pack(c0->id()), Pack(c1->id())};
            auto [it, added] = current.try_emplace(key, records.size());
            if (added) {
                PairRecord r;
                r.a = c0;
                r.b = c1;
                r.trigger = trigger;
                records.push_back(r);
            }
            if (trigger) continue;
            PairRecord& r = records[it->second];
            r.impulseOnA += normalOn0 * float(pt.getAppliedImpulse());
            ++r.contactCount;
            tagged.push_back({it->second, RawContact{ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5),
                                                     normalOn0, sep}});
        }
    }
    // Each pair's points side by side, in the order they were found.
    size_t offset = 0;
    for (PairRecord& r : records) {
        r.firstContact = offset;
        offset += r.contactCount;
        r.contactCount = 0;
    }
    contacts.resize(offset);
    for (const auto& [index, contact] : tagged) {
        PairRecord& r = records[index];
        contacts[r.firstContact + r.contactCount++] = contact;
    }
    for (PairRecord& r : records) {
        Collider* a = r.a.Get();
        Collider* b = r.b.Get();
        Rigidbody* ba = a ? a->attachedRigidbody() : nullptr;
        Rigidbody* bb = b ? b->attachedRigidbody() : nullptr;
        auto vel = [&](Rigidbody* body) {
            if (!body || !body->data_) return glm::vec3(0.0f);
            auto it = preVelocity.find(body->data_->body.get());
            return it != preVelocity.end() ? it->second : glm::vec3(0.0f);
        };
        r.relativeVelocityOfA = vel(bb) - vel(ba);
    }
}

namespace {

// Sends to the collider's object and, when different, to the object of its body.
template <class Fn>
void SendToSide(engine::Engine& engine, Collider& c, const char* what, Fn&& fn) {
    const engine::Ref<Collider> alive(c);
    Rigidbody* body = c.attachedRigidbody();
    const engine::Ref<engine::GameObject> bodyObject(body ? &body->gameObject() : nullptr);
    engine.SendToComponents(c.gameObject(), what, fn);
    if (!alive) return;
    if (auto* bo = bodyObject.Get(); bo && bo != &c.gameObject()) engine.SendToComponents(*bo, what, fn);
}

}  // namespace

void WorldImpl::DispatchContacts(engine::Engine& engine) {
    exits.clear();
    for (auto& [key, rec] : previous) {
        if (!current.count(key)) exits.push_back(rec);
    }
    // Snapshot this step's pairs: callbacks may add or destroy anything.
    events.clear();
    for (const auto& [key, index] : current) events.emplace_back(records[index], previous.count(key) != 0);
    points = contacts;
    previous.clear();
    for (const auto& [key, index] : current) previous.emplace(key, records[index]);

    auto deliver = [&](const PairRecord& r, int phase) {  // 0 enter, 1 stay, 2 exit
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? r.a.Get() : r.b.Get();
            Collider* other = side == 0 ? r.b.Get() : r.a.Get();
            if (!self || !other) return;
            if (r.trigger) {
                const char* what = phase == 0 ? "OnTriggerEnter" : phase == 1 ? "OnTriggerStay" : "OnTriggerExit";
                SendToSide(engine, *self, what, [&](engine::Component& c) {
                    if (Collider* o = side == 0 ? r.b.Get() : r.a.Get()) {
                        if (phase == 0) c.OnTriggerEnter(*o);
                        else if (phase == 1) c.OnTriggerStay(*o);
                        else c.OnTriggerExit(*o);
                    }
                });
                continue;
            }
            Collision& col = scratch;
            col.contacts.clear();
            col.collider = other;
            col.rigidbody = other->attachedRigidbody();
            const float sign = side == 0 ? 1.0f : -1.0f;
            col.impulse = r.impulseOnA * sign;
            col.relativeVelocity = r.relativeVelocityOfA * sign;
            if (phase != 2) {
                for (size_t k = 0; k < r.contactCount; ++k) {
                    const RawContact& p = points[r.firstContact + k];
                    col.contacts.push_back(ContactPoint{p.point, p.normalOnA * sign, p.separation, self, other});
                }
            }
            const char* what = phase == 0 ? "OnCollisionEnter" : phase == 1 ? "OnCollisionStay" : "OnCollisionExit";
            SendToSide(engine, *self, what, [&](engine::Component& c) {
                if (!r.a || !r.b) return;
                if (phase == 0) c.OnCollisionEnter(col);
                else if (phase == 1) c.OnCollisionStay(col);
                else c.OnCollisionExit(col);
            });
        }
    };
    for (const auto& [rec, stayed] : events) deliver(rec, stayed ? 1 : 0);
    for (const PairRecord& rec : exits) deliver(rec, 2);
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(engine::Engine& engine) : engine_(engine), impl_(std::make_unique<WorldImpl>()) {
    engine_.AddSubsystem(this);
}

PhysicsWorld::~PhysicsWorld() {
    engine_.RemoveSubsystem(this);
    // Components outlive the world here: leave them detached, Bullet objects freed in order.
    for (Joint* j : impl_->joints) {
        impl_->DestroyConstraint(*j);
        j->data_->registered = false;
    }
    for (Collider* c : impl_->colliders) {
        if (c->data_->object) impl_->world->removeCollisionObject(c->data_->object.get());
        c->data_->object.reset();
    }
    for (Rigidbody* b : impl_->bodies) {
        if (b->data_->inWorld) impl_->world->removeRigidBody(b->data_->body.get());
        b->data_.reset();
    }
    for (Collider* c : impl_->colliders) c->data_.reset();
    for (Joint* j : impl_->joints) j->data_.reset();
}

PhysicsWorld* PhysicsWorld::Current() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->GetSubsystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::StepPhysics(float dt) {
    if (!autoSimulation) return;
    impl_->Step(engine_, dt);
}

void PhysicsWorld::Simulate(float dt) { impl_->Step(engine_, dt); }

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(glm::vec3 g) {
    impl_->gravity = g;
    impl_->world->setGravity(ToBt(g));
    for (Rigidbody* b : impl_->bodies) {
        impl_->ConfigureBody(*b);
        b->data_->body->activate(true);
    }
}

void PhysicsWorld::SyncTransforms() {
    if (impl_->stepping) return;
    impl_->Flush();
    impl_->refileAll = true;
    impl_->PushTransforms(impl_->lastDt);
}

namespace {

// Exact ray hits on boxes, spheres and capsules. Bullet casts rays at convex shapes with an
// iterative method whose error grows with the shape's size (centimetres on a long ground box),
// which a suspension ray cannot live with. Meshes and hulls still go to Bullet.
struct PrimitiveHit {
    btScalar fraction = 2;
    btVector3 normal;
};

bool RayBox(const btVector3& from, const btVector3& to, const btVector3& h, PrimitiveHit& out) {
    const btVector3 d = to - from;
    btScalar tNear = -1e30, tFar = 1e30;
    int axis = -1;
    btScalar sign = 0;
    for (int k = 0; k < 3; ++k) {
        if (btFabs(d[k]) < 1e-12) {
            if (from[k] < -h[k] || from[k] > h[k]) return false;
            continue;
        }
        btScalar t1 = (-h[k] - from[k]) / d[k], t2 = (h[k] - from[k]) / d[k];
        btScalar s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > tNear) {
            tNear = t1;
            axis = k;
            sign = s;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    if (axis < 0 || tNear < 0 || tNear > 1) return false;  // starts inside, or beyond the end
    out.fraction = tNear;
    out.normal = btVector3(0, 0, 0);
    out.normal[axis] = sign;
    return true;
}

bool RaySphere(const btVector3& from, const btVector3& to, const btVector3& centre, btScalar r, PrimitiveHit& out) {
    const btVector3 d = to - from, m = from - centre;
    const btScalar a = d.dot(d), b = m.dot(d), c = m.dot(m) - r * r;
    if (c < 0 || a <= 0) return false;  // starts inside
    const btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    const btScalar t = (-b - btSqrt(disc)) / a;
    if (t < 0 || t > 1) return false;
    out.fraction = t;
    out.normal = (m + d * t).normalized();
    return true;
}

bool RayCapsule(const btVector3& from, const btVector3& to, int upAxis, btScalar halfHeight, btScalar r,
                PrimitiveHit& out) {
    btVector3 axisDir(0, 0, 0);
    axisDir[upAxis] = 1;
    const btVector3 a = -axisDir * halfHeight, b = axisDir * halfHeight;
    // Starts inside: no hit.
    const btScalar along = btClamped(from.dot(axisDir), -halfHeight, halfHeight);
    if ((from - axisDir * along).length2() < r * r) return false;
    bool found = false;
    PrimitiveHit best;
    PrimitiveHit h;
    // Side of the cylinder.
    const btVector3 d = to - from;
    const btVector3 dPerp = d - axisDir * d.dot(axisDir), fPerp = from - axisDir * from.dot(axisDir);
    const btScalar qa = dPerp.dot(dPerp), qb = fPerp.dot(dPerp), qc = fPerp.dot(fPerp) - r * r;
    if (qa > 1e-12) {
        const btScalar disc = qb * qb - qa * qc;
        if (disc >= 0) {
            const btScalar t = (-qb - btSqrt(disc)) / qa;
            const btVector3 p = from + d * t;
            const btScalar y = p.dot(axisDir);
            if (t >= 0 && t <= 1 && y >= -halfHeight && y <= halfHeight) {
                best.fraction = t;
                best.normal = (p - axisDir * y).normalized();
                found = true;
            }
        }
    }
    for (const btVector3& c : {a, b}) {
        if (RaySphere(from, to, c, r, h) && h.fraction < best.fraction) {
            best = h;
            found = true;
        }
    }
    if (found) out = best;
    return found;
}

// Ray against one shape placed at `pose`; false when the shape is not a primitive.
bool RayPrimitive(const btCollisionShape* shape, const btTransform& pose, const btVector3& from,
                  const btVector3& to, bool& isPrimitive, PrimitiveHit& out) {
    const btTransform inv = pose.inverse();
    const btVector3 lf = inv * from, lt = inv * to;
    PrimitiveHit h;
    bool hit = false;
    isPrimitive = true;
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            hit = RayBox(lf, lt, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), h);
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            hit = RaySphere(lf, lt, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), h);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            hit = RayCapsule(lf, lt, c->getUpAxis(), c->getHalfHeight(), c->getRadius(), h);
            break;
        }
        default: isPrimitive = false; return false;
    }
    if (!hit) return false;
    out.fraction = h.fraction;
    out.normal = pose.getBasis() * h.normal;
    return true;
}

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, LayerMask m, bool t, const Rigidbody* i)
        : ClosestRayResultCallback(from, to), mask(m), triggers(t), ignore(i) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!Admit(TagOf(object), mask, triggers, ignore)) return false;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            bool allPrimitive = true;
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                bool primitive = false;
                PrimitiveHit h;
                if (RayPrimitive(compound->getChildShape(i), pose * compound->getChildTransform(i), m_rayFromWorld,
                                 m_rayToWorld, primitive, h)) {
                    Keep(object, i, h);
                }
                allPrimitive = allPrimitive && primitive;
            }
            return !allPrimitive;
        }
        bool primitive = false;
        PrimitiveHit h;
        if (RayPrimitive(shape, pose, m_rayFromWorld, m_rayToWorld, primitive, h)) Keep(object, -1, h);
        return !primitive;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }

    // Merges the exact primitive hit with Bullet's; true when anything was hit.
    bool Resolve() {
        if (exactFraction <= 1 && (!hasHit() || exactFraction <= m_closestHitFraction)) {
            m_closestHitFraction = exactFraction;
            m_collisionObject = exactObject;
            m_hitNormalWorld = exactNormal;
            m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, exactFraction);
            index = exactIndex;
        }
        return m_collisionObject != nullptr;
    }

    void Keep(const btCollisionObject* object, int child, const PrimitiveHit& h) const {
        if (h.fraction >= exactFraction) return;
        exactFraction = h.fraction;
        exactNormal = h.normal;
        exactObject = object;
        exactIndex = child;
    }

    LayerMask mask;
    bool triggers;
    const Rigidbody* ignore;
    int index = -1;
    mutable btScalar exactFraction = 2;
    mutable btVector3 exactNormal;
    mutable const btCollisionObject* exactObject = nullptr;
    mutable int exactIndex = -1;
};

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, LayerMask m, bool t)
        : ClosestConvexResultCallback(from, to), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Admit(TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), mask, triggers, nullptr);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    LayerMask mask;
    bool triggers;
    int index = -1;
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* self, LayerMask m, bool t, std::vector<Collider*>& out)
        : self_(self), mask(m), triggers(t), found(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Admit(TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), mask, triggers, nullptr);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        const bool selfFirst = w0->getCollisionObject() == self_;
        const btCollisionObjectWrapper* other = selfFirst ? w1 : w0;
        const int index = selfFirst ? index1 : index0;
        const ObjectTag* tag = TagOf(other->getCollisionObject());
        if (!tag) return 0;
        Collider* c = WorldImpl::ColliderOf(*tag, index);
        if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
    const btCollisionObject* self_;
    LayerMask mask;
    bool triggers;
    std::vector<Collider*>& found;
};

bool HitTriggers(QueryTriggerInteraction q, bool global) {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && global);
}

}  // namespace

bool PhysicsWorld::RaycastIgnoring(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                                   LayerMask mask, const Rigidbody* ignore, QueryTriggerInteraction triggers) {
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f) || std::isnan(maxDistance)) return false;
    if (!impl_->stepping) impl_->Flush();
    const glm::vec3 dir = direction / len;
    const float dist = std::min(maxDistance, kMaxRayLength);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
    RayCallback cb(from, to, mask, HitTriggers(triggers, queriesHitTriggers), ignore);
    impl_->world->rayTest(from, to, cb);
    if (!cb.Resolve()) return false;
    const ObjectTag* tag = TagOf(cb.m_collisionObject);
    if (!tag) return false;
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    hit.distance = float(cb.m_closestHitFraction) * dist;
    hit.collider = WorldImpl::ColliderOf(*tag, cb.index);
    hit.triangleIndex = tag->kind == TagKind::Body ? -1 : cb.index;
    if (hit.collider && !dynamic_cast<MeshCollider*>(hit.collider)) hit.triangleIndex = -1;
    return hit.collider != nullptr;
}

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                           LayerMask mask, QueryTriggerInteraction triggers) {
    return RaycastIgnoring(origin, direction, hit, maxDistance, mask, nullptr, triggers);
}

bool PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                              float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(radius > 0.0f) || !(maxDistance >= 0.0f)) return false;
    if (!impl_->stepping) impl_->Flush();
    const bool hitTriggers = HitTriggers(triggers, queriesHitTriggers);
    // Starting inside something: that is the hit, at distance 0.
    std::vector<Collider*> inside = OverlapSphere(origin, radius, mask, triggers);
    if (!inside.empty()) {
        hit = RaycastHit{};
        hit.collider = inside.front();
        hit.point = inside.front()->ClosestPoint(origin);
        hit.normal = -direction / len;
        hit.distance = 0.0f;
        return true;
    }
    const glm::vec3 dir = direction / len;
    const float dist = std::min(maxDistance, kMaxRayLength);
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * dist));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), mask, hitTriggers);
    impl_->world->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return false;
    const ObjectTag* tag = TagOf(cb.m_hitCollisionObject);
    if (!tag) return false;
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    hit.distance = float(cb.m_closestHitFraction) * dist;
    hit.collider = WorldImpl::ColliderOf(*tag, cb.index);
    hit.triangleIndex = (tag->kind != TagKind::Body && dynamic_cast<MeshCollider*>(hit.collider)) ? cb.index : -1;
    return hit.collider != nullptr;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius, LayerMask mask,
                                                   QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    if (!(radius > 0.0f)) return found;
    if (!impl_->stepping) impl_->Flush();
    impl_->querySphere->setUnscaledRadius(radius);
    impl_->queryObject->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    OverlapCallback cb(impl_->queryObject.get(), mask, HitTriggers(triggers, queriesHitTriggers), found);
    impl_->world->contactTest(impl_->queryObject.get(), cb);
    return found;
}

void PhysicsWorld::AddBody(Rigidbody& body) {
    if (body.data_ && body.data_->registered) return;
    impl_->AddBody(body);
}

void PhysicsWorld::RemoveBody(Rigidbody& body) { impl_->RemoveBody(body); }

void PhysicsWorld::AddCollider(Collider& collider) {
    auto& d = collider.data_;
    if (!d) d = std::make_unique<ColliderData>();
    if (d->registered) return;
    d->registered = true;
    d->shapeDirty = true;
    impl_->colliders.push_back(&collider);
    impl_->Attach(collider);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (!collider.data_ || !collider.data_->registered) return;
    auto& list = impl_->colliders;
    list.erase(std::remove(list.begin(), list.end(), &collider), list.end());
    collider.data_->registered = false;
    impl_->Detach(collider);
    collider.data_->shape.reset();
}

void PhysicsWorld::InvalidateCollider(Collider& collider) {
    if (!collider.data_ || !collider.data_->registered) return;
    impl_->Detach(collider);
    collider.data_->shapeDirty = true;
    impl_->Attach(collider);
}

void PhysicsWorld::InvalidateBody(Rigidbody& body) {
    if (!body.data_ || !body.data_->registered) return;
    body.data_->shapeDirty = true;
}

void PhysicsWorld::AddJoint(Joint& joint) {
    auto& d = joint.data_;
    if (!d) d = std::make_unique<JointData>();
    if (d->registered) return;
    d->registered = true;
    d->dirty = true;
    impl_->joints.push_back(&joint);
}

void PhysicsWorld::RemoveJoint(Joint& joint) {
    if (!joint.data_ || !joint.data_->registered) return;
    impl_->DestroyConstraint(joint);
    joint.data_->registered = false;
    auto& list = impl_->joints;
    list.erase(std::remove(list.begin(), list.end(), &joint), list.end());
}

int PhysicsWorld::bodyCount() const { return int(impl_->bodies.size()); }
int PhysicsWorld::stepCount() const { return impl_->steps; }

}  // namespace physics
