/*
 * Hands the configured offset to a parent rigid body at start, and again on any physics step that
 * finds the offset changed.
 */
#include "platform/vehicle/center_of_mass.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/rigid_body.h"

namespace vehicle_pkg {

void CenterOfMass::Start() { Apply(); }

void CenterOfMass::FixedUpdate() {
    if (!applied_ || centerOfMassOffset != appliedOffset_) Apply();
}

void CenterOfMass::Apply() {
    auto* rb = gameObject().GetComponentInParent<physics::Rigidbody>();
    if (!rb) {
        if (!applied_)
            engine::Debug::LogWarning("vehicle: centre of mass on '" + gameObject().name + "' has no rigid body");
        // Recorded even without a body, so the warning comes once; the search repeats only after
        // the offset changes.
        applied_ = true;
        appliedOffset_ = centerOfMassOffset;
        return;
    }
    rb->SetCenterOfMass(centerOfMassOffset);
    applied_ = true;
    appliedOffset_ = centerOfMassOffset;
}

}  // namespace vehicle_pkg
