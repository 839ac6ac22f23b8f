/*
 * Keeps the state of one run and joins the scene, the spawner, the save and the event hub around
 * it. Scene loading pulls in the track, the spawner's event hands over the car, and each frame
 * turns the car's position into distance. GameOver credits the run and tells its listeners before
 * it clears GameRunning; ReviveCar sets that flag again, so a later GameOver can run once more.
 * Experience and the loot box are tracked across revives so that neither is counted twice.
 */
#include "vehicle/game_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/data/track_props.h"
#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_controller.h"
#include "vehicle/car_spawner.h"
#include "core/save/balance.h"

using engine::Debug;

namespace {

// Held in the engine's own state, so the registered manager belongs to the current engine and is
// not a process-wide global.
struct ManagerSlot {
    engine::ObjectLookup<GameManager> instance;
};

ManagerSlot* Slot() {
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->StaticState<ManagerSlot>() : nullptr;
}

}  // namespace

GameManager* GameManager::Instance() {
    ManagerSlot* slot = Slot();
    // A slot exists only when there is a current engine, so the dereference needs no check of its
    // own.
    return slot ? slot->instance.Get(*engine::Engine::Current()) : nullptr;
}

int GameManager::ActiveTrackIndex() {
    DataController* data = DataController::Instance();
    return CheckedTrackIndex(data ? data->ActiveTrack() : 0);
}

int GameManager::CheckedTrackIndex(int trackIndex) {
    const TracksSegmentsScriptableObject* tracks = TracksSegmentsScriptableObject::Instance();
    // Without a table there is nothing to check against, and the index comes back unchanged, even
    // a negative one.
    if (!tracks || tracks->tracksProps.empty()) return trackIndex;
    if (trackIndex >= 0 && size_t(trackIndex) < tracks->tracksProps.size()) return trackIndex;
    Debug::LogWarning("run: track " + std::to_string(trackIndex) + " is not in the track table; using track 0");
    return 0;
}

void GameManager::SetTrackRoot(engine::Component* root) {
    if (root && !dynamic_cast<ITrackRoot*>(root)) {
        Debug::LogError("run: " + std::string(root->Name()) + " is not a track root");
        // A component of the wrong type also clears the root set before it.
        root = nullptr;
    }
    trackRoot_ = root;
}

ITrackRoot* GameManager::trackRoot() const { return dynamic_cast<ITrackRoot*>(trackRoot_.Get()); }

void GameManager::Awake() {
    ManagerSlot* slot = Slot();
    if (!slot) return;
    // The manager registered first stays. A later one destroys its whole game object, not just
    // this component.
    if (GameManager* kept = slot->instance.kept(); kept && kept != this) {
        Debug::LogWarning("run: a second run manager removes itself");
        engine::Engine::Current()->Destroy(&gameObject());
        return;
    }
    slot->instance.Set(this);
}

void GameManager::OnEnable() {
    if (SceneController* scenes = SceneController::Instance()) {
        scenes->SceneLoadingEvent.Add(this, &GameManager::OnSceneLoading);
        scenes->AfterSceneLoad.Add(this, &GameManager::OnAfterSceneLoad);
        scenes->SceneDelayEvent.Add(this, &GameManager::OnSceneDelay);
        // Remembers that the handlers were added, so OnDisable removes them only in that case.
        sceneHooks_ = true;
    }
    if (LevelScene::CarSpawner* spawner = Spawner.Get()) {
        spawner->VehicleInstantiatedEvent.Add(this, &GameManager::OnVehicleInstantiated);
        // Spawner is public and may be pointed elsewhere; OnDisable must unsubscribe from the one
        // that was subscribed to here.
        subscribedSpawner_ = spawner;
    }
}

void GameManager::OnDisable() {
    if (sceneHooks_) {
        if (SceneController* scenes = SceneController::Instance()) {
            scenes->SceneLoadingEvent.Remove(this, &GameManager::OnSceneLoading);
            scenes->AfterSceneLoad.Remove(this, &GameManager::OnAfterSceneLoad);
            scenes->SceneDelayEvent.Remove(this, &GameManager::OnSceneDelay);
        }
        sceneHooks_ = false;
    }
    if (LevelScene::CarSpawner* spawner = subscribedSpawner_.Get()) {
        spawner->VehicleInstantiatedEvent.Remove(this, &GameManager::OnVehicleInstantiated);
    }
    subscribedSpawner_ = nullptr;
}

void GameManager::OnDestroy() {
    // Only the registered manager empties the slot. Without this check, a duplicate removing
    // itself would unregister the one that stays.
    if (ManagerSlot* slot = Slot(); slot && slot->instance.kept() == this) slot->instance.Set(nullptr);
}

// Awaiting the load keeps this routine unfinished until the track's own routine is done.
engine::Routine GameManager::OnSceneLoading(SceneNamesEnum) {
    if (ITrackRoot* root = trackRoot()) co_await root->LoadTrack(ActiveTrackIndex());
}

// Second chance for the track: does nothing when it is already loaded or no root is set.
void GameManager::OnAfterSceneLoad(SceneNamesEnum) {
    ITrackRoot* root = trackRoot();
    if (!root || root->IsLoaded()) return;
    Debug::LogWarning("run: the track did not load while the scene loaded; trying again");
    StartCoroutine(root->LoadTrack(ActiveTrackIndex()));
}

engine::Routine GameManager::OnSceneDelay(SceneNamesEnum) { co_await engine::WaitForSeconds{kSceneDelay}; }

void GameManager::OnVehicleInstantiated(std::shared_ptr<ActiveVehicleProperties> properties) {
    CurrentVehicleProperties = std::move(properties);
}

void GameManager::Update() { UpdateDistance(); }

void GameManager::UpdateDistance() {
    LevelScene::CarSpawner* spawner = Spawner.Get();
    // Without a car, Distance keeps its last value.
    if (!spawner || !spawner->currentCar) return;
    // Only world z counts, measured from the spawner: a car 12.9 m ahead gives 12, and sideways or
    // upward movement adds nothing.
    const float covered = spawner->currentCar->transform().position().z - spawner->transform().position().z;
    // Truncated toward zero; a car rolled back behind the start shows 0.
    const int whole = std::isfinite(covered) ? int(std::trunc(covered)) : 0;
    Distance = whole > 0 ? whole : 0;
    // A car still rolling after the game over earns no more distance for the tasks.
    if (!GameRunning) return;
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->AchieveDistanceTrigger(Distance);
}

bool GameManager::NewRecord() const {
    DataController* data = DataController::Instance();
    if (!data) return Distance >= 0;
    const TrackSave* save = data->GetTrackSave(ActiveTrackIndex());
    // A track with no saved record has a best of 0, so even a run of 0 m passes as a record there.
    const int best = save ? save->maxDistance.GetValue() : 0;
    return Distance >= best;
}

bool GameManager::GameOver(GameOverCasesEnum cause) {
    if (!GameRunning) return false;
    EventTriggerCreator* hub = EventTriggerCreator::Instance();
    DataController* data = DataController::Instance();
    // The loot-box queue counts the run's box from the hub's event; the saved count of boxes
    // picked up moves only when the box is dealt from the drop cycle.
    if (LootBoxCollected && !lootBoxReported_ && hub) {
        hub->LootBoxPickedUpTrigger(1);
        // Set only once the hub has been told; with no hub, a later end of the revived run can
        // still report the box.
        lootBoxReported_ = true;
    }
    SceneController* scenes = SceneController::Instance();
    // The interstitial is asked for in the level scene only, so a run ended in the intro shows
    // none.
    if (scenes && scenes->CurrentScene() == SceneNamesEnum::LevelScene && showInterstitialWithDelay) {
        showInterstitialWithDelay(kInterstitialDelay);
    }
    if (sendGameOverAnalytics) sendGameOverAnalytics(cause);
    // Total due for the run so far, less what was already credited. A first end without a record
    // gives 10; a revived run that then sets one is due 20 and adds 10. If the first end was the
    // record, a later one adds 0.
    const int earned = kRunExperience + (NewRecord() ? kRecordExperience : 0);
    GameOverExperience = std::max(0, earned - ThisGameExperience);
    ThisGameExperience += GameOverExperience;
    if (data && GameOverExperience > 0) data->SetExperienceNum(AddToBalance(data->ExperienceNum(), GameOverExperience));
    if (cause == GameOverCasesEnum::DriverDown && playDriverDeathSound) playDriverDeathSound();
    // This manager's own listeners run before the hub's.
    GameOverEvent.Invoke(cause);
    if (hub) hub->GameOverTrigger(cause);
    // Comes after the events, so their listeners still find a rented car marked as rented.
    EndRental();
    if (CurrentVehicleProperties) {
        if (vehicle_pkg::VehicleController* controller = CurrentVehicleProperties->ActiveVehicleController.Get()) {
            controller->StopEngine();
        }
    }
    // Cleared last: the callbacks and listeners above run while GameRunning is still true.
    GameRunning = false;
    return true;
}

bool GameManager::EndRental() {
    DataController* data = DataController::Instance();
    CarsData* car = data ? data->GetCurrentCarData() : nullptr;
    if (!car || car->Access != VehicleAccess::Rented) return false;
    // Changes the save's record in place. A second call finds the car locked and returns false, so
    // ending a rental twice does no harm.
    car->Access = VehicleAccess::Locked;
    return true;
}

void GameManager::UpdateDistanceData() {
    DataController* data = DataController::Instance();
    if (!data) return;
    if (data->UpdateDistanceData(ActiveTrackIndex(), Distance)) NewHighscoreEvent.Invoke();
}

void GameManager::Restart() {
    if (SceneController* scenes = SceneController::Instance()) {
        // The scene controller does the restart when there is one; the unload and load below are
        // the fallback without it.
        scenes->RestartScene();
        return;
    }
    engine::Engine* e = engine::Engine::Current();
    engine::Scene* scene = e ? e->ActiveScene() : nullptr;
    if (!scene) return;
    // Copied before the unload is requested, since the load still needs the name afterwards.
    const std::string name = scene->name();
    e->UnloadSceneAsync(name);
    e->LoadSceneAsync(name);
}

void GameManager::ReviveCar() {
    LevelScene::CarSpawner* spawner = Spawner.Get();
    if (!spawner || !spawner->currentCar) {
        Debug::LogWarning("run: no car to revive");
        return;
    }
    // The car is placed first, so the engine start and the ReviveEvent listeners meet it already
    // standing.
    spawner->ReviveCar();
    // The run goes on: the tank counts again, every game-over cause watches again and the
    // revive's listeners (the driver, the cameras) take the car back.
    GameRunning = true;
    if (CurrentVehicleProperties) {
        if (vehicle_pkg::VehicleController* controller = CurrentVehicleProperties->ActiveVehicleController.Get()) {
            // After an out-of-fuel end the tank's endedRun_ is still set here, so its FuelEmpty
            // returns false at this moment. The tank clears the flag in a later Update, once it
            // sees GameRunning.
            controller->StartEngine();
        }
    }
    ReviveEvent.Invoke();
}

int GameManager::WheelsGroundedCount() const {
    // No car or no controller gives 0, which the flip control and the tank read as being in the
    // air.
    if (!CurrentVehicleProperties) return 0;
    const vehicle_pkg::VehicleController* controller = CurrentVehicleProperties->ActiveVehicleController.Get();
    if (!controller) return 0;
    int grounded = 0;
    for (const auto& wheel : controller->wheels) {
        if (wheel && wheel->isGrounded()) ++grounded;
    }
    return grounded;
}

std::optional<WheelAxle> GameManager::GetGroundedWheelsAxles() const {
    if (!CurrentVehicleProperties) return std::nullopt;
    const vehicle_pkg::VehicleController* controller = CurrentVehicleProperties->ActiveVehicleController.Get();
    if (!controller) return std::nullopt;
    for (const auto& wheel : controller->wheels) {
        if (wheel && wheel->isGrounded()) {
            // The first grounded wheel in the controller's order decides, even when both axles
            // touch. A local z above 0 means front; exactly 0 counts as rear.
            return wheel->transform().localPosition().z > 0.0f ? WheelAxle::Front : WheelAxle::Rear;
        }
    }
    return std::nullopt;
}
