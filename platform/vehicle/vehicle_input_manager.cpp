#include "platform/vehicle/vehicle_input_manager.h"

#include <algorithm>

#include "platform/vehicle/vehicle_controller.h"

namespace vehicle_pkg {

void VehicleInputManager::SetVehicle(VehicleController* controller) { vehicle_ = controller; }

void VehicleInputManager::SetVertical(float value) {
    VehicleController* vc = vehicle_.Get();
    if (!vc || !vc->input) return;
    vc->input->vertical = std::clamp(value, -1.0f, 1.0f);
}

void VehicleInputManager::ThrottleDown() { SetVertical(1.0f); }
void VehicleInputManager::ThrottleUp() { SetVertical(0.0f); }
void VehicleInputManager::BrakeDown() { SetVertical(-1.0f); }
void VehicleInputManager::BrakeUp() { SetVertical(0.0f); }

}  // namespace vehicle_pkg
