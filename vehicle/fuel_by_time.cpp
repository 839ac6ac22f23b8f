/*
 * Drains the tank by pedal and ground contact, then stops the engine or ends the run once it is
 * dry. The first pedal touch starts the use, and pauses or a run ended here suspend it.
 */
#include "vehicle/fuel_by_time.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/time.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/game_manager.h"

namespace {
// Consumption is divided by the efficiency, which comes from editor bounds; keep it finite.
constexpr float kMinEfficiency = 1e-3f;
}  // namespace

void FuelByTime::Initialize(vehicle_pkg::VehicleController& controller) {
    vc = &controller;
    amount = 0.0f;
    controller.StopEngine();
}

// The tank is filled before the start, because an empty one refuses it. Pauses stay counted.
void FuelByTime::Reset() {
    amount = std::max(0.0f, capacity);
    if (vc && !vc->engine.running()) vc->StartEngine();
}

void FuelByTime::SetLevel(float share) {
    // A share that is not finite, such as NaN, empties the tank.
    const float s = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
    amount = s * std::max(0.0f, capacity);
}

void FuelByTime::Resume() {
    if (pauses_ > 0) --pauses_;
}

float FuelByTime::FuelPercentage() const {
    if (!(capacity > 0.0f)) return 0.0f;
    return std::clamp(amount / capacity, 0.0f, 1.0f);
}

void FuelByTime::Update() {
    if (!vc || !vc->input) return;
    GameManager* run = GameManager::Instance();
    if (!run || !run->GameRunning) return;
    if (endedRun_) {
        // The run was revived after this tank ended it: the tank counts again.
        endedRun_ = false;
    }

    const float vertical = vc->input->vertical;
    if (!accelPressed) {
        if (vertical == 0.0f) return;
        accelPressed = true;
    }
    if (!UseFuel()) return;

    // On the ground a pressed pedal costs at least 1 per second: with Multiplier 2, a pedal at 0.3
    // gives 0.6, raised to 1, and full pedal gives 2.
    multiplier = std::max(1.0f, Multiplier * std::fabs(vertical));
    if (run->WheelsGroundedCount() == 0) multiplier = IdleMultiplier;
    const float rate = vertical == 0.0f ? IdleMultiplier : multiplier;
    const float dt = engine::Time::deltaTime();
    amount = std::max(0.0f, amount - dt * rate / std::max(efficiency, kMinEfficiency));
    // The exact comparison works because the clamp above yields exactly 0.
    if (amount != 0.0f) return;

    physics::Rigidbody* body = vc->vehicleRigidbody();
    const float speedZ = body ? body->velocity().z : 0.0f;
    // Rolling back gives a negative speed and so counts as stopped, as does a missing body.
    if (speedZ <= kStoppedSpeed) {
        endedRun_ = true;
        run->GameOver(GameOverCasesEnum::OutOfFuel);
        return;
    }
    if (vc->engine.running()) vc->StopEngine();
}
