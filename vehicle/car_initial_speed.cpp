/*
 * Waits for the spawner's announcement, pauses, then either pushes the car's body once or starts a
 * coroutine that holds the throttle. A hold owns two things, the pedal claim and the fuel pause,
 * and holding_ tells whether they are taken. The coroutine's own end, a new hold and OnDisable all
 * give them back through EndHold.
 */
#include "vehicle/car_initial_speed.h"

#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/car_spawner.h"
#include "vehicle/car_upgrade.h"

void CarInitialSpeed::OnEnable() {
    if (!spawner_) spawner_ = gameObject().GetComponent<LevelScene::CarSpawner>();
    if (!input_) input_ = engine::Engine::Current()->FindObjectOfType<vehicle_pkg::VehicleInputManager>();
    // The flag keeps a repeated enable from adding the handler twice, which would launch each car
    // twice.
    if (auto* spawner = spawner_.Get(); spawner && !subscribed_) {
        spawner->VehicleInstantiatedEvent.Add(this, &CarInitialSpeed::OnVehicleInstantiated);
        subscribed_ = true;
    }
}

void CarInitialSpeed::OnDisable() {
    if (subscribed_) {
        if (auto* spawner = spawner_.Get())
            spawner->VehicleInstantiatedEvent.Remove(this, &CarInitialSpeed::OnVehicleInstantiated);
        subscribed_ = false;
    }
    // The routines stop with this component; never leave the pedal down or the tank off.
    EndHold();
}

void CarInitialSpeed::OnApplicationFocus(bool hasFocus) {
    if (hasFocus) skipFrame = true;
}

void CarInitialSpeed::OnApplicationPause(bool paused) {
    if (!paused) skipFrame = true;
}

void CarInitialSpeed::OnVehicleInstantiated(std::shared_ptr<ActiveVehicleProperties> car) {
    if (car) StartCoroutine(Launch(std::move(car)));
}

int CarInitialSpeed::LaunchLevel(const ActiveVehicleProperties& car) const {
    // Without save data the developer grade stands in for the level; with it, a car that carries
    // no upgrade component counts as level 0.
    if (!DataController::Instance()) return devInitialGrade;
    const CarUpgrade* upgrade = car.Upgrades.Get();
    return upgrade ? upgrade->CurrentCarLevel : 0;
}

engine::Routine CarInitialSpeed::Launch(std::shared_ptr<ActiveVehicleProperties> car) {
    co_await engine::WaitForSeconds{kLaunchDelay};
    // The car may have been destroyed during the pause, so its controller is read only after it.
    // The routine's shared pointer keeps the record itself alive meanwhile.
    vehicle_pkg::VehicleController* vc = car->ActiveVehicleController.Get();
    if (!vc) co_return;
    if (InitialSpeed == InitialSpeedType::AddForce) {
        if (physics::Rigidbody* body = vc->vehicleRigidbody()) {
            // The curve scales the push: where it gives 1.5 for the car's level, an initForce of
            // 10 along z becomes 15.
            const float grow = initForceFromCarLevel.Evaluate(static_cast<float>(LaunchLevel(*car)));
            body->AddForce(initForce * grow, physics::ForceMode::Acceleration);
        }
        co_return;
    }
    StartHold(car->ActiveVehicleController);
}

void CarInitialSpeed::HoldThorttle() {
    vehicle_pkg::VehicleInputManager* input = InputManager();
    if (input && input->vehicle()) StartHold(input->vehicle());
}

void CarInitialSpeed::StartHold(engine::Ref<vehicle_pkg::VehicleController> car) {
    // A hold already under way hands over to this one.
    if (hold_) StopCoroutine(hold_);
    // A stopped coroutine does not reach its own EndHold, so the old claim and fuel pause are
    // released here before the new hold takes its own.
    EndHold();
    hold_ = StartCoroutine(HoldThrottle(std::move(car)));
}

vehicle_pkg::VehicleInputManager* CarInitialSpeed::InputManager() {
    if (!input_) input_ = engine::Engine::Current()->FindObjectOfType<vehicle_pkg::VehicleInputManager>();
    return input_.Get();
}

engine::Routine CarInitialSpeed::HoldThrottle(engine::Ref<vehicle_pkg::VehicleController> car) {
    vehicle_pkg::VehicleController* vc = car.Get();
    if (!vc) co_return;
    tankPause_ = vehicle_pkg::FuelPause(*vc);
    if (vehicle_pkg::VehicleInputManager* input = InputManager())
        throttle_ = input->Claim(vehicle_pkg::PedalClaimKind::Assist);
    else
        engine::Debug::LogWarning("launch: the scene has no input manager; the throttle is not held");
    holding_ = true;
    counted_ = 0.0f;
    while (counted_ < TimeToHoldThrotle) {
        // The flag is used up by one pass, which still works the pedal but adds no time.
        if (skipFrame)
            skipFrame = false;
        else
            counted_ += engine::Time::unscaledDeltaTime();
        // Read again on each pass, as the car can be destroyed between frames; the hold then ends
        // early and still reaches EndHold.
        vc = car.Get();
        if (!vc) break;
        if (vc->GroundedWheelCount() > 0) {
            throttle_.ThrottleDown();
            co_await engine::NextFrame();
        } else {
            throttle_.ThrottleUp();
            // Two frames pass but the next loop pass adds one frame's time: at 0.02 s a frame, one
            // second in the air adds about 0.5 s.
            co_await engine::NextFrame();
            co_await engine::NextFrame();
        }
    }
    EndHold();
}

void CarInitialSpeed::EndHold() {
    // Makes a second call harmless, so OnDisable and StartHold can call this without knowing
    // whether a hold is running.
    if (!holding_) return;
    holding_ = false;
    throttle_.Release();
    tankPause_.Release();
}
