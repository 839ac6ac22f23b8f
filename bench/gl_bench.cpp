// Frame time of the GL renderer on the run test scene at 1280 x 720: a window on the display in
// $DISPLAY (run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software renderer).
// Each iteration is one whole engine frame: gather, draw, read back one pixel to wait for the GL.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "platform/engine/file_io.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/render_system.h"
#include "platform/sprites/sprite_atlas.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/text/glyph_atlas.h"
#include "platform/window/window.h"
#include "tests/platform/gl/run_scene.h"

static void BM_RunSceneFrame(benchmark::State& state) {
    engine::Engine engine;
    engine.SetActiveScene(&engine.CreateScene("Run"));
    ui::UISystem ui(engine);
    text::FontLibrary fonts;
    fonts.LoadDefaults();
    text::FreeTypeTextMetrics metrics(fonts);
    ui.SetTextMetrics(&metrics);
    sprites::SpriteAtlas sprites;
    if (auto sheet = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json"))
        (void)sprites.BuildFromJson(*sheet);
    text::GlyphAtlas glyphs;
    window::WindowOptions options;
    options.vsync = false;
    auto win = window::Window::Open(engine, options);
    if (!win) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    auto backend = render::GlBackend::Create(win->gles(), sprites, fonts, glyphs);
    render::GlBackend* gl = backend.get();
    win->SetBackend(gl);
    {
        render::RenderSystem renderer(std::move(backend));
        engine.AddSubsystem(&renderer);
        testing_support::BuildRunScene({1280.0f, 720.0f});
        engine.Step(1.0f / 60.0f);  // first frame uploads everything
        uint8_t pixel[4];
        for (auto _ : state) {
            engine.Step(1.0f / 60.0f);
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            benchmark::DoNotOptimize(pixel);
        }
        state.counters["draw_calls"] = gl->lastFrame().drawCalls;
        engine.RemoveSubsystem(&renderer);
    }
}
BENCHMARK(BM_RunSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
