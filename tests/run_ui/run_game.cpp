/*
 * Boots the game inside a test and moves it on in fixed steps of 1/60 s, so time passes only when
 * a helper steps the engine. Waiting is done by polling: a helper checks a condition, steps one
 * frame and gives up after a set number of frames. Entering a level chains these waits with a
 * drive across the intro's finish and a tap in the garage. Lookups go to whichever scene is active
 * at that moment, so callers must let a scene change settle before they search, press or read.
 */
#include "tests/run_ui/run_game.h"

#include <gtest/gtest.h>

#include "content/scenes.h"
#include "content/tracks/track_segments.h"
#include "core/data/track_props.h"
#include "core/save/data_controller.h"
#include "core/save/save_data.h"
#include "core/scenes/scene_controller.h"
#include "garage/run/run_screen.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tap_target.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "track/track_root.h"
#include "vehicle/game_manager.h"

namespace tw_test {

// The seed is fixed so that runs repeat. The save lives in the given folder, so a second game
// opened on the same folder carries on from the first one's save.
engine::EngineConfig RunGame::Config(const std::filesystem::path& folder) {
    engine::EngineConfig config;
    config.dataFolder = folder;
    config.seed = 7;
    return config;
}

// The engine is declared before the interface, physics and streaming members because each of them
// is built from it. A failed data load marks the test as failed but does not stop the constructor.
RunGame::RunGame(const std::filesystem::path& folder, const std::function<void(RunGame&)>& beforeStart)
    : engine(Config(folder)), interface(engine), folder_(folder) {
    engine.AddSubsystem(&streaming);
    engine.assets().SetRoot(TW_ASSETS_DIR);
    EXPECT_TRUE(content::LoadDataAssets(engine));
    content::RegisterAll(engine);
    // The hook has to come before the scene load, so that what it adds is already in place when
    // the scene's objects start.
    if (beforeStart) beforeStart(*this);
    engine.SetActiveScene(engine.LoadScene("MainScene"));
}

// Members die in reverse order, streaming before the engine, so it is taken off first and the
// engine is not left holding a dead subsystem.
RunGame::~RunGame() { engine.RemoveSubsystem(&streaming); }

void RunGame::Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kFrame);
}

// The check comes before the step, so a scene that is already settled costs no frames. The default
// of 1200 frames is 20 s of game time.
bool RunGame::WaitForScene(const std::string& scene, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        const engine::Scene* active = engine.ActiveScene();
        const SceneController* scenes = SceneController::Instance();
        // The name alone can match while the switch or the fade is still going on, and a tap made
        // then would come too early.
        if (active && active->name() == scene && scenes && !scenes->IsSwitching() && !scenes->isFading &&
            scenes->FaderAlpha() == 0.0f) {
            return true;
        }
        engine.Step(kFrame);
    }
    return false;
}

bool RunGame::WaitForRun(const std::string& scene, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        const engine::Scene* active = engine.ActiveScene();
        const SceneController* scenes = SceneController::Instance();
        // Looked up again on each pass, because a scene change can replace the run manager.
        const GameManager* run = manager();
        if (active && active->name() == scene && scenes && !scenes->IsSwitching() && !scenes->isFading &&
            scenes->FaderAlpha() == 0.0f && run && run->CurrentVehicleProperties && run->GameRunning) {
            return true;
        }
        engine.Step(kFrame);
    }
    return false;
}

bool RunGame::EnterLevel(const std::function<void()>& beforePlay) {
    // A new player starts in the intro; once it is done the garage opens, and its play button
    // starts the level as a player starts it.
    Frames(2);
    DataController* data = DataController::Instance();
    SceneController* scenes = SceneController::Instance();
    if (!data || !scenes) return false;
    // A save that already has the intro behind it skips this and goes straight to waiting for the
    // garage.
    if (!data->IntroFinishedProp()) {
        // The intro's own way out: across its finish line, after which the garage opens.
        if (!WaitForRun("IntroScene") || !DriveThroughIntroFinish()) return false;
    }
    if (!WaitForScene("Garage")) return false;
    if (beforePlay) beforePlay();
    if (!Tap("PlayButton")) return false;
    return WaitForRun("LevelScene");
}

bool RunGame::PlaceCarBeforeFinish(float before, float speed) {
    GameManager* run = manager();
    // Each missing link turns into null here, so the one test further down covers a missing run,
    // car or body.
    vehicle_pkg::VehicleController* car =
        run && run->CurrentVehicleProperties ? run->CurrentVehicleProperties->ActiveVehicleController.Get() : nullptr;
    physics::Rigidbody* body = car ? car->gameObject().GetComponent<physics::Rigidbody>() : nullptr;
    const auto* tracks = engine.assets().Find<TracksSegmentsScriptableObject>();
    const TrackRoot* track = engine.FindObjectOfType<TrackRoot>();
    if (!body || !tracks || tracks->tracksProps.empty() || !track) return false;
    // The layout is worked out from the first track properties rather than read from the scene,
    // since the road near the finish may not be loaded yet.
    const content::TrackLayout layout = content::GenerateTrackLayout(content::kFinishLineTrack, tracks->tracksProps[0]);
    // Measured back from the near edge of the finish: with a length of 500, a depth of 10 and 20
    // before it, z would be 470.
    const float z = layout.totalLength - content::kFinishLineDepth - before;
    const glm::vec3 origin = track->transform().position();
    const glm::vec3 spot = origin + glm::vec3(0.0f, layout.RoadHeightAt(z) + 1.5f, z);
    // Parked in the air while the loaders walk the track up to the car.
    body->SetIsKinematic(true);
    // The quaternion takes w first, so this is no rotation and the car faces along +z, the way it
    // is sent rolling below.
    body->Teleport(spot, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    bool loaded = false;
    for (int i = 0; i < 1200 && !loaded; ++i) {
        engine.Step(kFrame);
        loaded = Find("FinishLine") != nullptr;
    }
    if (!loaded) return false;
    body->SetIsKinematic(false);
    // Set down again on the same spot once physics has hold of the body, then given its speed, so
    // the start does not depend on how long the loading took.
    body->Teleport(spot, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    body->SetVelocity({0.0f, 0.0f, speed});
    body->SetAngularVelocity(glm::vec3(0.0f));
    if (auto* input = engine.FindObjectOfType<vehicle_pkg::VehicleInputManager>()) {
        // The claim is kept in a member so that it outlasts this call and the throttle stays down
        // while the caller goes on stepping.
        foot_ = input->Claim(vehicle_pkg::PedalClaimKind::Foot);
        foot_.ThrottleDown();
    }
    return true;
}

bool RunGame::DriveThroughIntroFinish() {
    if (!PlaceCarBeforeFinish()) return false;
    const DataController* data = DataController::Instance();
    // 900 frames are 15 s. The default 20 m at 8 m/s takes about 2.5 s even without speeding up,
    // so there is plenty of room.
    for (int i = 0; i < 900; ++i) {
        if (data && data->IntroFinishedProp()) return true;
        engine.Step(kFrame);
    }
    return false;
}

engine::GameObject* RunGame::Find(const std::string& name) const {
    const engine::Scene* active = engine.ActiveScene();
    return active ? ui::FindActiveObject(*active, name) : nullptr;
}

glm::vec2 RunGame::CentreOf(const std::string& name) const {
    const engine::Scene* active = engine.ActiveScene();
    return active ? ui::AimAt(interface, *active, name).point : glm::vec2(-1.0f);
}

bool RunGame::Press(const std::string& name, int pointerId) {
    const engine::Scene* active = engine.ActiveScene();
    const ui::TapAim aim = active ? ui::AimAt(interface, *active, name) : ui::TapAim{};
    // What the finger lands on must be the element or something inside it.
    if (!aim.reaches()) {
        // Reported here as well as returned, so the test's output says why the element could not
        // be pressed.
        ADD_FAILURE() << aim.whyNot(name);
        return false;
    }
    interface.InjectPointerDown(aim.point, pointerId);
    engine.Step(kFrame);
    return true;
}

void RunGame::Release(const std::string& name, int pointerId) {
    // Aims at where the element is now, without the check that Press makes.
    interface.InjectPointerUp(CentreOf(name), pointerId);
    engine.Step(kFrame);
}

bool RunGame::Tap(const std::string& name) {
    // Taken before the press, because the press may move or hide the element; the finger then
    // lifts where it went down.
    const glm::vec2 at = CentreOf(name);
    if (!Press(name)) return false;
    interface.InjectPointerUp(at, 0);
    engine.Step(kFrame);
    return true;
}

void RunGame::TapAnywhere() {
    // Pointer 1 differs from the default pointer of Press, so a finger held on a button stays down
    // during this tap.
    interface.InjectPointerDown({960.0f, 540.0f}, 1);
    engine.Step(kFrame);
    interface.InjectPointerUp({960.0f, 540.0f}, 1);
    engine.Step(kFrame);
}

std::string RunGame::TextOf(const std::string& name) const {
    const engine::GameObject* object = Find(name);
    const ui::Text* text = object ? object->GetComponent<ui::Text>() : nullptr;
    // The marker carries the name, so a failed comparison shows which object or text was not
    // found.
    return text ? text->text() : std::string("<missing " + name + ">");
}

float RunGame::GroupAlpha(const std::string& name) const {
    const engine::GameObject* object = Find(name);
    const ui::CanvasGroup* group = object ? object->GetComponent<ui::CanvasGroup>() : nullptr;
    // -1 is neither hidden (0) nor shown (1), so a missing group cannot pass for either.
    return group ? group->alpha : -1.0f;
}

GameManager* RunGame::manager() const { return GameManager::Instance(); }

UIManager* RunGame::screen() const { return engine.FindObjectOfType<UIManager>(); }

std::unique_ptr<DataContainer> RunGame::ReadSave() const {
    DataController* data = DataController::Instance();
    if (!data) return nullptr;
    // The file is read only after a save still under way has finished; otherwise an older state
    // could be read.
    data->WaitForPendingSave();
    const auto text = engine::ReadFile(data->GetFilePath());
    if (!text) return nullptr;
    std::string why;
    auto save = SaveData::StringToData(*text, &why);
    // No controller or no file gives a plain null, but a file that does not parse also fails the
    // test with the parser's reason.
    EXPECT_NE(save, nullptr) << why;
    return save;
}

}  // namespace tw_test
