// The garage and its upgrade dialog as the window shows them, drawn under Xvfb with Mesa's
// software GL: the car on show, the buttons in their style colours, the labels, the dialog.
// With TW_SCREENSHOT_OUT set to a folder, the pictures are written there as PNG.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/style/style.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "tests/garage/garage_game.h"
#include "tests/platform/gl/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

using garage_test::GarageGame;
using testing_support::ColorDistance;
using testing_support::Picture;
namespace names = content::garage_names;

constexpr int kWidth = testing_support::kScreenWidth;
constexpr int kHeight = testing_support::kScreenHeight;

class GarageScreenshot : public testing_support::XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(screen_.LoadAssets(&error)) << error;
        game_ = std::make_unique<GarageGame>(
            folder_.path(), [](DataController& data) { data.SetCoinsProperty(5000); },
            [this, &error](GarageGame& game) {
                screen_.Open(game.engine, game.interface, &error, testing_support::Drawing::CapturesOnly);
            });
        ASSERT_NE(screen_.gl(), nullptr) << error;
        ASSERT_TRUE(game_->InGarage());
    }

    void TearDown() override {
        screen_.Close();
        game_.reset();
    }

    Picture Capture(const char* file) { return screen_.Capture("TW_SCREENSHOT_OUT", file); }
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

    testing_support::TempDir folder_;
    testing_support::GlScreen screen_;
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
    EXPECT_GT(ColorDistance(pic.At(carAt), camera->backgroundColor), 0.08f);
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
    EXPECT_LT(ColorDistance(pic.At({window.x + 20, window.center().y}), c.tabNormal), 0.12f);
    // The play button lies under the dim layer: darker than its own colour.
    const engine::Color play = pic.At(Rim(names::kPlay).center());
    EXPECT_GT(ColorDistance(play, c.buttonColorPositive), 0.15f);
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
