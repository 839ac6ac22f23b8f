#include "platform/window/keyboard_driver.h"

#include "platform/engine/engine.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "platform/window/drive_keys.h"

namespace window {

void KeyboardDriver::Update() {
    const ui::UISystem* interface = ui::UISystem::Current();
    if (!interface) return;
    if (!input_) input_ = engine::Engine::Current()->FindObjectOfType<vehicle_pkg::VehicleInputManager>();
    vehicle_pkg::VehicleInputManager* input = input_.Get();
    if (!input) return;
    const DriveKeys keys = ReadDriveKeys(*interface);
    if (keys.throttle != keys.brake) {
        if (keys.throttle) {
            input->ThrottleDown();
        } else {
            input->BrakeDown();
        }
        pedalHeld_ = true;
    } else if (pedalHeld_) {
        // Both or neither: let go, but only of what the keyboard pressed, so the on-screen
        // pedals keep working.
        input->ThrottleUp();
        input->BrakeUp();
        pedalHeld_ = false;
    }
}

}  // namespace window
