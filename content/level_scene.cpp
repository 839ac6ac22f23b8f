/*
 * Builds the object tree of a driving run and registers it under two scene names, one plain and
 * one for the intro. The parts meet at the car spawner: the run manager, the camera and the track
 * links hold its address, and its spawn event passes a new car to the input manager. Registration
 * has to come after the data tables are loaded, because it reads them at once; the tree itself is
 * built later, when the engine runs a scene's builder. Music, ads and analytics are reached
 * through callbacks, and a missing one just drops the call.
 */
#include "content/level_scene.h"

#include "content/cars/car_templates.h"
#include "content/run_ui/run_ui.h"
#include "content/pickups/pickup_templates.h"
#include "content/service_overlay.h"
#include "content/tracks/track_segments.h"

#include <string>

#include "core/audio/music.h"
#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/scenes/scene_controller.h"
#include "garage/intro/intro_helper.h"
#include "garage/intro/ui_intro.h"
#include "platform/ui/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "services/ads/ad_manager.h"
#include "services/analytics/analytics_helper.h"
#include "track/segment_component_factory.h"
#include "track/track_finish_line.h"
#include "track/track_links.h"
#include "track/track_root.h"
#include "track/track_segments_loader.h"
#include "vehicle/car_initial_speed.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"
#include "vehicle/run_camera_follow.h"
#include "vehicle/stunt_detector.h"
#include "vehicle/time_warp.h"

namespace content {
namespace {

using engine::GameObject;

// Both scenes share this tree. `intro` decides two things: whether the interface gets its
// game-over panel, and whether the Intro object is added at the end. Everything hangs under one
// root named after the scene, and the components know each other by plain address, so a part
// removed here must be removed from its users too.
void BuildRunScene(engine::Scene& scene, bool intro) {
    GameObject& root = GameObject::Create(scene.name() + "Root");
    root.AddComponent<ScenesConsistency>();
    root.AddComponent<LevelManager>();
    auto& dialogs = GameObject::Create("UIDialogsManager", &root.transform()).AddComponent<UIDialogsManager>();
    BuildToast(root.transform(), dialogs);

    // Daylight: a sun from behind the camera's shoulder and a sky-blue ambient, until the track
    // styles bring their own light.
    GameObject& sunObject = GameObject::Create("Sun", &root.transform());
    sunObject.transform().SetEulerAngles({40.0f, -150.0f, 0.0f});
    auto& sun = sunObject.AddComponent<render::Light>();
    sun.color = {1.0f, 0.96f, 0.88f, 1.0f};
    sun.intensity = 1.1f;
    sun.shadows = render::LightShadows::Hard;  // drawn while the quality settings allow
    // These settings are shared and not owned by the scene, so a run sets its own sun and ambient
    // light over whatever was there before.
    render::RenderSettings& look = render::RenderSettings::Current();
    look.sun = &sun;
    look.ambientLight = {0.45f, 0.5f, 0.58f, 1.0f};

    GameManager& manager = GameObject::Create("GameManager", &root.transform()).AddComponent<GameManager>();
    // The music object is looked up when the driver dies, not while the scene is built, so the
    // callback keeps no pointer to it. The two callbacks below do the same with their services.
    manager.playDriverDeathSound = [] {
        if (Music* music = Music::Instance()) music->OnHumanDeath();
    };
    manager.showInterstitialWithDelay = [](float delaySeconds) {
        if (AdManager* ads = AdManager::Instance()) ads->ShowInterstitialWithDelay(delaySeconds);
    };
    manager.sendGameOverAnalytics = [](GameOverCasesEnum cause) {
        if (AnalyticsHelper* analytics = AnalyticsHelper::Instance()) analytics->GameOver(cause);
    };
    LevelScene::CarSpawner& spawner =
        GameObject::Create("CarSpawner", &root.transform()).AddComponent<LevelScene::CarSpawner>();
    manager.Spawner = &spawner;
    // Each run opens with the throttle held for the car, on the house's fuel.
    spawner.gameObject().AddComponent<CarInitialSpeed>().InitialSpeed = CarInitialSpeed::InitialSpeedType::Throtle;
    manager.timewarp = &GameObject::Create("TimeWarp", &root.transform()).AddComponent<TimeWarp>();
    auto& stunts = GameObject::Create("StuntDetector", &root.transform()).AddComponent<StuntDetector>();
    stunts.FlipList = {Flip{StuntEnum::BackFlip}, Flip{StuntEnum::FrontFlip}};
    manager.StuntsDetector = &stunts;

    GameObject& trackObject = GameObject::Create("TrackRoot", &root.transform());
    TrackRoot& track = trackObject.AddComponent<TrackRoot>();
    // One loader for each segment type, told its type before it joins the track's list. A type
    // left out of this list gets no loader in the run.
    for (SegmentType type : {SegmentType::Main, SegmentType::Landscape, SegmentType::Clouds, SegmentType::Items}) {
        auto& loader = GameObject::Create(std::string(SegmentTypeName(type)) + "Loader", &trackObject.transform())
                           .AddComponent<TrackSegmentsLoader>();
        loader.SegmentLoaderType = type;
        track.loaders.emplace_back(&loader);
    }
    // Handed over after the loop, when the loaders are in the list; above it the manager would get
    // a track with none.
    manager.SetTrackRoot(&track);

    auto& inputs =
        GameObject::Create("VehicleInputManager", &root.transform()).AddComponent<vehicle_pkg::VehicleInputManager>();
    const engine::Ref<vehicle_pkg::VehicleInputManager> inputRef(inputs);
    // This is how the pedals reach the car: a spawn raises the event, and the handler gives the
    // car's controller to the input manager. It tests both the reference and the car, and does
    // nothing if either is empty.
    spawner.VehicleInstantiatedEvent.AddOwned(&inputs, [inputRef](std::shared_ptr<ActiveVehicleProperties> car) {
        if (inputRef && car) inputRef->SetVehicle(car->ActiveVehicleController.Get());
    });

    GameObject& cameraObject = GameObject::Create("MainCamera", &root.transform());
    cameraObject.tag = render::Camera::kMainCameraTag;
    auto& runCamera = cameraObject.AddComponent<render::Camera>();
    // The camera is given the spawner and not a car, since this function creates no car to point
    // it at.
    cameraObject.AddComponent<RunCameraFollow>().spawner = &spawner;

    auto& links = GameObject::Create("TrackLinks", &root.transform()).AddComponent<LevelScene::TrackLinks>();
    links.CarSpawner = &spawner;

    // The intro keeps the display and the pedals but has no game-over panel: its own display
    // restarts or ends the intro at a game over.
    BuildRunInterface(root.transform(), manager, inputs, !intro);
    if (intro) {
        GameObject& introObject = GameObject::Create("Intro", &root.transform());
        auto& helper = introObject.AddComponent<IntroHelper>();
        helper.Manager = &manager;
        auto& display = introObject.AddComponent<UIIntro>();
        display.IntroHelper = &helper;
        display.Manager = &manager;
        // The intro track's finish line reaches the display through this listener.
        auto& finish = introObject.AddComponent<TrackFinishListener>();
        const engine::Ref<UIIntro> displayRef(display);
        finish.Crossed.AddOwned(&display, [displayRef] {
            if (displayRef) displayRef->OnIntroTriggerEntered();
        });
    }
    links.Camera = &runCamera;  // the pickups' view: the camera beside this run's car

    // The pickups of the track this run drives, laid along its road.
    const auto* tracks = TracksSegmentsScriptableObject::Instance();
    const int trackIndex = GameManager::ActiveTrackIndex();
    // With five tracks, indices 0 to 4 pass. A negative or too large index, or a missing table,
    // leaves the run without pickups but otherwise whole.
    if (tracks && trackIndex >= 0 && trackIndex < int(tracks->tracksProps.size())) {
        const auto* items =
            engine::Engine::Current()->assets().Find<ScriptableObjects::ConsumableItemsContainerScriptableObj>();
        if (!items) engine::Debug::LogError("run scene: the items table is not loaded; the track has no pickups");
        if (items) BuildTrackPickups(&root.transform(), trackIndex, *tracks, items);
    }
}

}  // namespace

// The two scene builders are only stored here and run later. Each table is then handled by itself:
// if the cars are missing, the pickups and track segments are still registered, and the other way
// round.
void RegisterRunScenes(engine::Engine& engine) {
    engine.RegisterScene("LevelScene", [](engine::Scene& scene) { BuildRunScene(scene, false); });
    engine.RegisterScene("IntroScene", [](engine::Scene& scene) { BuildRunScene(scene, true); });
    // The tables come from the data assets loaded at start (LoadDataAssets).
    const auto* cars = engine.assets().Find<CarsPropertiesScriptableObject>();
    const auto* tracks = engine.assets().Find<TracksSegmentsScriptableObject>();
    if (!cars || !tracks) engine::Debug::LogError("run scenes: the car or track table is not loaded");
    if (cars) RegisterCarTemplates(engine, *cars);
    if (const auto* items = engine.assets().Find<ScriptableObjects::ConsumableItemsContainerScriptableObj>()) {
        RegisterPickupTemplates(engine, *items);
    }
    // Looked up last because only the track segments need it. The early return below therefore
    // leaves the scenes, cars and pickups registered.
    streaming::AssetStreaming* streaming = engine.GetSubsystem<streaming::AssetStreaming>();
    if (!streaming) {
        engine::Debug::LogError("run scenes: no streaming service; tracks cannot be streamed");
        return;
    }
    if (tracks) RegisterTrackSegments(engine, *streaming, *tracks, MakeSegmentFactory());
}

}  // namespace content
