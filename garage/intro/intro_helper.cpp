/*
 * Sets up the intro run and hands over to the garage. Start chooses the intro car, mounts its
 * equipment and subscribes to the spawner, so it has to run before the car is spawned. The spawn
 * event pauses the fuel and, after a short delay, applies the grades and the flip force.
 * OnIntroFinished undoes the equipment, saves and opens the garage after a delay.
 */
#include "garage/intro/intro_helper.h"

#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_controller.h"
#include "vehicle/car_spawner.h"
#include "vehicle/car_upgrade.h"
#include "vehicle/game_manager.h"

namespace {

const IntroSettingsSObj& Defaults() {
    static const IntroSettingsSObj defaults;
    return defaults;
}

// Names the intro car itself, so it works whichever vehicle is active. A missing record is logged
// and the remaining kinds still go through.
void SetEquipped(DataController& data, const IntroSettingsSObj& settings, bool equipped) {
    for (EquipmentEnum kind : settings.EquipmentList) {
        if (EquipmentData* item = data.GetCarEquipmentData(kind, settings.IntroCar)) {
            item->Equipped = equipped;
        } else {
            engine::Debug::LogWarning("intro: " + std::string(ToString(settings.IntroCar)) + " has no " +
                                      std::string(ToString(kind)) + " to " + (equipped ? "put on" : "take off"));
        }
    }
}

}  // namespace

// Tries the component's own settings, then the loaded assets, then the built-in defaults, so
// callers get a usable reference without a check.
const IntroSettingsSObj& IntroHelper::Settings() const {
    if (IntroSettings) return *IntroSettings;
    if (engine::Engine* engine = engine::Engine::Current()) {
        if (const auto* loaded = engine->assets().Find<IntroSettingsSObj>()) return *loaded;
    }
    return Defaults();
}

void IntroHelper::Start() {
    if (!Manager) Manager = GameManager::Instance();
    if (GameManager* manager = Manager.Get(); manager && manager->Spawner) {
        LevelScene::CarSpawner* spawner = manager->Spawner.Get();
        spawner->VehicleInstantiatedEvent.Add(this, &IntroHelper::OnVehicleInstantiated);
        // Remembered so that OnDestroy unsubscribes from this same spawner, whatever the manager
        // holds by then.
        subscribedSpawner_ = spawner;
    } else {
        engine::Debug::LogWarning("intro: no run manager with a car spawner; the intro car keeps its own grades");
    }
    const IntroSettingsSObj& settings = Settings();
    DataController* data = DataController::Instance();
    if (!data) {
        engine::Debug::LogWarning("intro: no data controller; the intro car cannot be chosen");
        return;
    }
    data->SetActiveVehicle(settings.IntroCar);
    SetEquipped(*data, settings, true);
}

void IntroHelper::OnDestroy() {
    if (auto* spawner = static_cast<LevelScene::CarSpawner*>(subscribedSpawner_.Get())) {
        spawner->VehicleInstantiatedEvent.Remove(this, &IntroHelper::OnVehicleInstantiated);
    }
    subscribedSpawner_ = nullptr;
}

void IntroHelper::OnVehicleInstantiated(std::shared_ptr<ActiveVehicleProperties> car) {
    vehicle_pkg::VehicleController* controller = car ? car->ActiveVehicleController.Get() : nullptr;
    if (!controller) return;
    // The intro is about learning to drive, not about the tank.
    tankPause_ = vehicle_pkg::FuelPause(*controller);
    // The coroutine takes the shared pointer by value, which keeps the properties alive during its
    // wait.
    StartCoroutine(ApplyGrades(std::move(car)));
}

engine::Routine IntroHelper::ApplyGrades(std::shared_ptr<ActiveVehicleProperties> car) {
    co_await engine::WaitForSeconds{kGradeDelay};
    // Fetched again after the wait: the shared pointer keeps the properties, not the controller,
    // which may be gone by now.
    vehicle_pkg::VehicleController* controller = car->ActiveVehicleController.Get();
    if (!controller) co_return;
    const IntroSettingsSObj& settings = Settings();
    if (CarUpgrade* upgrade = car->Upgrades.Get()) {
        upgrade->ApplyComponentsGrade(settings.ComponentsLevel);
    } else {
        engine::Debug::LogWarning("intro: the car has no upgrades; its grades stay as they are");
    }
    // After the grades, which set a flip force of their own.
    if (controller->flipControl) controller->flipControl->SetFlipForce(settings.FlipForce);
}

void IntroHelper::OnIntroFinished() {
    if (finished_) return;
    DataController* data = DataController::Instance();
    if (!data) {
        engine::Debug::LogError("intro: no data controller; the intro cannot be finished");
        return;
    }
    // Set after the data check, so a call that failed for want of a data controller can be
    // repeated, while a second call after success does nothing.
    finished_ = true;
    const IntroSettingsSObj& settings = Settings();
    data->SetIntroFinishedProp(true);
    data->SetActiveTrack(1);
    SetEquipped(*data, settings, false);
    data->SetActiveVehicle(CarsEnum::Tractor);
    // Leaving the intro scene writes nothing, and the garage may be closed before it saves:
    // a finished intro is written now, or the player would be sent through it again.
    if (!data->SaveGameData()) engine::Debug::LogError("intro: the finished intro could not be saved");
    // Runs even if the save failed, so the player still reaches the garage.
    StartCoroutine(LoadGarageAfterDelay(settings.DelayAfterFinish));
}

engine::Routine IntroHelper::LoadGarageAfterDelay(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // Looked up after the wait, so it is the controller present at the moment of loading.
    SceneController* scenes = SceneController::Instance();
    if (!scenes) {
        engine::Debug::LogError("intro: no scene controller; cannot open the garage");
        co_return;
    }
    scenes->FadeAndLoadScene(SceneNamesEnum::Garage);
}
