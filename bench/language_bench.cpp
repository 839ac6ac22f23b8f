// The cost of a language change in the loaded garage, as the player makes it from the language
// list: every bound text written again, the interface laid out again, and every shown text shaped
// and placed in glyphs the way the window draws it. Each iteration switches to the next of the
// game's languages (English, German, ..., Hindi and round again); the glyph atlas keeps what it
// rendered before, as it does in the game. Aim: well inside one 60 Hz frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "content/scenes.h"
#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/physics/physics_world.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/text/glyph_atlas.h"
#include "platform/text/text_layout.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_LanguageSwitchInTheGarage(benchmark::State& state) {
    engine::LogCapture quiet(true);
    testing_support::TempDir folder;
    engine::EngineConfig config;
    config.dataFolder = folder.path();
    engine::Engine engine(config);
    engine.assets().SetRoot(TW_ASSETS_DIR);
    ui::UISystem interface(engine);
    text::FontLibrary fonts;
    if (!fonts.LoadDefaults()) {
        state.SkipWithError("no system fonts");
        return;
    }
    text::FreeTypeTextMetrics metrics(fonts);
    interface.SetTextMetrics(&metrics);
    physics::PhysicsWorld world(engine);
    streaming::AssetStreaming streaming(engine);
    engine.AddSubsystem(&streaming);
    content::LoadDataAssets(engine);
    content::RegisterAll(engine);
    engine.SetActiveScene(engine.LoadScene("MainScene"));
    DataController::Instance()->SetIntroFinishedProp(true);  // a returning player: the garage first
    for (int i = 0; i < 240; ++i) engine.Step(kFrame);       // the garage, settled
    if (!engine.ActiveScene() || engine.ActiveScene()->name() != "Garage") {
        state.SkipWithError("the garage did not open");
        return;
    }
    localization::Localization& texts = *localization::Localization::Current();
    const std::vector<localization::Language> languages = texts.languages();

    text::GlyphAtlas atlas;
    text::TextLayout layout(fonts, atlas);
    std::vector<ui::Text*> shown;
    std::vector<text::GlyphQuad> glyphs;
    std::vector<text::SpriteQuad> sprites;
    size_t next = 0;
    int64_t textsDrawn = 0;
    for (auto _ : state) {
        texts.SetCurrentLanguage(languages[next++ % languages.size()].code);
        interface.Layout();
        shown.clear();
        engine.ForEachScene([&](const engine::Scene& scene) {
            scene.ForEachObject([&](engine::GameObject& o) {
                if (ui::Text* t = o.GetComponent<ui::Text>(); t && t->isActiveAndEnabled()) shown.push_back(t);
            });
        });
        glyphs.clear();
        sprites.clear();
        for (const ui::Text* t : shown) layout.Append(*t, 1.0f, glyphs, sprites);
        textsDrawn += int64_t(shown.size());
        benchmark::DoNotOptimize(glyphs.data());
    }
    state.counters["texts"] = benchmark::Counter(double(textsDrawn), benchmark::Counter::kAvgIterations);
    engine.RemoveSubsystem(&streaming);
}
BENCHMARK(BM_LanguageSwitchInTheGarage)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
