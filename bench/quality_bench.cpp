// Frame time of a real run at each graphics tier, drawn by the GL renderer at 1280 x 720: the
// whole game under the display in $DISPLAY (run under xvfb-run; with LIBGL_ALWAYS_SOFTWARE=1 it
// is Mesa's software renderer). Each iteration is one engine frame of the run with the throttle
// held, waiting for the GL to finish. At the highest tier the shadow pass is also timed alone
// (the counter shadow_pass_ms, from a separate stretch of frames that wait around the pass).

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "platform/engine/log.h"
#include "tests/platform/gl/screen_picture.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"

namespace {

void BM_RunFrameAtTier(benchmark::State& state) {
    const int tier = int(state.range(0));
    engine::LogCapture quiet(true);
    testing_support::TempDir folder;
    testing_support::GlScreen screen;
    std::string error;
    if (!screen.LoadAssets(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto game = std::make_unique<tw_test::RunGame>(folder.path(), [&](tw_test::RunGame& g) {
        engine::Prefs& prefs = g.engine.prefs();
        prefs.SetInt("settingQualityTier", tier);
        for (const char* key : {"settingMAXFPS", "settingDetails"}) prefs.SetInt(key, tier > 0 ? 1 : 0);
        for (const char* key : {"settingShadows", "settingHighRes"}) prefs.SetInt(key, tier > 1 ? 1 : 0);
        screen.Open(g.engine, g.interface, &error, testing_support::Drawing::CapturesOnly);
    });
    if (!screen.gl() || !game->EnterLevel() || !game->Press("GasPedal")) {
        state.SkipWithError(("no run to draw: " + error + " (run under xvfb-run)").c_str());
        screen.Close();
        return;
    }
    game->Frames(30);
    screen.SetDrawing(testing_support::Drawing::EveryFrame);
    game->Frames(2);  // uploads
    uint8_t pixel[4];
    for (auto _ : state) {
        game->engine.Step(tw_test::RunGame::kFrame);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel);
    }
    const render::GlFrameCounters last = screen.gl()->lastFrame();
    state.counters["draw_calls"] = last.drawCalls;
    state.counters["shadow_casters"] = last.shadowCasters;
    state.counters["scene_width"] = last.sceneWidth;
    if (tier == 2) {
        screen.gl()->MeasureShadowPass(true);
        double total = 0.0;
        constexpr int kFrames = 30;
        for (int i = 0; i < kFrames; ++i) {
            game->engine.Step(tw_test::RunGame::kFrame);
            total += screen.gl()->lastFrame().shadowPassMs;
        }
        state.counters["shadow_pass_ms"] = total / kFrames;
    }
    screen.Close();
    game.reset();
}
// The same stretch of road at every tier: a fixed count of frames, timed on the wall clock (the
// software renderer draws on threads of its own).
BENCHMARK(BM_RunFrameAtTier)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("tier")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->UseRealTime();

}  // namespace
