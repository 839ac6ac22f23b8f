/*
 * Keeps a Bullet dynamics world in step with the engine's transforms and components. Bodies,
 * colliders and joints are registered here and marked dirty when they change. A step rebuilds what
 * is dirty in Flush, copies edited poses in with PushTransforms, applies forces, lets Bullet
 * advance and writes the new poses back in PullTransforms. Each body remembers the pose last
 * exchanged, which is how an edit by hand is told from the simulation's own movement. Order
 * matters throughout, since Bullet holds plain pointers to shapes and objects that are owned here.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/engine/log.h"
#include "platform/physics/bullet_data.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/world_impl.h"

namespace physics {

using engine::Debug;

using namespace detail;

namespace {

// A pair bounces as much as its livelier surface (Bullet multiplies by default, so anything on
// still ground would never bounce).
btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}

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
        // Bullet may give the normal in the hit object's own frame; it is turned to world space so
        // it can be compared with the sweep direction.
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Returning 1 leaves the closest hit as it is, so the sweep goes on. Falling along (0, -1,
        // 0) onto a floor with normal (0, 1, 0) gives -1 and counts as a hit; rising from that
        // floor gives +1 and is passed over. Moving exactly along it gives 0 and is passed over
        // too, so sliding is not stopped.
        if (n.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    const Rigidbody* self_;
    int layer_;
};

bool JoinsAny(const Joint& j, const std::vector<const Rigidbody*>& rebuilt) {
    const Rigidbody* own = j.gameObject().GetComponent<Rigidbody>();
    const Rigidbody* other = j.connectedBody();
    for (const Rigidbody* b : rebuilt) {
        if (b == own || (other && b == other)) return true;
    }
    return false;
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    const ObjectTag* ta = TagOf(static_cast<const btCollisionObject*>(a->m_clientObject));
    const ObjectTag* tb = TagOf(static_cast<const btCollisionObject*>(b->m_clientObject));
    // Bullet asks this when the bounds of two objects begin to overlap and keeps the pair
    // afterwards, so a later layer change needs the object to be refiled. Two objects without a
    // body are both static and need no contact, and two objects of one body must not collide with
    // each other.
    if (!ta || !tb) return false;
    Rigidbody* ba = BodyOfTag(*ta);
    Rigidbody* bb = BodyOfTag(*tb);
    if (!ba && !bb) return false;
    if (ba && ba == bb) return false;
    return LayersCollide(LayerOfTag(*ta), LayerOfTag(*tb));
}

WorldImpl::WorldImpl() {
    // The world takes these parts by plain pointer and the dispatcher takes the configuration the
    // same way, so they are created first and must outlive it.
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->getPairCache()->setOverlapFilterCallback(&filter);
    // Bounds are brought up to date where objects move: by Bullet for awake bodies, and here
    // wherever a pose is written (static colliders, sleeping and kinematic bodies), so the
    // resting scenery is not re-bounded every step.
    world->setForceUpdateAllAabbs(false);
    // This callback is a global of Bullet and applies to all Bullet worlds in the process.
    gCalculateCombinedRestitutionCallback = &CombinedRestitution;
    world->setGravity(ToBt(gravity));
    querySphere = std::make_unique<btSphereShape>(1.0);
    queryObject = std::make_unique<btCollisionObject>();
    queryObject->setCollisionShape(querySphere.get());
}

// --- bodies --------------------------------------------------------------------------------

void WorldImpl::RebuildBody(Rigidbody& b, const Collider* without) {
    // Also does the first build for AddBody, when no btRigidBody exists yet. The body leaves the
    // world before its shape and mass are replaced and is added again at the end.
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
        // The part's centre seen from the body: with no rotation, a body at x = 10 and a part
        // centred at x = 12 give 2. The body's scale is not divided out, so offsets stay in world
        // lengths.
        const glm::vec3 lp = bodyRotInv * (wp - bodyPos);
        const glm::quat lq = bodyRotInv * c->transform().rotation();
        local.push_back(ToBt(lp, lq));
        volume += c->data_->volume;
        centre += lp * c->data_->volume;
    }
    // The mean of the part centres weighted by volume: volume 1 at x = 0 and volume 3 at x = 4
    // give 12 / 4 = 3. Without any volume the object's origin is used.
    d.automaticCenter = volume > 0.0f ? centre / volume : glm::vec3(0.0f);
    if (!b.explicitCenter_) b.centerOfMass_ = d.automaticCenter;
    // Bullet places a body by its centre of mass, the engine by the object's origin. The object
    // pose times comFrame gives the Bullet pose, and PullTransforms multiplies by the inverse to
    // come back.
    d.comFrame = ToBt(b.centerOfMass_, b.inertiaRotation_);
    const btTransform comInv = d.comFrame.inverse();

    // Moments per kilogram about the centre of mass, in the inertia frame.
    glm::vec3 unit(0.0f);
    const btMatrix3x3 frameInv = comInv.getBasis();
    for (size_t i = 0; i < d.children.size(); ++i) {
        Collider* c = d.children[i];
        const btTransform childInCom = comInv * local[i];
        compound->addChildShape(childInCom, c->data_->shape.get());
        // One kilogram is divided by volume, as for uniform density. When no part has volume they
        // share equally, so two parts get 0.5 each and the sum stays 1.
        const float share = volume > 0.0f ? c->data_->volume / volume : 1.0f / float(d.children.size());
        btVector3 moments(0, 0, 0);
        c->data_->shape->calculateLocalInertia(share, moments);
        const btMatrix3x3 r = childInCom.getBasis();
        // The moments are given along the part's own axes; this product turns them into the
        // inertia frame. Here scaled multiplies the columns, which equals a product with the
        // diagonal matrix.
        const btMatrix3x3 tensor = r.scaled(moments) * r.transpose();
        const btVector3 o = childInCom.getOrigin();
        const btScalar o2 = o.length2();
        for (int k = 0; k < 3; ++k) {
            // The parallel axis theorem: a share of 0.5 at offset (2, 0, 0) adds nothing about x
            // and 0.5 * 4 = 2 about y and z. Bullet takes three moments, so just the diagonal is
            // summed.
            unit[k] += float(tensor[k][k] + share * (o2 - o[k] * o[k]));
        }
    }
    (void)frameInv;
    // Without parts the body turns like a unit cube of one kilogram, (1 + 1) / 12 = 1/6 about each
    // axis.
    if (d.children.empty()) unit = glm::vec3(1.0f / 6.0f);
    // Bullet reads a moment of zero as an axis that cannot turn, so a small floor is kept.
    d.unitInertia = glm::max(unit, glm::vec3(1e-6f));
    if (!b.explicitInertia_) b.inertiaMoments_ = d.unitInertia * b.mass_;

    if (!d.body) {
        // No motion state is given, because poses are exchanged by PushTransforms and
        // PullTransforms.
        btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, compound.get(), ToBt(b.inertiaMoments_));
        d.body = std::make_unique<btRigidBody>(info);
        d.tag = ObjectTag{TagKind::Body, &b, nullptr};
        d.body->setUserPointer(&d.tag);
        d.body->setDamping(0.0, 0.0);
        d.body->setSleepingThresholds(std::sqrt(2.0f * b.sleepThreshold_), std::sqrt(2.0f * b.sleepThreshold_));
    }
    // The new compound is set before the next line frees the old one, so the body does not point
    // at a freed shape.
    d.body->setCollisionShape(compound.get());
    d.compound = std::move(compound);
    for (size_t i = 0; i < d.children.size(); ++i) {
        // The body uses the first part's surface: compounds have one material in Bullet.
        if (i == 0) ApplyMaterial(*d.body, *d.children[i]);
    }
    ConfigureBody(b);
    d.body->setWorldTransform(ObjectWorld(bt) * d.comFrame);
    d.body->setInterpolationWorldTransform(d.body->getWorldTransform());
    // Noting the pose here keeps the next PushTransforms from taking it for an edit by hand.
    d.lastPosition = bt.position();
    d.lastRotation = bt.rotation();
    d.lastLayer = b.gameObject().layer;
    d.shapeDirty = false;
    // Bullet computes the bounds and files the body for pair finding at this call, so shape, mass
    // and pose have to be final.
    world->addRigidBody(d.body.get());
    d.inWorld = true;
    d.body->activate(true);
}

// Mass, kinematic flag, gravity, frozen axes and CCD from the component's settings.
void WorldImpl::ConfigureBody(Rigidbody& b) {
    BodyData& d = *b.data_;
    btRigidBody& rb = *d.body;
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.isKinematic_) {
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Zero mass is Bullet's way of saying that forces and contacts cannot move the body. It is
        // also kept from falling asleep.
        rb.setMassProps(0.0, btVector3(0, 0, 0));
        rb.setActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setCollisionFlags(flags);
        rb.setMassProps(b.mass_, ToBt(b.inertiaMoments_));
        // Bullet's setActivationState does not leave DISABLE_DEACTIVATION, so a body that stops
        // being kinematic has to be forced out of it or it could not sleep again.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    }
    rb.updateInertiaTensor();
    // Without this flag Bullet would write the world's gravity over the value set on the next line
    // whenever the body is added. That value is turned into a force using the mass, so
    // setMassProps has to come first.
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
        // The thinnest side decides: extents of 1, 0.2 and 1 give a motion threshold of 0.1 and a
        // probe radius of 0.08. The floor of 0.01 keeps a flat shape from getting a threshold of
        // 0, which PullTransforms reads as detection switched off.
        const btScalar smallest = std::max<btScalar>(std::min({ext.x(), ext.y(), ext.z()}), 0.01);
        rb.setCcdMotionThreshold(smallest * 0.5);
        rb.setCcdSweptSphereRadius(smallest * 0.4);
    }
    // The threshold is treated as kinetic energy per kilogram, v * v / 2, so 0.005 becomes a speed
    // of 0.1. The same number serves as the angular limit.
    const float lin = std::sqrt(2.0f * std::max(b.sleepThreshold_, 0.0f));
    rb.setSleepingThresholds(lin, lin);
}

void WorldImpl::AddBody(Rigidbody& b) {
    b.data_ = std::make_unique<BodyData>();
    b.data_->registered = true;
    bodies.push_back(&b);
    RebuildBody(b);
    // Colliders below that belonged to static geometry or to a body further up move here.
    for (Collider* c : b.gameObject().GetComponentsInChildren<Collider>(true)) {
        // Just the colliders whose owner changes are moved; the others keep their place.
        if (c->data_ && c->data_->registered && FindBodyFor(*c) != c->data_->attached) {
            Detach(*c);
            Attach(*c);
        }
    }
    // If the moves above marked the shape dirty, it is rebuilt now, so the body is complete before
    // the first step or query.
    if (b.data_->shapeDirty) RebuildBody(b);
}

void WorldImpl::RemoveBody(Rigidbody& b) {
    if (!b.data_) return;
    // Joints go first because Bullet constraints refer directly to their bodies.
    DropJointsOf(b);
    BodyData& d = *b.data_;
    if (d.inWorld) world->removeRigidBody(d.body.get());
    d.inWorld = false;
    d.registered = false;
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &b), bodies.end());
    preVelocity.erase(d.body.get());
    // The body's colliders are listed up front, because the loop below clears the field they are
    // found by. They are attached again at the very end, when this body has left the list and its
    // data is gone.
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

// --- the step and the transform sync ---------------------------------------------------------

void WorldImpl::Step(engine::Engine& engine, float dt) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused
    // together with zero and negative steps.
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        Debug::LogWarning("physics: step of " + std::to_string(dt) + " s refused");
        return;
    }
    if (stepping || dispatching) {
        Debug::LogWarning("physics: step asked for during a step or its callbacks; ignored");
        return;
    }
    stepping = true;
    // SyncTransforms runs outside a step and uses this length for kinematic velocities.
    lastDt = dt;
    // Shapes and centres of mass must be current before poses are pushed, and poses must be in
    // before ApplyForces notes where each body starts.
    Flush();
    PushTransforms(dt);
    ApplySoftJoints();
    ApplyForces(dt);
    // With zero substeps Bullet takes one step of exactly dt, without its own time accumulator,
    // since the caller has already chosen the length.
    world->stepSimulation(dt, 0);
    PullTransforms(dt);
    ProjectJoints();
    ++steps;
    // Cleared before callbacks run, so a contact callback can still use SyncTransforms, which
    // returns at once while this is set. A nested step remains refused through dispatching.
    stepping = false;
    CheckBrokenJoints(engine);
    GatherContacts();
    dispatching = true;
    DispatchContacts(engine);
    dispatching = false;
}

void WorldImpl::Flush() {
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
            // Otherwise the anchor would be taken afresh from the present poses, and a joint that
            // happens to be stretched would settle in that state.
            j->autoConfigureConnectedAnchor = false;
            j->data_->dirty = true;
        }
        if (j->data_->dirty && !j->broken_) BuildJoint(*j);
    }
}

void WorldImpl::Refile(btCollisionObject* o, bool isBody) {
    // Taking an object out drops its pairs and adding it again runs PairFilter afresh. A rigid
    // body needs its own calls because the world also keeps it in a separate list.
    if (isBody) {
        auto* rb = static_cast<btRigidBody*>(o);
        world->removeRigidBody(rb);
        world->addRigidBody(rb);
    } else {
        world->removeCollisionObject(o);
        world->addCollisionObject(o);
    }
}

void WorldImpl::PushTransforms(float dt) {
    const bool refile = refileAll;
    refileAll = false;
    for (Rigidbody* b : bodies) {
        BodyData& d = *b->data_;
        btRigidBody& rb = *d.body;
        const engine::Transform& t = b->transform();
        const glm::vec3 p = t.position();
        const glm::quat q = t.rotation();
        if (b->isKinematic_) {
            // A requested target wins over the transform and makes the body sweep there with a
            // velocity. A move still pending is left alone, and a pose edited by hand is a jump
            // with no velocity.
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
                // The mirror image of the coming move: going from x = 2 to x = 2.5 puts the
                // earlier pose at x = 1.5, and the rotation is turned back by the same angle.
                const btTransform before(turn.inverse() * from.getRotation(),
                                         from.getOrigin() - (to.getOrigin() - from.getOrigin()));
                rb.setInterpolationWorldTransform(before);
                rb.setWorldTransform(from);
                rb.setLinearVelocity(lin);
                rb.setAngularVelocity(ang);
                d.pendingKinematic = to;
                d.hasPendingKinematic = true;
                // The transform shows the target at once, while the Bullet body waits at its start
                // until PullTransforms. The pose is recorded below so that this write does not
                // look like an edit by hand.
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
            // Velocities are left alone, so a dynamic body moved by hand carries on from its new
            // place. It is woken to react to what it now touches.
            rb.setWorldTransform(ToBt(p, q) * d.comFrame);
            rb.setInterpolationWorldTransform(rb.getWorldTransform());
            rb.activate(true);
            d.lastPosition = p;
            d.lastRotation = q;
            // A query may come before the next step, so the bounds have to follow at once.
            world->updateSingleAabb(&rb);
        }
        if (refile || b->gameObject().layer != d.lastLayer) {
            d.lastLayer = b->gameObject().layer;
            Refile(&rb, true);
        }
    }
    for (Collider* c : colliders) {
        ColliderData& d = *c->data_;
        // A collider without an object of its own has no pose to push here; as part of a body it
        // moves with the compound.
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

void WorldImpl::ApplyForces(float dt) {
    for (Rigidbody* b : bodies) {
        BodyData& d = *b->data_;
        btRigidBody& rb = *d.body;
        if (b->isKinematic_) {
            // Pushes on a kinematic body are dropped, not saved until it becomes dynamic.
            d.force = d.torque = d.deltaV = d.deltaW = glm::vec3(0.0f);
            continue;
        }
        const bool pushed = d.force != glm::vec3(0.0f) || d.torque != glm::vec3(0.0f) || d.deltaV != glm::vec3(0.0f) ||
                            d.deltaW != glm::vec3(0.0f);
        // A push wakes a sleeper; an awake body keeps its own count toward sleep, so a body
        // held still by steady forces can still fall asleep.
        if (pushed && !rb.isActive()) rb.activate(true);
        if (rb.isActive()) {
            const btVector3 lf = rb.getLinearFactor(), af = rb.getAngularFactor();
            // Dividing by 1 + drag * dt cannot reverse the motion, however large the drag: speed
            // 10 with drag 2 and dt 0.02 becomes 10 / 1.04, about 9.62. The factors keep velocity
            // changes off frozen axes.
            btVector3 v = (rb.getLinearVelocity() + ToBt(d.deltaV) * lf) / (1.0f + b->drag * dt);
            btVector3 w = (rb.getAngularVelocity() + ToBt(d.deltaW) * af) / (1.0f + b->angularDrag * dt);
            const btScalar wl = w.length();
            // Scaling the whole vector keeps the axis of the turn. A limit of zero or less means
            // no limit.
            if (b->maxAngularVelocity > 0.0f && wl > b->maxAngularVelocity) w *= b->maxAngularVelocity / wl;
            rb.setLinearVelocity(v);
            rb.setAngularVelocity(w);
            rb.applyCentralForce(ToBt(d.force));
            rb.applyTorque(ToBt(d.torque));
        }
        // A push counts for one step and has to be given again for the next.
        d.force = d.torque = d.deltaV = d.deltaW = glm::vec3(0.0f);
        // PullTransforms measures movement from this point. It is taken after poses were pushed,
        // so a jump made by hand does not count as travel.
        d.preStepCenter = rb.getWorldTransform().getOrigin();
        preVelocity[&rb] = ToGlm(rb.getLinearVelocity());
    }
}

// Bodies by depth in the hierarchy, parents first: writing a parent's pose moves its children's
// transforms, so a body below another body (a driver in a car) is written after it.
const std::vector<Rigidbody*>& WorldImpl::BodiesParentsFirst() {
    bodyDepths.clear();
    int deepest = 0;
    for (Rigidbody* b : bodies) {
        int depth = 0;
        for (const engine::Transform* t = b->transform().parent(); t; t = t->parent()) ++depth;
        deepest = std::max(deepest, depth);
        bodyDepths.push_back(depth);
    }
    // Depths are few (a driver's bones below a car): one pass per depth keeps the order of
    // bodies at equal depth, as a stable sort would, without a sort's scratch buffer.
    orderedBodies.clear();
    // bodyDepths runs parallel to bodies: depths 1, 0, 1 give the second body, then the first,
    // then the third. The returned list is a reused buffer, valid until the next call.
    for (int depth = 0; depth <= deepest; ++depth) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (bodyDepths[i] == depth) orderedBodies.push_back(bodies[i]);
        }
    }
    return orderedBodies;
}

void WorldImpl::PullTransforms(float dt) {
    for (Rigidbody* b : BodiesParentsFirst()) {
        BodyData& d = *b->data_;
        btRigidBody& rb = *d.body;
        if (b->isKinematic_ && d.hasPendingKinematic) {
            // During the step the body stood at its start pose; now it is put exactly on the
            // target prepared by PushTransforms.
            rb.setWorldTransform(d.pendingKinematic);
            rb.setInterpolationWorldTransform(d.pendingKinematic);
            world->updateSingleAabb(&rb);
            d.hasPendingKinematic = false;
        }
        // A resting body below a moving one is written too, so the parent does not drag it.
        const bool below = b->transform().parent() != nullptr;
        // Kinematic bodies are not read back, because their transform is the source of the pose.
        if (b->isKinematic_ || (!rb.isActive() && !below)) continue;
        btTransform bt = rb.getWorldTransform();
        // Contacts may push overlapping shapes apart no faster than the body allows.
        if (dt > 0.0f) {
            const btVector3 moved = bt.getOrigin() - d.preStepCenter;
            // Movement beyond the body's own velocity is the push out of an overlap. Moving 0.1 in
            // 0.02 s is 5 m/s; at a velocity of 1 the push is 4, and with a limit of 3 the body
            // ends 0.08 from its start.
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
            // Short moves need no sweep. The probe is thinner than the body, so a body stopped by
            // it can overlap the surface a little.
            if ((to - from).length2() > rb.getCcdSquareMotionThreshold()) {
                btSphereShape probe(rb.getCcdSweptSphereRadius());
                CcdCallback cb(from, to, b, b->gameObject().layer);
                world->convexSweepTest(&probe, btTransform(bt.getRotation(), from), btTransform(bt.getRotation(), to),
                                       cb);
                if (cb.hasHit() && cb.m_closestHitFraction < 1) {
                    // From x = 0 to x = 4 with a hit fraction of 0.25, the centre stops at x = 1.
                    // The velocity is not changed.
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
        // Read back from the transform instead of reusing the values written, since PushTransforms
        // compares exactly and a pose stored below a parent may come back rounded.
        d.lastPosition = t.position();
        d.lastRotation = t.rotation();
    }
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(engine::Engine& engine) : engine_(engine), impl_(std::make_unique<WorldImpl>()) {
    engine_.AddSubsystem(this);
}

PhysicsWorld::~PhysicsWorld() {
    // Unregistered first, so that code asking for the current world does not reach one that is
    // half taken down.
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
    // Collider data owns the shapes that the bodies' compounds point to, so it is freed after the
    // bodies.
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
    // The bodies ignore Bullet's world gravity, so each one is given the new value. Sleepers are
    // woken, or they would stay resting where the new gravity should move them.
    for (Rigidbody* b : impl_->bodies) {
        impl_->ConfigureBody(*b);
        b->data_->body->activate(true);
    }
}

void PhysicsWorld::SyncTransforms() {
    if (impl_->stepping) return;
    impl_->Flush();
    // Set before PushTransforms, which uses it up. Refiling makes a changed collision matrix reach
    // pairs that already exist.
    impl_->refileAll = true;
    impl_->PushTransforms(impl_->lastDt);
}

void PhysicsWorld::AddBody(Rigidbody& body) {
    // Registering a body twice would list it twice and replace its data while Bullet still holds
    // the old body.
    if (body.data_ && body.data_->registered) return;
    impl_->AddBody(body);
}

void PhysicsWorld::RemoveBody(Rigidbody& body) { impl_->RemoveBody(body); }

void PhysicsWorld::InvalidateBody(Rigidbody& body) {
    if (!body.data_ || !body.data_->registered) return;
    // Just a mark: Flush does the work at the next step or sync, so several changes in between
    // cost one rebuild.
    body.data_->shapeDirty = true;
}

int PhysicsWorld::bodyCount() const { return int(impl_->bodies.size()); }
// Refused steps are not counted.
int PhysicsWorld::stepCount() const { return impl_->steps; }

}  // namespace physics
