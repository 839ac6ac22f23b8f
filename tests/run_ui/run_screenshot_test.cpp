// The run's screen as drawn: the whole game under Xvfb with Mesa's software GL, a picture of the
// run with its heads-up display and one of the game-over panel, checked for their key parts.
// With TW_RUN_SCREENSHOTS set to a folder, the two pictures are written there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/style/style.h"
#include "garage/run/game_over_dialog.h"
#include "garage/run/run_screen.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/gl/screenshot.h"
#include "platform/render/render_system.h"
#include "platform/sprites/sprite_atlas.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/text/glyph_atlas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/window/window.h"
#include "tests/platform/gl/xvfb_display.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"
#include "vehicle/game_manager.h"

namespace {

using testing_support::XvfbDisplay;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Picture {
    std::vector<uint8_t> rgba;  // top row first
    int width = 0;
    int height = 0;
    engine::Color At(glm::vec2 screen) const {
        const int x = std::clamp(int(screen.x), 0, width - 1);
        const int y = std::clamp(height - 1 - int(screen.y), 0, height - 1);
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
    }
    // Pixels inside `box` within `tolerance` of `colour` on every channel.
    int CountNear(const ui::Rect& box, engine::Color colour, float tolerance) const {
        int n = 0;
        for (int y = int(box.y); y < int(box.y + box.height); ++y) {
            for (int x = int(box.x); x < int(box.x + box.width); ++x) {
                const engine::Color c = At({float(x), float(y)});
                if (std::fabs(c.r - colour.r) <= tolerance && std::fabs(c.g - colour.g) <= tolerance &&
                    std::fabs(c.b - colour.b) <= tolerance) {
                    ++n;
                }
            }
        }
        return n;
    }
};

class RunPictures : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!XvfbDisplay::Installed()) return;
        display_ = new XvfbDisplay();
        if (!display_->Start(kWidth, kHeight, &displayError_)) {
            delete display_;
            display_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NE(display_, nullptr) << displayError_;
        ASSERT_TRUE(fonts_.LoadDefaults());
        metrics_ = std::make_unique<text::FreeTypeTextMetrics>(fonts_);
        const auto sheet = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json");
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sprites_.BuildFromJson(*sheet));
        game_ = std::make_unique<tw_test::RunGame>(folder_.path(), [this](tw_test::RunGame& game) {
            game.interface.SetTextMetrics(metrics_.get());
            window::WindowOptions options;
            options.vsync = false;
            window_ = window::Window::Open(game.engine, options);
            if (!window_) return;
            auto backend = render::GlBackend::Create(window_->gles(), sprites_, fonts_, glyphs_);
            if (!backend) return;
            gl_ = backend.get();
            window_->SetBackend(gl_);
            renderer_ = std::make_unique<render::RenderSystem>(std::move(backend));
            game.engine.AddSubsystem(renderer_.get());
        });
        ASSERT_NE(gl_, nullptr);
        ASSERT_TRUE(game_->EnterLevel());
    }

    void TearDown() override {
        if (game_ && renderer_) game_->engine.RemoveSubsystem(renderer_.get());
        renderer_.reset();
        window_.reset();
        game_.reset();
    }

    Picture Capture(const char* file) {
        gl_->RequestCapture();
        game_->Frames(1);
        Picture p;
        EXPECT_TRUE(gl_->TakeCapture(p.rgba, p.width, p.height));
        if (const char* folder = std::getenv("TW_RUN_SCREENSHOTS"); folder && *folder) {
            EXPECT_TRUE(render::WritePng(std::string(folder) + "/" + file, p.rgba, p.width, p.height));
        }
        return p;
    }
    ui::Rect RectOf(const std::string& name) const {
        const engine::GameObject* o = game_->Find(name);
        const ui::RectTransform* r = o ? o->GetComponent<ui::RectTransform>() : nullptr;
        return r ? r->ScreenRect() : ui::Rect{};
    }
    static inline XvfbDisplay* display_ = nullptr;
    static inline std::string displayError_;
    testing_support::TempDir folder_;
    text::FontLibrary fonts_;
    std::unique_ptr<text::FreeTypeTextMetrics> metrics_;
    sprites::SpriteAtlas sprites_;
    text::GlyphAtlas glyphs_;
    std::unique_ptr<window::Window> window_;
    render::GlBackend* gl_ = nullptr;
    std::unique_ptr<render::RenderSystem> renderer_;
    std::unique_ptr<tw_test::RunGame> game_;
};

TEST_F(RunPictures, TheRunWithItsDisplayAndTheGameOverPanel) {
    const Style* style = Style::Instance();
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(game_->Press("GasPedal"));
    game_->Frames(150);
    const Picture run = Capture("run_hud.png");
    ASSERT_EQ(run.width, kWidth);
    ASSERT_EQ(run.height, kHeight);

    // The distance read-out: its words, drawn in the main text colour.
    const std::string distance = game_->TextOf("Distance");
    EXPECT_FALSE(distance.empty());
    EXPECT_NE(distance, "0m");
    EXPECT_GT(run.CountNear(RectOf("Distance"), style->colors.mainText, 0.06f), 150);
    // The fuel bar's fill in the car's fuel colour, its track in the bar colour.
    const engine::GameObject* fill = game_->Find("FuelBarFill");
    ASSERT_NE(fill, nullptr);
    const engine::Color fuelColour = fill->GetComponent<ui::Image>()->color;
    ui::Rect fillBox = RectOf("FuelBarFill");
    fillBox.width *= std::max(0.05f, fill->transform().localScale().x);
    EXPECT_GT(run.CountNear(fillBox, fuelColour, 0.06f), int(fillBox.width * fillBox.height * 0.6f));
    EXPECT_GT(run.CountNear(RectOf("NitroBar"), style->colors.progressBarNormal, 0.06f), 200);
    // The pause button in its colour.
    const ui::Rect pause = RectOf("PauseButton");
    EXPECT_GT(run.CountNear(pause, style->colors.buttonColorDark, 0.06f), int(pause.width * pause.height * 0.4f));
    game_->Release("GasPedal");

    ASSERT_TRUE(game_->manager()->GameOver(GameOverCasesEnum::OutOfFuel));
    game_->TapAnywhere();
    game_->Frames(2);
    const Picture over = Capture("game_over.png");
    // The cause in the title colour, the distance in the main colour.
    EXPECT_EQ(game_->TextOf("Title"), "Out of fuel!");
    EXPECT_GT(over.CountNear(RectOf("Title"), style->colors.dialogTitle, 0.08f), 300);
    EXPECT_GT(over.CountNear(RectOf("GameOverDistance"), style->colors.mainText, 0.06f), 150);
    EXPECT_EQ(game_->Find("TapHint"), nullptr);
    // The garage button in its colour around its label.
    const ui::Rect garage = RectOf("GarageButton");
    EXPECT_GT(over.CountNear(garage, style->colors.buttonColorNeutral, 0.06f), int(garage.width * garage.height * 0.4f));
    EXPECT_GT(over.CountNear(garage, style->colors.mainText, 0.06f), 100);  // the label
    // The heads-up display is gone.
    EXPECT_EQ(game_->GroupAlpha("InGame"), 0.0f);
    EXPECT_EQ(over.CountNear(RectOf("FuelBarFill"), fuelColour, 0.02f) < fillBox.width * fillBox.height * 0.2f, true);
}

}  // namespace
