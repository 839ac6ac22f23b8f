#pragma once
// The launch at the start of a run, on the car spawner's object. Each time the spawner announces
// a car, after a short pause of game time, the car is either pushed once (an acceleration for one
// physics step, grown with the car's level by a curve) or driven off with the throttle held
// through the scene's input manager for `TimeToHoldThrotle` seconds of real time.
//
// While the throttle is held the tank does not drain. The pedal is pressed only while a wheel
// is on the ground and let go while the car flies; a frame in the air counts only half its wait,
// so a launch with a jump lasts longer than the hold time. The first frame after the game
// regains focus or resumes is not counted, as its time includes the time away.
//
// The held throttle is an assist claim: the player's own foot on a pedal takes over from it for
// good, and the player's pedal stays down when the launch ends. The tank stays paused for the
// whole hold either way.

#include <memory>

#include <glm/vec3.hpp>

#include "platform/engine/animation_curve.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "vehicle/active_vehicle_properties.h"

namespace LevelScene {
class CarSpawner;
}
class CarInitialSpeed : public engine::Component {
public:
    enum class InitialSpeedType { AddForce = 0, Throtle = 1 };
    // Game seconds between the spawn and the launch.
    static constexpr float kLaunchDelay = 0.2f;

    InitialSpeedType InitialSpeed = InitialSpeedType::AddForce;
    glm::vec3 initForce{0.0f};  // m/s² for one physics step, before the level curve
    engine::AnimationCurve initForceFromCarLevel = engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
    float TimeToHoldThrotle = 2.0f;  // real seconds
    // The developer settings' initial grade: the level used when there is no save data.
    int devInitialGrade = 0;
    // The next counted frame is skipped (set on regaining focus or resuming).
    bool skipFrame = false;

    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;

    // Holds the throttle on the input manager's present car now.
    void HoldThorttle();

    // The car level the push uses for this car.
    int LaunchLevel(const ActiveVehicleProperties& car) const;
    bool holdingThrottle() const { return holding_; }
    // Real seconds counted by the latest throttle hold.
    float countedTime() const { return counted_; }

private:
    void OnVehicleInstantiated(std::shared_ptr<ActiveVehicleProperties> car);
    engine::Routine Launch(std::shared_ptr<ActiveVehicleProperties> car);
    void StartHold(engine::Ref<vehicle_pkg::VehicleController> car);
    engine::Routine HoldThrottle(engine::Ref<vehicle_pkg::VehicleController> car);
    vehicle_pkg::VehicleInputManager* InputManager();
    // Lets go of the pedal and turns the tank back on; the end of a hold, or its interruption.
    void EndHold();

    engine::Ref<LevelScene::CarSpawner> spawner_;
    engine::Ref<vehicle_pkg::VehicleInputManager> input_;
    engine::Coroutine hold_;
    vehicle_pkg::PedalClaim throttle_;
    vehicle_pkg::FuelPause tankPause_;
    bool subscribed_ = false;
    bool holding_ = false;
    float counted_ = 0.0f;
};
