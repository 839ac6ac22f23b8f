// The cost of a frame of a real run, as the game plays it: the generated track streamed around
// the car, the generated car at full throttle, the run's game code and physics, and the worst
// frame (segment arrivals included). One simulated minute per iteration.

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
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "tests/support/temp_dir.h"
#include "vehicle/game_manager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_GameRunFrame(benchmark::State& state) {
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
        if (input) input->ThrottleDown();
        for (int i = 0; i < 120; ++i) {  // fade-in, launch
            if (input) input->ThrottleDown();
            engine.Step(kFrame);
        }
        if (!input || !GameManager::Instance() || !GameManager::Instance()->CurrentVehicleProperties) {
            state.SkipWithError("the run did not start");
            break;
        }
        state.ResumeTiming();
        for (int i = 0; i < 3600; ++i) {
            input->ThrottleDown();  // the player's thumb stays on the pedal
            const auto start = std::chrono::steady_clock::now();
            engine.Step(kFrame);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, ms);
            total += ms;
        }
        frames += 3600;
        state.PauseTiming();
        if (GameManager* manager = GameManager::Instance()) state.counters["distance_m"] = manager->Distance;
        engine.RemoveSubsystem(&streaming);
        state.ResumeTiming();
    }
    state.counters["mean_frame_ms"] = frames ? total / double(frames) : 0.0;
    state.counters["worst_frame_ms"] = worst;
}
BENCHMARK(BM_GameRunFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
