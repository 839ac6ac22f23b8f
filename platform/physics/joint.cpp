/*
 * Stores joint settings and registers joints with the current world. A changed setting just marks
 * the joint dirty; the world's Flush later builds the constraint from it.
 */
#include "platform/physics/joint.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/physics/bullet_data.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace physics {

using namespace detail;

Joint::Joint() = default;
Joint::~Joint() {
    if (data_ && data_->registered) {
        if (auto* w = PhysicsWorld::Current()) w->RemoveJoint(*this);
    }
}

void Joint::OnEnable() {
    // A broken joint stays out of the world even when its object is enabled again.
    if (broken_) return;
    if (auto* w = PhysicsWorld::Current()) w->AddJoint(*this);
}

void Joint::OnDisable() {
    if (auto* w = PhysicsWorld::Current()) w->RemoveJoint(*this);
}

void Joint::Invalidate() {
    if (data_) data_->dirty = true;
}

void Joint::SetConnectedBody(Rigidbody* body) {
    connectedBody_ = body;
    Invalidate();
}

void Joint::SetAnchor(glm::vec3 local) {
    anchor_ = local;
    Invalidate();
}

void Joint::SetConnectedAnchor(glm::vec3 local) {
    connectedAnchor_ = local;
    // An anchor given by hand has to survive the next build, so automatic placement is switched
    // off.
    autoConfigureConnectedAnchor = false;
    Invalidate();
}

float HingeJoint::angle() const {
    auto* h = data_ && data_->constraint ? dynamic_cast<btHingeConstraint*>(data_->constraint.get()) : nullptr;
    // Radians with the sign flipped: a Bullet angle of 0.5 reads as about -28.6 degrees.
    return h ? -glm::degrees(float(h->getHingeAngle())) : 0.0f;
}

}  // namespace physics
