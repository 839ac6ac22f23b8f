// The frames of a scene change, by the wall clock, in the whole headless game.
//
// The autopilot plays short runs from a fresh data folder in the temporary folder, so every
// change between the garage and a level carries a save; TMPDIR picks the disk (an ordinary one,
// not a memory file system, gives the figure that counts). A change is every frame from the one
// that starts the switch to the one that ends it; its cost is its slowest frame. Reported:
// `worst_ms`, the slowest frame of all changes, and `median_ms`, the median of the changes'
// slowest frames, over `changes` changes (the first scene at start-up is not one);
// `leave_worst_ms` and `leave_median_ms` are the same over the frames that leave a scene, which
// are the ones that save.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/headless_game.h"
#include "platform/engine/log.h"

namespace {

constexpr int kChanges = 20;
// Two changes a run (garage to level and back); one run more than needed covers the intro's.
constexpr int kRuns = kChanges / 2 + 1;
constexpr int64_t kDriveFrames = 300;  // 5 s at the wheel, then back through the pause screen
constexpr int kMostFrames = 200000;

void BM_SceneChangeFrames(benchmark::State& state) {
    engine::LogCapture quiet(true);
    for (auto _ : state) {
        bench_support::HeadlessGame game(kRuns, kDriveFrames);
        SceneController* controller = SceneController::Instance();
        if (!controller) {
            state.SkipWithError("the main scene has no scene controller");
            return;
        }
        // The frame that leaves a scene is the one that saves.
        bool leaving = false;
        controller->BeforeSceneUnload.Add([&leaving](SceneNamesEnum) { leaving = true; });
        std::vector<double> changeWorst;  // ms, one per finished change
        std::vector<double> leaveFrames;  // ms
        double current = 0.0;
        bool inChange = false;
        bool started = false;  // the first scene of the game has settled
        bool going = true;
        for (int i = 0; i < kMostFrames && going && int(changeWorst.size()) < kChanges; ++i) {
            const auto begin = std::chrono::steady_clock::now();
            going = game.Frame();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            const SceneController* scenes = SceneController::Instance();
            const bool switching = scenes && scenes->IsSwitching();
            if (!started) {
                started = scenes && !switching && game.engine.sceneCount() > 0;
                continue;
            }
            if (leaving) leaveFrames.push_back(ms);
            leaving = false;
            if (switching || inChange) current = std::max(current, ms);
            if (switching && !inChange) inChange = true;
            if (!switching && inChange) {
                changeWorst.push_back(current);
                current = 0.0;
                inChange = false;
            }
        }
        if (int(changeWorst.size()) < kChanges) {
            state.SkipWithError("the autopilot stopped before twenty scene changes");
            return;
        }
        std::sort(changeWorst.begin(), changeWorst.end());
        std::sort(leaveFrames.begin(), leaveFrames.end());
        state.counters["changes"] = double(changeWorst.size());
        state.counters["worst_ms"] = changeWorst.back();
        state.counters["median_ms"] = changeWorst[changeWorst.size() / 2];
        if (!leaveFrames.empty()) {
            state.counters["leave_worst_ms"] = leaveFrames.back();
            state.counters["leave_median_ms"] = leaveFrames[leaveFrames.size() / 2];
        }
    }
}
BENCHMARK(BM_SceneChangeFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
