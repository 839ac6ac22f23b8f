#include "vehicle/ground_type.h"

#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/wheel_controller.h"

void GroundTypeDetector::Start() {
    if (!wheelController)
        wheelController = gameObject().GetComponent<vehicle_pkg::WheelController>();
}

void GroundTypeDetector::FixedUpdate() {
    vehicle_pkg::WheelController* wheel = wheelController.Get();
    if (!wheel || !wheel->isGrounded())
        return;
    physics::Collider* collider = wheel->hitCollider();
    if (!collider)
        return;
    const GroundType* ground = collider->gameObject().GetComponent<GroundType>();
    if (!ground)
        return;
    if (wheel->activeFrictionPreset().name != ground->groundType)
        wheel->SetActiveFrictionPreset(ground->groundType);
}
