/*
 * Each setter stores its value in the component first, so it survives having no physics body, then
 * either patches the live Bullet body in place or asks the world to invalidate it. Forces, torques
 * and impulses are not applied on the call; they add up in the shared body data as force, torque
 * and two velocity changes until the world consumes them in a step. Pose changes go through the
 * transform and a sync for dynamic bodies, while kinematic bodies record a target instead. The
 * body data belongs to this class but is also used by the world, so nearly every path tests it for
 * null first.
 */
#include "platform/physics/rigid_body.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/bullet_data.h"
#include "platform/physics/physics_world.h"

namespace physics {

using engine::Debug;

using namespace detail;

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() {
    // A body already taken out by OnDisable is no longer registered, so it is not removed twice.
    if (data_ && data_->registered) {
        if (auto* w = PhysicsWorld::Current()) w->RemoveBody(*this);
    }
}

void Rigidbody::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (auto* w = PhysicsWorld::Current()) w->RemoveBody(*this);
}

namespace {
// The pointer is borrowed from the body data and may not outlast an invalidation, so callers fetch
// it afresh on each call and never store it.
btRigidBody* Live(const std::unique_ptr<BodyData>& d) { return d && d->body ? d->body.get() : nullptr; }
}  // namespace

void Rigidbody::SetMass(float mass) {
    // The negated comparison also refuses NaN, which a plain "mass <= 0" test would let through.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        Debug::LogWarning("physics: mass " + std::to_string(mass) + " refused on '" + gameObject().name + "'");
        return;
    }
    // Explicit moments scale with the mass ratio, so this must run before mass_ is overwritten.
    // Going from mass 2 to 6 turns moments of (1, 1, 1) into (3, 3, 3).
    if (explicitInertia_) inertiaMoments_ *= mass / mass_;
    mass_ = mass;
    // Automatic moments are the per-unit-mass inertia times the mass. Before body data exists, 1/6
    // stands in, which is a solid cube of side 1: mass 3 gives 0.5 on each axis.
    if (!explicitInertia_) inertiaMoments_ = (data_ ? data_->unitInertia : glm::vec3(1.0f / 6.0f)) * mass;
    if (btRigidBody* rb = Live(data_); rb && !isKinematic_) {
        rb->setMassProps(mass_, ToBt(inertiaMoments_));
        rb->updateInertiaTensor();
    }
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    if (btRigidBody* rb = Live(data_)) {
        rb->setGravity(use && !isKinematic_ ? ToBt(Physics::gravity()) : btVector3(0, 0, 0));
        // A sleeping body is not integrated, so without waking it would keep hanging in the air
        // after gravity is switched on.
        rb->activate(true);
    }
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    if (data_ && data_->registered) {
        if (auto* w = PhysicsWorld::Current()) w->InvalidateBody(*this);
    }
}

glm::vec3 Rigidbody::velocity() const {
    btRigidBody* rb = Live(data_);
    return rb ? ToGlm(rb->getLinearVelocity()) : glm::vec3(0.0f);
}

void Rigidbody::SetVelocity(glm::vec3 v) {
    if (btRigidBody* rb = Live(data_)) {
        // Multiplying by the linear factor keeps frozen axes at zero.
        rb->setLinearVelocity(ToBt(v) * rb->getLinearFactor());
        // Setting zero velocity leaves a sleeping body asleep, so code may do it every step
        // without keeping the body awake.
        if (v != glm::vec3(0.0f)) rb->activate(true);
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    btRigidBody* rb = Live(data_);
    return rb ? ToGlm(rb->getAngularVelocity()) : glm::vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(glm::vec3 w) {
    if (btRigidBody* rb = Live(data_)) {
        rb->setAngularVelocity(ToBt(w) * rb->getAngularFactor());
        if (w != glm::vec3(0.0f)) rb->activate(true);
    }
}

glm::vec3 Rigidbody::GetPointVelocity(glm::vec3 worldPoint) const {
    btRigidBody* rb = Live(data_);
    if (!rb) return glm::vec3(0.0f);
    // Bullet wants the offset from the centre of mass in world axes here, and returns linear
    // velocity plus angular velocity cross offset.
    return ToGlm(rb->getVelocityInLocalPoint(ToBt(worldPoint) - rb->getCenterOfMassPosition()));
}

float Rigidbody::EffectiveMassAt(glm::vec3 worldPoint, glm::vec3 direction) const {
    btRigidBody* rb = Live(data_);
    if (!rb || isKinematic_ || rb->getInvMass() <= 0) return 0.0f;
    const btVector3 r = ToBt(worldPoint) - rb->getCenterOfMassPosition();
    const btVector3 d = ToBt(direction);
    const btVector3 rd = r.cross(d);
    // The inverse effective mass is 1/m plus the angular give at the point. Through the centre of
    // mass rd is zero, so mass 2 gives 2; if the angular term is 0.5, the result is 1 / (0.5 +
    // 0.5) = 1. The direction must be unit length, because only the angular term scales with its
    // square.
    const btScalar inverse = rb->getInvMass() + rd.dot(rb->getInvInertiaTensorWorld() * rd);
    return inverse > 0 ? float(1.0 / inverse) : 0.0f;
}

glm::mat3 Rigidbody::inverseInertiaTensorWorld() const {
    btRigidBody* rb = Live(data_);
    if (!rb || isKinematic_) return glm::mat3(0.0f);
    const btMatrix3x3& m = rb->getInvInertiaTensorWorld();
    glm::mat3 out;
    for (int c = 0; c < 3; ++c) {
        // glm indexes by column first and Bullet by row first, hence the swapped indices.
        for (int r = 0; r < 3; ++r) out[c][r] = float(m[r][c]);
    }
    return out;
}

void Rigidbody::SetCenterOfMass(glm::vec3 local) {
    explicitCenter_ = true;
    centerOfMass_ = local;
    if (auto* w = PhysicsWorld::Current()) w->InvalidateBody(*this);
}

void Rigidbody::ResetCenterOfMass() {
    explicitCenter_ = false;
    if (data_) centerOfMass_ = data_->automaticCenter;
    if (auto* w = PhysicsWorld::Current()) w->InvalidateBody(*this);
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
    // While the shape is dirty the Bullet body still holds the old centre, so the stored local
    // centre is transformed instead.
    if (btRigidBody* rb = Live(data_); rb && !data_->shapeDirty) return ToGlm(rb->getCenterOfMassPosition());
    return transform().TransformPoint(centerOfMass_);
}

glm::vec3 Rigidbody::inertiaTensor() const { return inertiaMoments_; }

void Rigidbody::SetInertiaTensor(glm::vec3 moments) {
    // As with the mass, this form of the test refuses NaN as well as zero and negative moments.
    if (!(moments.x > 0.0f && moments.y > 0.0f && moments.z > 0.0f)) {
        Debug::LogWarning("physics: inertia tensor must be positive on '" + gameObject().name + "'");
        return;
    }
    explicitInertia_ = true;
    inertiaMoments_ = moments;
    if (btRigidBody* rb = Live(data_); rb && !isKinematic_) {
        rb->setMassProps(mass_, ToBt(moments));
        rb->updateInertiaTensor();
    }
}

void Rigidbody::ResetInertiaTensor() {
    explicitInertia_ = false;
    if (data_) inertiaMoments_ = data_->unitInertia * mass_;
    if (auto* w = PhysicsWorld::Current()) w->InvalidateBody(*this);
}

void Rigidbody::SetInertiaTensorRotation(glm::quat rotation) {
    inertiaRotation_ = glm::normalize(rotation);
    if (auto* w = PhysicsWorld::Current()) w->InvalidateBody(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    if (btRigidBody* rb = Live(data_)) {
        using RC = RigidbodyConstraints;
        const btVector3 lf(HasFlag(c, RC::FreezePositionX) ? 0 : 1, HasFlag(c, RC::FreezePositionY) ? 0 : 1,
                           HasFlag(c, RC::FreezePositionZ) ? 0 : 1);
        const btVector3 af(HasFlag(c, RC::FreezeRotationX) ? 0 : 1, HasFlag(c, RC::FreezeRotationY) ? 0 : 1,
                           HasFlag(c, RC::FreezeRotationZ) ? 0 : 1);
        rb->setLinearFactor(lf);
        rb->setAngularFactor(af);
        // The factors only limit later changes, so motion already present on a newly frozen axis
        // has to be removed here.
        rb->setLinearVelocity(rb->getLinearVelocity() * lf);
        rb->setAngularVelocity(rb->getAngularVelocity() * af);
    }
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
    ccdMode_ = mode;
    if (auto* w = PhysicsWorld::Current()) w->InvalidateBody(*this);
}

void Rigidbody::SetSleepThreshold(float threshold) {
    sleepThreshold_ = std::max(threshold, 0.0f);
    if (btRigidBody* rb = Live(data_)) {
        // The threshold is kinetic energy per unit mass, v²/2, while Bullet wants a speed: 0.005
        // becomes 0.1. The same number serves as the linear and the angular limit.
        const float v = std::sqrt(2.0f * sleepThreshold_);
        rb->setSleepingThresholds(v, v);
    }
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
    // Only the body data is needed, so a force can be queued before the Bullet body exists.
    if (!data_ || isKinematic_) return;
    switch (mode) {
        case ForceMode::Force: data_->force += force; break;
        case ForceMode::Acceleration: data_->force += force * mass_; break;
        // Impulses are divided by the mass at the time of the call: 10 on mass 2 queues a change
        // of 5, and a later SetMass does not alter it.
        case ForceMode::Impulse: data_->deltaV += force / mass_; break;
        case ForceMode::VelocityChange: data_->deltaV += force; break;
    }
}

void Rigidbody::AddRelativeForce(glm::vec3 localForce, ForceMode mode) {
    AddForce(transform().rotation() * localForce, mode);
}

void Rigidbody::AddTorque(glm::vec3 torque, ForceMode mode) {
    btRigidBody* rb = Live(data_);
    if (!rb || isKinematic_) return;
    // Acceleration and velocity change act in the inertia frame so that they are mass-free.
    const btMatrix3x3& invI = rb->getInvInertiaTensorWorld();
    switch (mode) {
        case ForceMode::Force: data_->torque += torque; break;
        case ForceMode::Acceleration: {
            btMatrix3x3 inertia = invI.inverse();
            // A body with no rotational response has a zero inverse tensor, which cannot be
            // inverted. The torque is dropped so that NaN or infinity does not enter the
            // accumulator.
            if (!std::isfinite(inertia[0][0])) break;
            data_->torque += ToGlm(inertia * ToBt(torque));
            break;
        }
        case ForceMode::Impulse: data_->deltaW += ToGlm(invI * ToBt(torque)); break;
        case ForceMode::VelocityChange: data_->deltaW += torque; break;
    }
}

void Rigidbody::AddRelativeTorque(glm::vec3 localTorque, ForceMode mode) {
    AddTorque(transform().rotation() * localTorque, mode);
}

void Rigidbody::AddForceAtPosition(glm::vec3 force, glm::vec3 worldPosition, ForceMode mode) {
    btRigidBody* rb = Live(data_);
    if (!rb || isKinematic_) return;
    // The point form is the mass-dependent form: acceleration and velocity change are scaled to
    // force and impulse first, so the torque arm sees a real force.
    glm::vec3 f = force;
    ForceMode m = mode;
    if (mode == ForceMode::Acceleration) {
        f *= mass_;
        m = ForceMode::Force;
    } else if (mode == ForceMode::VelocityChange) {
        f *= mass_;
        m = ForceMode::Impulse;
    }
    // The arm starts at the centre of mass, not the transform origin. With mass 2, an acceleration
    // of (0, 3, 0) at half a unit along +X becomes force (0, 6, 0) and torque (0, 0, 3).
    const glm::vec3 arm = worldPosition - worldCenterOfMass();
    AddForce(f, m);
    AddTorque(glm::cross(arm, f), m);
}

void Rigidbody::Sleep() {
    if (btRigidBody* rb = Live(data_)) {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        if (!isKinematic_) rb->forceActivationState(ISLAND_SLEEPING);
        // Queued input is cleared too, or the next step would set the body moving again.
        data_->force = data_->torque = data_->deltaV = data_->deltaW = glm::vec3(0.0f);
    }
}

void Rigidbody::WakeUp() {
    if (btRigidBody* rb = Live(data_)) {
        // Forcing the state leaves sleep unconditionally; the activate call that follows also
        // resets Bullet's idle timer, so the body does not doze off again at once.
        if (rb->getActivationState() == ISLAND_SLEEPING) rb->forceActivationState(ACTIVE_TAG);
        rb->activate(true);
    }
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* rb = Live(data_);
    return rb && !isKinematic_ && rb->getActivationState() == ISLAND_SLEEPING;
}

glm::vec3 Rigidbody::position() const { return transform().position(); }
glm::quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::Teleport(glm::vec3 position, glm::quat rotation) {
    transform().SetPositionAndRotation(position, rotation);
    if (data_ && data_->registered) {
        // Pushing the new pose in now lets queries see it before the next step. The sync covers
        // the whole world, not just this body, so many teleports in a row repeat that work.
        if (auto* w = PhysicsWorld::Current()) w->SyncTransforms();
    }
}

void Rigidbody::SetPosition(glm::vec3 position) { Teleport(position, transform().rotation()); }
void Rigidbody::SetRotation(glm::quat rotation) { Teleport(transform().position(), rotation); }

void Rigidbody::MovePosition(glm::vec3 position) {
    if (!data_) return;
    if (!isKinematic_) {
        Teleport(position, transform().rotation());
        return;
    }
    // The target is a full pose, so the first of MovePosition and MoveRotation fills the other
    // half from the current transform. With a target already pending that half is kept, and the
    // two calls combine in either order.
    if (!data_->hasKinematicTarget) data_->kinematicRotation = transform().rotation();
    data_->hasKinematicTarget = true;
    data_->kinematicPosition = position;
}

void Rigidbody::MoveRotation(glm::quat rotation) {
    if (!data_) return;
    if (!isKinematic_) {
        Teleport(transform().position(), rotation);
        return;
    }
    if (!data_->hasKinematicTarget) data_->kinematicPosition = transform().position();
    data_->hasKinematicTarget = true;
    data_->kinematicRotation = glm::normalize(rotation);
}

}  // namespace physics
