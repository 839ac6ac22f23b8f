#pragma once
// Drives the run's car from the keyboard: the throttle and brake keys work the same pedals as
// the on-screen ones, through the scene's vehicle input manager. Lives in "MainScene" for the
// whole game and finds the input manager of whichever run is on.

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace vehicle_pkg {
class VehicleInputManager;
}

namespace window {

class KeyboardDriver : public engine::Component {
public:
    void Update() override;

private:
    engine::Ref<vehicle_pkg::VehicleInputManager> input_;
    bool pedalHeld_ = false;  // this driver pressed a pedal, so it releases it too
};

}  // namespace window
