// The cost of one frame of a run: physics, streaming and the run's game code, with the car at
// full throttle on the stand-in rolling road, and the worst frame while segments arrive.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/support/run_world.h"
#include "track/track_segments_loader.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"

namespace {

void DriveFrames(tw_test::RunWorld& run, int frames, double& worstMs, double& totalMs) {
    for (int i = 0; i < frames; ++i) {
        if (run.manager->CurrentVehicleProperties) {
            if (auto* vc = run.manager->CurrentVehicleProperties->ActiveVehicleController.Get())
                vc->input->vertical = 1.0f;
        }
        const auto start = std::chrono::steady_clock::now();
        run.Step(1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        totalMs += ms;
    }
}

// One simulated minute of driving per iteration; reports the mean frame and the worst frame.
void BM_RunFrame(benchmark::State& state) {
    engine::LogCapture quiet;
    double worst = 0.0, total = 0.0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tw_test::RunWorld run({{"Intro_", 3}, {"One_", 8}, {"Two_", 8}});
        run.RegisterStandInSegments();
        run.BuildLevel(1, {0.0f, 1.0f, 6.0f});
        run.Step(100);  // track loaded, car spawned and settled
        state.ResumeTiming();
        DriveFrames(run, 3000, worst, total);  // 60 s at 0.02 s a frame
        frames += 3000;
        benchmark::DoNotOptimize(run.manager->Distance);
        state.counters["distance_m"] = run.manager->Distance;
        state.counters["segments_loaded"] = run.mainLoader->failedFetches() + run.mainLoader->LoadedSegmentCount();
    }
    state.counters["mean_frame_ms"] = frames ? total / frames : 0.0;
    state.counters["worst_frame_ms"] = worst;
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
