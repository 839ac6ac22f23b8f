// The cost of a frame of a real run, as the game plays it: the generated track streamed around
// the car, the generated car at full throttle, the run's game code and physics, and the worst
// frame (segment arrivals included). Half a simulated minute per iteration, inside what one tank
// lasts.
//
// BM_GameRunFrame is the whole run: the ragdoll driver in the seat, the stunt detector watching
// and the tank draining. BM_GameRunFrameCarAlone is the same run with the driver taken out of the
// car, the stunt detector switched off and the tank left alone: the difference is what the
// driver, the stunts and the fuel cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "content/scenes.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "tests/support/temp_dir.h"
#include "vehicle/driver_ragdoll.h"
#include "vehicle/game_manager.h"
#include "vehicle/stunt_detector.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

constexpr int kMeasuredFrames = 1800;

void RunFrames(benchmark::State& state, bool carAlone) {
    engine::LogCapture quiet(true);
    double worst = 0.0, total = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TempDir folder;
        engine::EngineConfig config;
        config.dataFolder = folder.path();
        engine::Engine engine(config);
        engine.assets().SetRoot(TW_ASSETS_DIR);
        ui::UISystem interface(engine);
        physics::PhysicsWorld world(engine);
        streaming::AssetStreaming streaming(engine);
        engine.AddSubsystem(&streaming);
        content::LoadDataAssets(engine);
        content::RegisterAll(engine);
        engine.SetActiveScene(engine.LoadScene("MainScene"));
        engine.Step(kFrame);
        DataController::Instance()->SetIntroFinishedProp(true);
        DataController::Instance()->SetActiveTrack(1);
        for (int i = 0; i < 200; ++i) engine.Step(kFrame);  // the garage
        SceneController::Instance()->FadeAndLoadScene(SceneNamesEnum::LevelScene);
        auto inRun = [&] {
            SceneController* scenes = SceneController::Instance();
            return scenes && !scenes->IsSwitching() && engine.ActiveScene()->name() == "LevelScene" &&
                   GameManager::Instance() && GameManager::Instance()->CurrentVehicleProperties;
        };
        for (int i = 0; i < 600 && !inRun(); ++i) engine.Step(kFrame);
        auto* input = engine.FindObjectOfType<vehicle_pkg::VehicleInputManager>();
        // The player's thumb on the gas from the start, through the launch and the measured frames.
        vehicle_pkg::PedalClaim thumb =
            input ? input->Claim(vehicle_pkg::PedalClaimKind::Foot) : vehicle_pkg::PedalClaim();
        thumb.ThrottleDown();
        vehicle_pkg::FuelPause tankLeftAlone;
        for (int i = 0; i < 120; ++i) engine.Step(kFrame);  // fade-in, launch
        if (!input || !GameManager::Instance() || !GameManager::Instance()->CurrentVehicleProperties) {
            state.SkipWithError("the run did not start");
            break;
        }
        if (carAlone) {
            GameManager* manager = GameManager::Instance();
            engine::GameObject* car = manager->CurrentVehicleProperties->CurrentCar.Get();
            if (ManSpawner* seat = car ? car->GetComponentInChildren<ManSpawner>() : nullptr; seat && seat->Man()) {
                engine.DestroyImmediate(&seat->Man()->gameObject());
            }
            if (StuntDetector* stunts = manager->StuntsDetector.Get()) stunts->SetEnabled(false);
            if (auto* controller = manager->CurrentVehicleProperties->ActiveVehicleController.Get()) {
                tankLeftAlone = vehicle_pkg::FuelPause(*controller);
            }
        }
        state.ResumeTiming();
        for (int i = 0; i < kMeasuredFrames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            engine.Step(kFrame);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, ms);
            total += ms;
        }
        frames += kMeasuredFrames;
        state.PauseTiming();
        if (GameManager* manager = GameManager::Instance()) {
            state.counters["distance_m"] = manager->Distance;
            state.counters["running"] = manager->GameRunning ? 1 : 0;
        }
        engine.RemoveSubsystem(&streaming);
        state.ResumeTiming();
    }
    state.counters["mean_frame_ms"] = frames ? total / double(frames) : 0.0;
    state.counters["worst_frame_ms"] = worst;
}
void BM_GameRunFrame(benchmark::State& state) { RunFrames(state, false); }
void BM_GameRunFrameCarAlone(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_GameRunFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GameRunFrameCarAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
