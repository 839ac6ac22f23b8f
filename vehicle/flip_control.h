#pragma once
// Air control: once the car has been off the ground for a moment, throttle pitches its nose up
// and brake pitches it down, so the player can land a jump or save a tumble. The vehicle
// controller owns it and updates it after the tank each physics step. The turn is an angular
// acceleration, the same for a light car and a heavy one, and is scaled so that it turns the
// car just as fast per real second in slow motion.

#include "platform/vehicle/vehicle_controller.h"

namespace physics {
class Rigidbody;
}

class FlipControl final : public vehicle_pkg::IVehicleFlipModule {
public:
    // Below this time scale the turn is worked out as at this scale: the stopped game takes no
    // physics steps, and dividing by a vanishing scale would give an unbounded turn.
    static constexpr float kMinTimeScale = 0.01f;

    float TimeLeftBeforeFlip = 0.1f;  // s of flight before the turn starts
    float FlipForce = 250.0f;         // turn per unit of pedal; the flip grade and flaps set it
    bool EnableFlip = true;           // the intro's flip lessons switch it
    float timer = 0.0f;               // s of flight left before the turn starts
    vehicle_pkg::VehicleController* vc = nullptr;
    physics::Rigidbody* rb = nullptr;

    bool FlipDisabler() const { return flipDisabler_; }
    void SetFlipDisabler(bool disabled) { flipDisabler_ = disabled; }

    float flipForce() const override { return FlipForce; }
    void SetFlipForce(float force) override { FlipForce = force; }

    void Initialize(vehicle_pkg::VehicleController& controller) override;
    void Update() override;

private:
    bool flipDisabler_ = false;
};
