// A garage frame with the opening stage up and seven cards resting on it: the game's own work of
// a frame (scene, animators, routines, interface, gathering what to draw) with the drawing
// stubbed out, and the same frame drawn by the GL renderer at 1280 x 720 with the number of GL
// draw calls it takes (run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1; skipped without a
// display). The first frames, which make the cards and upload their meshes, stay untimed.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "content/scenes.h"
#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/null/null_backend.h"
#include "platform/render/render_system.h"
#include "platform/sprites/sprite_atlas.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/text/glyph_atlas.h"
#include "platform/ui/ui_system.h"
#include "platform/window/window.h"
#include "progression/loot_box_system.h"
#include "progression/loot_stage/loot_box_open_stage.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The garage of a returning player with seven cards on the stage, one of each kind and two more.
class StageGarage {
public:
    explicit StageGarage(const std::filesystem::path& folder)
        : engine_(Config(folder)), interface_(engine_), physics_(engine_), streaming_(engine_) {
        engine_.assets().SetRoot(TW_ASSETS_DIR);
        engine_.AddSubsystem(&streaming_);
        fonts_.LoadDefaults();
        metrics_ = std::make_unique<text::FreeTypeTextMetrics>(fonts_);
        interface_.SetTextMetrics(metrics_.get());
    }
    ~StageGarage() { engine_.RemoveSubsystem(&streaming_); }

    // False when the garage or the stage did not come up.
    bool Open() {
        content::LoadDataAssets(engine_);
        content::RegisterAll(engine_);
        engine_.SetActiveScene(engine_.LoadScene("MainScene"));
        DataController::Instance()->SetIntroFinishedProp(true);
        for (int i = 0; i < 240; ++i) engine_.Step(kFrame);
        stage_ = engine_.FindObjectOfType<LootBoxOpenStage>();
        LootBoxSystem* system = LootBoxSystem::Instance();
        if (!stage_ || !system) return false;
        const std::vector<LootCardReward> cards = {
            {LootType::Coins, 150},
            {LootType::HardCurrency, 3},
            {LootType::Blueprint, 6, RarityEnum::Rare, CarsEnum::Tractor, int(EquipmentEnum::Spikes)},
            {LootType::CarKey, 2, RarityEnum::Elite, CarsEnum::SmartFortwo, std::nullopt},
            {LootType::CarPaint, 1, RarityEnum::Legendary, CarsEnum::Tractor, 1},
            {LootType::Coins, 300, RarityEnum::Uncommon, CarsEnum::Tractor, std::nullopt},
            {LootType::CarKey, 1, RarityEnum::Common, CarsEnum::VWBeetle, std::nullopt},
        };
        system->UnboxingInProgress = true;
        system->OnLootBoxOpen.Invoke(LootBoxDescription{}, LootBoxReward{cards});
        // The first card comes out as the box opens, each tap brings one more.
        for (size_t i = 0; i < cards.size(); ++i) {
            for (int f = 0; f < 80; ++f) engine_.Step(kFrame);
            if (i + 1 < cards.size()) stage_->OnClickStage();
        }
        for (int f = 0; f < 120; ++f) engine_.Step(kFrame);
        return stage_->opening() && stage_->rewardCounter() == 0;
    }
    void Frame() { engine_.Step(kFrame); }

    engine::Engine& engine() { return engine_; }
    ui::UISystem& interface() { return interface_; }
    const text::FontLibrary& fonts() const { return fonts_; }

private:
    static engine::EngineConfig Config(const std::filesystem::path& folder) {
        engine::EngineConfig config;
        config.dataFolder = folder;
        config.seed = 7;
        return config;
    }

    engine::Engine engine_;
    ui::UISystem interface_;
    physics::PhysicsWorld physics_;
    streaming::AssetStreaming streaming_;
    text::FontLibrary fonts_;
    std::unique_ptr<text::FreeTypeTextMetrics> metrics_;
    LootBoxOpenStage* stage_ = nullptr;
};

void BM_GarageFrameWithSevenCardsGameCode(benchmark::State& state) {
    engine::LogCapture quiet(true);
    testing_support::TempDir folder;
    StageGarage garage(folder.path());
    auto backend = std::make_unique<render::NullBackend>();
    render::NullBackend* null = backend.get();
    render::RenderSystem renderer(std::move(backend));
    garage.engine().AddSubsystem(&renderer);
    if (!garage.Open()) {
        state.SkipWithError("the stage did not come up");
        garage.engine().RemoveSubsystem(&renderer);
        return;
    }
    for (auto _ : state) garage.Frame();
    state.counters["draws"] = null->lastFrame().drawCalls();
    garage.engine().RemoveSubsystem(&renderer);
}
BENCHMARK(BM_GarageFrameWithSevenCardsGameCode)->Unit(benchmark::kMillisecond);

void BM_GarageFrameWithSevenCardsGl(benchmark::State& state) {
    engine::LogCapture quiet(true);
    testing_support::TempDir folder;
    StageGarage garage(folder.path());
    sprites::SpriteAtlas sprites;
    if (auto sheet = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json"))
        (void)sprites.BuildFromJson(*sheet);
    text::GlyphAtlas glyphs;
    window::WindowOptions options;
    options.vsync = false;
    auto win = window::Window::Open(garage.engine(), options);
    if (!win) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    auto backend = render::GlBackend::Create(win->gles(), sprites, garage.fonts(), glyphs);
    render::GlBackend* gl = backend.get();
    win->SetBackend(gl);
    {
        render::RenderSystem renderer(std::move(backend));
        garage.engine().AddSubsystem(&renderer);
        if (!garage.Open()) {
            state.SkipWithError("the stage did not come up");
        } else {
            uint8_t pixel[4];
            for (auto _ : state) {
                garage.Frame();
                glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
                benchmark::DoNotOptimize(pixel);
            }
            state.counters["draw_calls"] = gl->lastFrame().drawCalls;
        }
        garage.engine().RemoveSubsystem(&renderer);
    }
}
BENCHMARK(BM_GarageFrameWithSevenCardsGl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
