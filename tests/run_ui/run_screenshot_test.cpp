// The run's screen as drawn: the whole game under Xvfb with Mesa's software GL, a picture of the
// run with its heads-up display and one of the game-over panel, checked for their key parts.
// With TW_RUN_SCREENSHOTS set to a folder, the two pictures are written there.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/style/style.h"
#include "garage/run/game_over_dialog.h"
#include "garage/run/run_screen.h"
#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "tests/platform/gl/screen_picture.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"
#include "vehicle/game_manager.h"

namespace {

using testing_support::Picture;

constexpr int kWidth = testing_support::kScreenWidth;
constexpr int kHeight = testing_support::kScreenHeight;

class RunPictures : public testing_support::XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(screen_.LoadAssets(&error)) << error;
        game_ = std::make_unique<tw_test::RunGame>(folder_.path(), [this, &error](tw_test::RunGame& game) {
            screen_.Open(game.engine, game.interface, &error, testing_support::Drawing::CapturesOnly);
        });
        ASSERT_NE(screen_.gl(), nullptr) << error;
        ASSERT_TRUE(game_->EnterLevel());
    }

    void TearDown() override {
        screen_.Close();
        game_.reset();
    }

    Picture Capture(const char* file) { return screen_.Capture("TW_RUN_SCREENSHOTS", file); }
    ui::Rect RectOf(const std::string& name) const {
        const engine::GameObject* o = game_->Find(name);
        const ui::RectTransform* r = o ? o->GetComponent<ui::RectTransform>() : nullptr;
        return r ? r->ScreenRect() : ui::Rect{};
    }
    testing_support::TempDir folder_;
    testing_support::GlScreen screen_;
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
    EXPECT_GT(run.Count(RectOf("Distance"), style->colors.mainText, 0.06f), 150);
    // The fuel bar's fill in the car's fuel colour, its track in the bar colour.
    const engine::GameObject* fill = game_->Find("FuelBarFill");
    ASSERT_NE(fill, nullptr);
    const engine::Color fuelColour = fill->GetComponent<ui::Image>()->color;
    ui::Rect fillBox = RectOf("FuelBarFill");
    fillBox.width *= std::max(0.05f, fill->transform().localScale().x);
    EXPECT_GT(run.Count(fillBox, fuelColour, 0.06f), int(fillBox.width * fillBox.height * 0.6f));
    EXPECT_GT(run.Count(RectOf("NitroBar"), style->colors.progressBarNormal, 0.06f), 200);
    // The pause button in its colour.
    const ui::Rect pause = RectOf("PauseButton");
    EXPECT_GT(run.Count(pause, style->colors.buttonColorDark, 0.06f), int(pause.width * pause.height * 0.4f));
    game_->Release("GasPedal");

    ASSERT_TRUE(game_->manager()->GameOver(GameOverCasesEnum::OutOfFuel));
    game_->TapAnywhere();
    game_->Frames(30);  // the body fades in
    const Picture over = Capture("game_over.png");
    // The cause in the title colour, the distance in the main colour.
    EXPECT_EQ(game_->TextOf("Title"), "Out of fuel!");
    EXPECT_GT(over.Count(RectOf("Title"), style->colors.dialogTitle, 0.08f), 300);
    EXPECT_GT(over.Count(RectOf("GameOverDistance"), style->colors.mainText, 0.06f), 150);
    EXPECT_EQ(game_->Find("TapHint"), nullptr);
    // The garage button in its colour around its label.
    const ui::Rect garage = RectOf("GarageButton");
    EXPECT_GT(over.Count(garage, style->colors.buttonColorNeutral, 0.06f), int(garage.width * garage.height * 0.4f));
    EXPECT_GT(over.Count(garage, style->colors.mainText, 0.06f), 100);  // the label
    // The heads-up display is gone.
    EXPECT_EQ(game_->GroupAlpha("InGame"), 0.0f);
    EXPECT_EQ(over.Count(RectOf("FuelBarFill"), fuelColour, 0.02f) < fillBox.width * fillBox.height * 0.2f, true);
}

}  // namespace
