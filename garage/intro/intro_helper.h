#pragma once
// Sets up and ends the intro run. When the intro scene starts it makes the intro car the active
// car with its intro equipment on, so the spawner brings that car; once the car is on the road it
// turns the car's fuel use off and gives it the intro's component grades and flip force.
//
// OnIntroFinished ends the intro once: the save marks the intro finished, track 1 becomes the
// active track, the intro equipment comes off, the first car becomes active, and after
// DelayAfterFinish seconds of game time the garage fades in. The save is written at once: leaving
// the intro scene does not write it. Without a data controller nothing can be marked, and nothing happens.

#include <memory>

#include "garage/intro/intro_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/vehicle/vehicle_controller.h"

class GameManager;
struct ActiveVehicleProperties;

class IntroHelper : public engine::Component {
public:
    // s of game time between the car's arrival and its intro grades (its own upgrades settle first).
    static constexpr float kGradeDelay = 0.1f;

    // Null: the settings loaded at start-up, else the built-in defaults.
    const IntroSettingsSObj* IntroSettings = nullptr;
    // The scene's run manager; null: GameManager::Instance() when the scene starts.
    engine::Ref<GameManager> Manager;

    void Start() override;
    void OnDestroy() override;

    void OnIntroFinished();
    // OnIntroFinished has ended the intro in this scene.
    bool finished() const { return finished_; }

    // The settings in use: IntroSettings, else the loaded asset, else the defaults.
    const IntroSettingsSObj& Settings() const;

private:
    void OnVehicleInstantiated(std::shared_ptr<ActiveVehicleProperties> car);
    engine::Routine ApplyGrades(std::shared_ptr<ActiveVehicleProperties> car);
    engine::Routine LoadGarageAfterDelay(float seconds);

    engine::Ref<engine::Component> subscribedSpawner_;
    vehicle_pkg::FuelPause tankPause_;  // the intro car's tank, for as long as the intro lasts
    bool finished_ = false;
};
