// The garage and its upgrade dialog as the window shows them, drawn under Xvfb with Mesa's
// software GL: the car on show, the buttons in their style colours, the labels, the dialog.
// With TW_SCREENSHOT_OUT set to a folder, the two pictures are written there as PNG.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/style/style.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/gl/screenshot.h"
#include "platform/render/render_system.h"
#include "platform/sprites/sprite_atlas.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/text/glyph_atlas.h"
#include "platform/ui/graphic.h"
#include "platform/window/window.h"
#include "tests/garage/garage_game.h"
#include "tests/platform/gl/xvfb_display.h"
#include "tests/support/temp_dir.h"

namespace {

using garage_test::GarageGame;
namespace names = content::garage_names;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Picture {
    std::vector<uint8_t> rgba;  // top row first
    int width = 0;
    int height = 0;
    engine::Color At(glm::vec2 screen) const {
        const int x = std::clamp(int(screen.x), 0, width - 1);
        const int y = std::clamp(height - 1 - int(screen.y), 0, height - 1);
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
    }
    // Pixels inside `box` within `tolerance` of `color`.
    int Count(const ui::Rect& box, engine::Color color, float tolerance) const {
        int n = 0;
        for (int y = int(box.y); y < int(box.y + box.height); ++y) {
            for (int x = int(box.x); x < int(box.x + box.width); ++x) {
                const engine::Color c = At({float(x), float(y)});
                if (std::max({std::fabs(c.r - color.r), std::fabs(c.g - color.g), std::fabs(c.b - color.b)}) <= tolerance) ++n;
            }
        }
        return n;
    }
};

float Distance(engine::Color a, engine::Color b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

class GarageScreenshot : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testing_support::XvfbDisplay::Installed()) return;
        display_ = new testing_support::XvfbDisplay();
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
        if (!testing_support::XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NE(display_, nullptr) << displayError_;
        ASSERT_TRUE(fonts_.LoadDefaults());
        auto sheet = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json");
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sprites_.BuildFromJson(*sheet));
        game_ = std::make_unique<GarageGame>(
            folder_.path(), [](DataController& data) { data.SetCoinsProperty(5000); },
            [this](GarageGame& game) {
                metrics_ = std::make_unique<text::FreeTypeTextMetrics>(fonts_);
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
        ASSERT_TRUE(game_->InGarage());
    }

    void TearDown() override {
        if (game_ && renderer_) game_->engine.RemoveSubsystem(renderer_.get());
        renderer_.reset();
        window_.reset();
        game_.reset();
    }

    Picture Capture(const char* file) {
        gl_->RequestCapture();
        game_->Frame();
        Picture p;
        EXPECT_TRUE(gl_->TakeCapture(p.rgba, p.width, p.height));
        if (const char* out = std::getenv("TW_SCREENSHOT_OUT"); out && *out) {
            EXPECT_TRUE(render::WritePng(std::filesystem::path(out) / file, p.rgba, p.width, p.height));
        }
        return p;
    }
    ui::Rect RectOf(const std::string& name) {
        return game_->Object(name)->GetComponent<ui::RectTransform>()->ScreenRect();
    }
    // A strip along the inside of a button's lower edge, under its label.
    ui::Rect Rim(const std::string& name) {
        const ui::Rect r = RectOf(name);
        return {r.x + r.width * 0.2f, r.y + r.height * 0.08f, r.width * 0.6f, r.height * 0.1f};
    }
    // Most of the rim has the style colour (the button sprite keeps its colour in the middle).
    void ExpectColoured(const Picture& pic, const std::string& name, engine::Color color) {
        ExpectColoured(pic, name, Rim(name), color);
    }
    void ExpectColoured(const Picture& pic, const std::string& name, const ui::Rect& rim, engine::Color color) {
        const int area = int(rim.width) * int(rim.height);
        EXPECT_GT(pic.Count(rim, color, 0.12f), area / 2) << name << " is not drawn in its style colour";
    }

    static inline testing_support::XvfbDisplay* display_ = nullptr;
    static inline std::string displayError_;
    testing_support::TempDir folder_;
    text::FontLibrary fonts_;
    std::unique_ptr<text::FreeTypeTextMetrics> metrics_;
    sprites::SpriteAtlas sprites_;
    text::GlyphAtlas glyphs_;
    std::unique_ptr<window::Window> window_;
    render::GlBackend* gl_ = nullptr;
    std::unique_ptr<render::RenderSystem> renderer_;
    std::unique_ptr<GarageGame> game_;
};

TEST_F(GarageScreenshot, TheGarageShowsTheCarAndEveryButtonInItsStyleColour) {
    const Picture pic = Capture("garage.png");
    ASSERT_EQ(pic.width, kWidth);
    ASSERT_EQ(pic.height, kHeight);
    const Style::Colors& c = Style::Instance()->colors;

    ExpectColoured(pic, names::kPlay, c.buttonColorPositive);
    ExpectColoured(pic, names::kPrev, c.buttonColorNeutral);
    ExpectColoured(pic, names::kNext, c.buttonColorNeutral);
    ExpectColoured(pic, names::kToStreet, c.tabSelected);
    ExpectColoured(pic, names::kToGarage, c.tabNormal);
    ExpectColoured(pic, names::kDowngradeToggle, c.buttonColorNeutral);
    // Upgrade buttons: dark beside the picture, the price in positive green below it.
    for (int i = 0; i < 4; ++i) {
        const std::string name = names::UpgradeButtonName(i);
        const ui::Rect r = RectOf(name);
        ExpectColoured(pic, name, {r.x + r.width * 0.03f, r.y + r.height * 0.5f, r.width * 0.1f, r.height * 0.3f}, c.buttonColorDark);
        ExpectColoured(pic, name + "PriceBackground", c.buttonColorPositive);
    }

    // Labels: white glyph pixels inside the play button and the counter.
    const engine::Color white{1, 1, 1, 1};
    EXPECT_GT(pic.Count(RectOf(names::kPlay), white, 0.05f), 150);
    EXPECT_GT(pic.Count(RectOf("CurrentCar"), white, 0.05f), 40);
    // The car on show stands in the middle of the picture, in its paint rather than the backdrop.
    auto* camera = render::Camera::main();
    ASSERT_NE(camera, nullptr);
    const glm::vec2 carAt = glm::vec2(camera->WorldToScreenPoint(game_->Switcher()->CurrentVehicle->transform().position() +
                                                                 glm::vec3(0.0f, 0.9f, 0.0f)));
    EXPECT_GT(Distance(pic.At(carAt), camera->backgroundColor), 0.08f);
    EXPECT_GT(carAt.x, kWidth * 0.25f);
    EXPECT_LT(carAt.x, kWidth * 0.75f);
}

TEST_F(GarageScreenshot, TheUpgradeDialogShowsItsWindowPriceAndButtons) {
    ASSERT_TRUE(game_->Click(names::UpgradeButtonName(0)));
    const Picture pic = Capture("upgrade_dialog.png");
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(pic, names::kAccept, c.buttonColorPositive);
    ExpectColoured(pic, names::kReject, c.buttonColorNegative);
    // The title in the dialog-title colour, the price in white on the accept button.
    EXPECT_GT(pic.Count(RectOf("UpgradeDialogTitle"), c.dialogTitle, 0.1f), 80);
    EXPECT_GT(pic.Count(RectOf("UpgradeDialogPrice"), {1, 1, 1, 1}, 0.05f), 60);
    // The window itself, away from its texts.
    const ui::Rect window = RectOf("UpgradeDialogWindow");
    EXPECT_LT(Distance(pic.At({window.x + 20, window.center().y}), c.tabNormal), 0.12f);
    // The play button lies under the dim layer: darker than its own colour.
    const engine::Color play = pic.At(Rim(names::kPlay).center());
    EXPECT_GT(Distance(play, c.buttonColorPositive), 0.15f);
}

TEST_F(GarageScreenshot, ALockedCarShowsItsKeysAndTheRentOffer) {
    ASSERT_TRUE(game_->Click(names::kNext));
    game_->Settle();
    const Picture pic = Capture("unlock_panel.png");
    const Style::Colors& c = Style::Instance()->colors;
    ExpectColoured(pic, names::kRent, c.buttonColorPositive);
    ExpectColoured(pic, names::kUnlock, c.buttonColorDark);
    ExpectColoured(pic, names::kPlay, c.buttonColorNeutral);
    EXPECT_GT(pic.Count(RectOf("KeysCount"), {1, 1, 1, 1}, 0.05f), 60);
    EXPECT_GT(pic.Count(RectOf("RentPriceText"), {1, 1, 1, 1}, 0.05f), 40);
    // No upgrade buttons for a car the player does not own.
    const ui::Rect upgrade = RectOf(names::UpgradeButtonName(0));
    EXPECT_LT(pic.Count(upgrade, c.buttonColorDark, 0.03f), int(upgrade.width * upgrade.height) / 10);
}

}  // namespace
