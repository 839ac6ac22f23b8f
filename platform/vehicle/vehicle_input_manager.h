#pragma once
// The scene's driver input: acts on one car at a time, the one handed over when a car is
// spawned. Buttons on the heads-up display and the launch call the pedal operations.

#include "platform/engine/component.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/engine/object.h"

namespace vehicle_pkg {

class VehicleController;

class VehicleInputManager final : public engine::Component {
public:
    // The car the pedals act on; null detaches.
    void SetVehicle(VehicleController* controller);
    VehicleController* vehicle() const { return vehicle_.Get(); }

    void ThrottleDown();  // full throttle
    void ThrottleUp();    // throttle released
    void BrakeDown();     // full brake (reverse once stopped)
    void BrakeUp();
    void SetVertical(float value);  // clamped to −1..1

private:
    engine::Ref<VehicleController> vehicle_;
};

}  // namespace vehicle_pkg
