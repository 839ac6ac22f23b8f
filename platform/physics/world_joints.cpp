/*
 * Builds Bullet constraints from joint components, drives the springs that Bullet does not handle,
 * and retires joints that break. AddJoint only registers a joint and marks it dirty; BuildJoint
 * later makes the constraint and records the two bodies in JointData, which the per-step methods
 * rely on. ApplySoftJoints runs before a step and may flag a spring as broken; CheckBrokenJoints
 * picks up that flag along with the constraints Bullet has disabled. DestroyConstraint is the
 * common way out for rebuilding, breaking, removal and the loss of a body, and leaves the joint
 * dirty with no body pointers.
 */
#include "platform/physics/physics_world.h"

// Joints: fixed, hinge and character joints as Bullet constraints, spring joints and hinge
// springs as forces before each step, projection after it, and breaking.

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/physics/joint.h"
#include "platform/physics/world_impl.h"

namespace physics {

using engine::Debug;

using namespace detail;

namespace {

// World position of the joint's far end. connectedAnchor is local to the other body's object, or
// already a world position when there is no other body.
glm::vec3 ConnectedPoint(const Joint& j, const JointData& d) {
    return d.otherBody ? d.otherBody->transform().TransformPoint(j.connectedAnchor()) : j.connectedAnchor();
}

}  // namespace

// The constraint leaves the world before it is freed, since Bullet keeps a raw pointer to it.
// Calling this on a joint that has no constraint just resets its state.
void WorldImpl::DestroyConstraint(Joint& j) {
    JointData& d = *j.data_;
    if (d.constraint) {
        world->removeConstraint(d.constraint.get());
        d.constraint.reset();
    }
    d.ownBody = d.otherBody = nullptr;
    d.dirty = true;
}

// Clears joints that hold the body on either side, so none keeps a pointer to it or a constraint
// on its Bullet body.
void WorldImpl::DropJointsOf(Rigidbody& b) {
    for (Joint* j : joints) {
        if (!j->data_) continue;
        if (j->data_->ownBody == &b || j->data_->otherBody == &b) DestroyConstraint(*j);
    }
}

void WorldImpl::BuildJoint(Joint& j) {
    JointData& d = *j.data_;
    DestroyConstraint(j);
    // Has to come after DestroyConstraint, which sets dirty. The early returns below therefore
    // leave the joint clean and without a constraint.
    d.dirty = false;
    Rigidbody* own = j.gameObject().GetComponent<Rigidbody>();
    if (!own || !own->data_ || !own->data_->registered) {
        Debug::LogWarning("physics: joint on '" + j.gameObject().name + "' has no rigid body");
        return;
    }
    Rigidbody* other = j.connectedBody();
    // A connected body that is not registered is treated as none, which ties the joint to the
    // fixed world.
    if (other && (!other->data_ || !other->data_->registered)) other = nullptr;
    if (other == own) {
        Debug::LogWarning("physics: joint on '" + j.gameObject().name + "' connected to its own body");
        return;
    }
    // The frames below are measured from comFrame and the Bullet bodies, so pending shape changes
    // have to go in first.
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
    // Makes three perpendicular unit axes, keeping axis exact and bending secondary to fit. A
    // hinge about (0,1,0) is parallel to the default secondary, so the fallback crosses it with
    // (1,0,0): third becomes (0,0,-1) and secondary (1,0,0).
    glm::vec3 third = glm::cross(axis, secondary);
    if (glm::length(third) < 1e-6f)
        third = glm::cross(axis, std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
    third = glm::normalize(third);
    secondary = glm::cross(third, axis);
    // btMatrix3x3 takes its values row by row, so axis, secondary and third end up as the columns
    // and the frame's x is the joint axis.
    btMatrix3x3 basisLocal(axis.x, secondary.x, third.x, axis.y, secondary.y, third.y, axis.z, secondary.z, third.z);

    const btTransform objectA = ToBt(ot.position(), ot.rotation());
    const btTransform comA = own->data_->comFrame;
    btTransform frameInObjA(basisLocal, ToBt(j.anchor()));
    // Bullet bodies are centred on their centre of mass, so the frame is moved from object space
    // into that one. With no rotation, an anchor at (0,1,0) and a centre at (0,0.5,0) give an
    // origin of (0,0.5,0).
    btTransform frameA = comA.inverse() * frameInObjA;
    const btTransform worldFrame = objectA * frameInObjA;
    btTransform frameB;
    // Puts B's frame exactly where A's frame is now, so the joint starts with no error, and stores
    // the matching anchor in the form ConnectedPoint expects: local to the other object, or world
    // space.
    if (j.autoConfigureConnectedAnchor) {
        frameB = b.getWorldTransform().inverse() * worldFrame;
        if (other) {
            const btTransform objectB = ToBt(other->transform().position(), other->transform().rotation());
            j.connectedAnchor_ = ToGlm((objectB.inverse() * worldFrame).getOrigin());
        } else {
            j.connectedAnchor_ = ToGlm(worldFrame.getOrigin());
        }
    } else {
        const btTransform objectB =
            other ? ToBt(other->transform().position(), other->transform().rotation()) : btTransform::getIdentity();
        // The position comes from the given anchor but the orientation from the current poses, so
        // the bodies' present relative rotation becomes the joint's zero.
        btTransform inObjB(objectB.getBasis().inverse() * objectA.getBasis() * basisLocal, ToBt(j.connectedAnchor()));
        frameB = (other ? other->data_->comFrame.inverse() : btTransform::getIdentity()) * inObjB;
    }

    std::unique_ptr<btTypedConstraint> c;
    if (dynamic_cast<FixedJoint*>(&j)) {
        c = std::make_unique<btFixedConstraint>(a, b, frameA, frameB);
    } else if (auto* h = dynamic_cast<HingeJoint*>(&j)) {
        // Bullet's hinge turns about the frame's z axis: rotate x (our axis) onto z.
        const btMatrix3x3 xToZ(0, 0, 1, 0, 1, 0, -1, 0, 0);
        // The third column of the transposed matrix is (-1,0,0), so the hinge's z lies along minus
        // the joint axis.
        btTransform fa(frameA.getBasis() * xToZ.transpose(), frameA.getOrigin());
        btTransform fb(frameB.getBasis() * xToZ.transpose(), frameB.getOrigin());
        auto hinge = std::make_unique<btHingeConstraint>(a, b, fa, fb);
        if (h->useLimits) hinge->setLimit(glm::radians(h->limits.min), glm::radians(h->limits.max));
        // Bullet caps a motor by impulse per step, hence the factor lastDt: a force of 100 at 0.02
        // s allows 2. The value is fixed when the joint is built.
        if (h->useMotor)
            hinge->enableAngularMotor(true, glm::radians(h->motor.targetVelocity), h->motor.force * lastDt);
        c = std::move(hinge);
    } else if (dynamic_cast<SpringJoint*>(&j)) {
        // A spring is a pair of forces each step (ApplySoftJoints), not a solver constraint.
        d.ownBody = own;
        // Both bodies are recorded even without a constraint: ApplySoftJoints skips joints with no
        // ownBody, and DropJointsOf finds joints by these pointers.
        d.otherBody = other;
        a.activate(true);
        return;
    } else if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
        auto ball = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, frameA, frameB, RO_XYZ);
        // Indices 0 to 2 are the linear axes, locked by equal limits; 3 is the twist about the
        // joint axis, and 4 and 5 are the two swings.
        for (int k = 0; k < 3; ++k) ball->setLimit(k, 0, 0);
        ball->setLimit(3, glm::radians(cj->lowTwistLimit), glm::radians(cj->highTwistLimit));
        ball->setLimit(4, -glm::radians(cj->swing1Limit), glm::radians(cj->swing1Limit));
        ball->setLimit(5, -glm::radians(cj->swing2Limit), glm::radians(cj->swing2Limit));
        c = std::move(ball);
    } else {
        Debug::LogWarning("physics: unknown joint kind on '" + j.gameObject().name + "'");
        return;
    }
    // Bullet has a single threshold per constraint, an impulse, so the smaller limit is used and
    // scaled by the step: 500 at 0.02 s gives 10. An infinite limit keeps Bullet's default, which
    // does not break.
    const float limit = std::min(j.breakForce, j.breakTorque);
    if (std::isfinite(limit)) c->setBreakingImpulseThreshold(std::max(limit, 0.0f) * lastDt);
    // The second argument turns collision between the linked bodies off, hence the negation.
    world->addConstraint(c.get(), !j.enableCollision);
    d.constraint = std::move(c);
    d.ownBody = own;
    d.otherBody = other;
    // Wakes the bodies, as a sleeping one would not respond to the new joint. The shared fixed
    // body is left alone.
    a.activate(true);
    if (other) b.activate(true);
}

void WorldImpl::CheckBrokenJoints(engine::Engine& engine) {
    // Collected first because jointBroken listeners run arbitrary code, and a RemoveJoint among
    // them would erase from the list being walked.
    std::vector<std::pair<Joint*, float>> broken;
    for (Joint* j : joints) {
        JointData& d = *j->data_;
        if (d.springBroke) {
            broken.emplace_back(j, d.springForce);
        } else if (d.constraint && !d.constraint->isEnabled()) {
            // Bullet stops a joint once one of its rows needs more than the limit: report at least that.
            const float impulse = std::max(float(std::abs(d.constraint->getAppliedImpulse())),
                                           float(d.constraint->getBreakingImpulseThreshold()));
            // Turns the impulse back into a force, undoing the scaling in BuildJoint: 10 over 0.02
            // s reports 500.
            broken.emplace_back(j, lastDt > 0.0f ? impulse / lastDt : 0.0f);
        }
    }
    for (auto [j, force] : broken) {
        const engine::Ref<Joint> alive(j);
        DestroyConstraint(*j);
        j->data_->springBroke = false;
        j->broken_ = true;
        j->jointBroken.Invoke(force);
        // A listener may already have destroyed the joint, so it is checked before being handed to
        // Destroy.
        if (alive) engine.Destroy(j);
    }
}

// Spring joints and hinge springs push their bodies before the step; a spring that would
// pull harder than its break force breaks instead.
void WorldImpl::ApplySoftJoints() {
    for (Joint* j : joints) {
        JointData& d = *j->data_;
        if (!d.ownBody || j->broken_) continue;
        if (d.kind == JointData::Kind::Spring) {
            const auto* s = static_cast<const SpringJoint*>(j);
            const glm::vec3 pa = d.ownBody->transform().TransformPoint(j->anchor());
            const glm::vec3 pb = ConnectedPoint(*j, d);
            const glm::vec3 delta = pb - pa;
            const float dist = glm::length(delta);
            if (dist < 1e-6f) continue;
            const glm::vec3 dir = delta / dist;
            // Between lo and hi the spring is slack and not even damped. With limits 1 and 2, a
            // distance of 2.5 gives a stretch of 0.5 and 0.4 gives -0.6, which pushes the ends
            // apart. A maximum below the minimum is raised to it.
            const float lo = std::max(s->minDistance, 0.0f), hi = std::max(s->maxDistance, lo);
            const float stretch = dist > hi ? dist - hi : (dist < lo ? dist - lo : 0.0f);
            if (stretch == 0.0f) continue;
            const glm::vec3 vb = d.otherBody ? d.otherBody->GetPointVelocity(pb) : glm::vec3(0.0f);
            // Despite the name, this is positive when the ends move apart, so damping then adds to
            // the pull: spring 100, stretch 0.5, damper 10 and 1 m/s give a force of 60.
            const float closing = glm::dot(vb - d.ownBody->GetPointVelocity(pa), dir);
            const float force = s->spring * stretch + s->damper * closing;
            if (std::abs(force) > j->breakForce) {
                // No force is applied in this step; the joint stays in place until
                // CheckBrokenJoints reads the flag and the force.
                d.springBroke = true;
                d.springForce = std::abs(force);
                continue;
            }
            d.ownBody->AddForceAtPosition(dir * force, pa);
            if (d.otherBody) d.otherBody->AddForceAtPosition(-dir * force, pb);
        } else if (d.kind == JointData::Kind::Hinge && static_cast<const HingeJoint*>(j)->useSpring && d.constraint) {
            const auto* h = static_cast<const HingeJoint*>(j);
            auto* hinge = static_cast<btHingeConstraint*>(d.constraint.get());
            const glm::vec3 axis = glm::normalize(d.ownBody->transform().rotation() *
                                                  (glm::length(h->axis) > 0 ? h->axis : glm::vec3(1, 0, 0)));
            const glm::vec3 wb = d.otherBody ? d.otherBody->angularVelocity() : glm::vec3(0.0f);
            const float rate = glm::degrees(glm::dot(d.ownBody->angularVelocity() - wb, axis));
            // Bullet measures the hinge angle about its own frame axis, which turns the
            // other way from ours.
            const float angle = -glm::degrees(float(hinge->getHingeAngle()));
            // Angle and rate are in degrees, so spring and damper are per degree. With spring 2,
            // damper 0.5, angle 30, target 10 and rate 4 the torque is -42, turning the body back
            // toward the target.
            const float torque = -(h->spring.spring * (angle - h->spring.targetPosition) + h->spring.damper * rate);
            d.ownBody->AddTorque(axis * torque);
            if (d.otherBody) d.otherBody->AddTorque(-axis * torque);
        }
    }
}

// Character joints with projection pull a limb that has drifted too far straight back.
void WorldImpl::ProjectJoints() {
    for (Joint* j : joints) {
        JointData& d = *j->data_;
        if (d.kind != JointData::Kind::Character) continue;
        const auto* cj = static_cast<const CharacterJoint*>(j);
        if (!cj->enableProjection || !d.constraint || !d.ownBody) continue;
        const glm::vec3 pa = d.ownBody->transform().TransformPoint(j->anchor());
        const glm::vec3 gap = ConnectedPoint(*j, d) - pa;
        if (glm::length(gap) <= std::max(cj->projectionDistance, 0.0f)) continue;
        engine::Transform& t = d.ownBody->transform();
        // Closes the whole gap, not just the part beyond projectionDistance, by moving only the
        // joint's own body; its rotation and velocities stay as they are.
        t.SetPosition(t.position() + gap);
        BodyData& bd = *d.ownBody->data_;
        // The Bullet pose, its interpolation copy, lastPosition and the broadphase box must all
        // follow the transform, or they would still describe the old place.
        bd.body->setWorldTransform(ObjectWorld(t) * bd.comFrame);
        bd.body->setInterpolationWorldTransform(bd.body->getWorldTransform());
        bd.lastPosition = t.position();
        world->updateSingleAabb(bd.body.get());
    }
}

void PhysicsWorld::AddJoint(Joint& joint) {
    // The kind is worked out once here, and the static_casts in ApplySoftJoints and ProjectJoints
    // depend on it. Fixed joints fall under Other. Adding a registered joint again does nothing,
    // so it is listed once.
    auto& d = joint.data_;
    if (!d) d = std::make_unique<JointData>();
    if (d->registered) return;
    d->registered = true;
    d->dirty = true;
    using Kind = JointData::Kind;
    d->kind = dynamic_cast<SpringJoint*>(&joint)      ? Kind::Spring
              : dynamic_cast<HingeJoint*>(&joint)     ? Kind::Hinge
              : dynamic_cast<CharacterJoint*>(&joint) ? Kind::Character
                                                      : Kind::Other;
    impl_->joints.push_back(&joint);
}

void PhysicsWorld::RemoveJoint(Joint& joint) {
    if (!joint.data_ || !joint.data_->registered) return;
    // Runs while the joint is still listed and leaves it dirty; data_ is kept, so a later AddJoint
    // can reuse it.
    impl_->DestroyConstraint(joint);
    joint.data_->registered = false;
    auto& list = impl_->joints;
    list.erase(std::remove(list.begin(), list.end(), &joint), list.end());
}

}  // namespace physics
