#pragma once
// The run manager of the level and intro scenes. It holds one run's state (going or over, the
// distance covered, the car, the driver, the experience earned), loads the track while the scene
// loads, ends the run with a cause and sets off what follows, stores the distance, restarts and
// revives, and passes pause and track happenings on. Most run components reach it through
// Instance().

#include <functional>
#include <memory>
#include <optional>

#include "core/events/gameplay_records.h"
#include "core/scenes/scene_names.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/transform.h"
#include "vehicle/active_vehicle_properties.h"
#include "vehicle/i_track_root.h"
#include "vehicle/wheel_axle.h"

namespace LevelScene {
class CarSpawner;
}
class PickupPoint;
class StuntDetector;
class RunInterface;
class TimeWarp;

class GameManager : public engine::Component {
public:
    // Experience of a finished run, and the extra for a record.
    static constexpr int kRunExperience = 10;
    static constexpr int kRecordExperience = 10;
    static constexpr float kInterstitialDelay = 1.0f;  // s after the game over
    static constexpr float kSceneDelay = 1.0f;         // s of game time before the fade-in

    // The registered manager, else the first one in the loaded scenes; null when none.
    static GameManager* Instance();

    bool GameRunning = true;
    int Distance = 0;
    std::shared_ptr<ActiveVehicleProperties> CurrentVehicleProperties;
    engine::Ref<engine::Transform> ManTransform;
    bool LootBoxCollected = false;
    // The run's experience, credited; a revived run that ends again adds only what it earned
    // since (the record's share, when the revived part beat it), as GameOverExperience.
    int ThisGameExperience = 0;
    int GameOverExperience = 0;
    engine::Ref<LevelScene::CarSpawner> Spawner;
    // The scene's time warp and stunt detector; null in a scene without them.
    engine::Ref<TimeWarp> timewarp;
    engine::Ref<StuntDetector> StuntsDetector;
    // The run's interface (null in a scene without one).
    engine::Ref<RunInterface> uiManager;

    // Outside services reached at a game over; empty until the ad and analytics managers exist.
    std::function<void(float delaySeconds)> showInterstitialWithDelay;
    std::function<void(GameOverCasesEnum)> sendGameOverAnalytics;
    std::function<void()> playDriverDeathSound;

    engine::Event<GameOverCasesEnum> GameOverEvent;
    // Each spawn point the pickups' visibility pass finds in the camera's view (the magnets
    // listen).
    engine::Event<PickupPoint&> ItemVisibleByCameraEvent;
    engine::Event<> NewHighscoreEvent;
    engine::Event<> TrackLoaded;
    engine::Event<> SetOnPause;
    engine::Event<> ReleasePause;
    engine::Event<> RestartEvent;
    // The run goes on after a revive: raised once the car stands again and GameRunning is set.
    engine::Event<> ReviveEvent;

    // The scene's track (a component implementing ITrackRoot); null clears it.
    void SetTrackRoot(engine::Component* root);
    ITrackRoot* trackRoot() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    // Ends the run; false, doing nothing, when it is already over.
    bool GameOver(GameOverCasesEnum cause);
    void GameOverFromTrigger() { GameOver(GameOverCasesEnum::Trigerred); }
    // The run reached at least the stored best of the active track (equal counts).
    bool NewRecord() const;
    void UpdateDistanceData();
    // A rented car goes back when its run ends, whichever way it ends (game over, restart, the
    // garage, quitting). True when a rental ended now; the caller's next save keeps it.
    bool EndRental();
    void Restart();
    // Stands the car up (the spawner's revive placement), sets the run going again and starts
    // the engine; a second game over can then end it. Nothing without a spawned car.
    void ReviveCar();
    void OnPauseClick() { SetOnPause.Invoke(); }
    void OnPauseContinueClick() { ReleasePause.Invoke(); }
    void OnTrackLoaded() { TrackLoaded.Invoke(); }

    int WheelsGroundedCount() const;
    std::optional<WheelAxle> GetGroundedWheelsAxles() const;

    // The active track of the save, brought inside the track table.
    static int ActiveTrackIndex();
    // A track index inside the track table: one outside falls back to track 0, with a log line.
    static int CheckedTrackIndex(int trackIndex);

private:
    engine::Routine OnSceneLoading(SceneNamesEnum scene);
    void OnAfterSceneLoad(SceneNamesEnum scene);
    engine::Routine OnSceneDelay(SceneNamesEnum scene);
    void OnVehicleInstantiated(std::shared_ptr<ActiveVehicleProperties> properties);
    void UpdateDistance();

    engine::Ref<engine::Component> trackRoot_;
    engine::Ref<LevelScene::CarSpawner> subscribedSpawner_;
    bool sceneHooks_ = false;
    bool lootBoxReported_ = false;  // the run's box went to the hub; a revived run's end does not send it again
};
