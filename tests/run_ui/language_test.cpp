// The run's screens in every language: every text follows a language change and fits its
// element, measured with the real fonts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/localization/localization.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/screen_texts.h"
#include "tests/support/temp_dir.h"
#include "vehicle/game_manager.h"
#include "vehicle/hud/run_hud.h"

namespace {

using tw_test::RunGame;

// Plays a level with text measured through FreeType, stops at the stunt line, the pause dialog,
// the game-over header and the game-over panel, and inspects the texts there. One test switches
// languages at each stop and looks for texts that were not written again; the other looks for
// texts that spill out of their elements. Both go through the stops in the same order, because
// each one is reached from the one before.
localization::Localization& Texts() { return *localization::Localization::Current(); }

class RunInLanguages : public testing::Test {
protected:
    void SetUp() override {
        // Without fonts there is nothing to measure, so the test is skipped before a game exists;
        // `game` then stays null, which the reset in TearDown accepts.
        if (!fonts_.LoadDefaults()) GTEST_SKIP() << "no system fonts";
        game = std::make_unique<RunGame>(folder.path(), [this](RunGame& g) { g.interface.SetTextMetrics(&metrics_); });
        ASSERT_TRUE(game->EnterLevel());
        game->Frames(30);
    }
    // The game was given a pointer to metrics_, and members are destroyed in reverse order, which
    // would take metrics_ and fonts_ away first. Resetting here ends the game while both still
    // exist.
    void TearDown() override { game.reset(); }

    // A jump of 12 m with a double back flip on the stunt line.
    void ShowAStunt() {
        const auto displays = game->engine.FindObjectsOfType<StuntDisplay>();
        ASSERT_FALSE(displays.empty());
        StuntDisplay& display = *displays.front();
        display.OnJump(DistanceDependsStunts{0, 12, 0}, localization::LocalizedString("UI Stunt Jump"));
        Flip flip;
        flip.Count = 2;
        display.OnFlipDetect(flip, localization::LocalizedString("UI Stunt Back Flip"));
        display.UpdateText();
        game->Frames(2);
    }

    testing_support::TempDir folder;
    std::unique_ptr<RunGame> game;
    text::FontLibrary fonts_;
    text::FreeTypeTextMetrics metrics_{fonts_};
};

TEST_F(RunInLanguages, ALanguageChangeWritesEveryShownTextAgain) {
    testing_support::AddMarkedLanguage();
    auto checkAfterChange = [&](const char* where) {
        // The previous call left "zz" current, so going through "en" makes the next switch a real
        // change. No frame is stepped here after that switch, so a text that waits for a later
        // update counts as stale.
        Texts().SetCurrentLanguage("en");
        game->Frames(2);
        Texts().SetCurrentLanguage("zz");
        const std::vector<std::string> stale = testing_support::TextsWithoutTheMark(game->engine);
        EXPECT_TRUE(stale.empty()) << where << ": " << testing::PrintToString(stale);
    };
    ShowAStunt();
    checkAfterChange("the display");
    ASSERT_TRUE(game->Tap("PauseButton"));
    checkAfterChange("the pause dialog");
    ASSERT_TRUE(game->Tap("ContinueButton"));
    game->manager()->GameOver(GameOverCasesEnum::DriverDown);
    game->Frames(10);
    checkAfterChange("the game-over header");
    game->TapAnywhere();
    game->Frames(10);
    checkAfterChange("the game-over panel");
}

TEST_F(RunInLanguages, EveryTextFitsItsElementInEveryLanguage) {
    auto check = [&](const char* where) {
        const std::vector<std::string> over = testing_support::TextsOutsideTheirElementsInEveryLanguage(game->engine);
        EXPECT_TRUE(over.empty()) << where << ": " << testing::PrintToString(over);
    };
    ShowAStunt();
    check("the display");
    ASSERT_TRUE(game->Tap("PauseButton"));
    check("the pause dialog");
    ASSERT_TRUE(game->Tap("ContinueButton"));
    game->manager()->GameOver(GameOverCasesEnum::DriverDown);
    game->Frames(10);
    check("the game-over header");
    // The tap moves the game on from the header to the panel, so the header has to be checked
    // before it.
    game->TapAnywhere();
    game->Frames(10);
    check("the game-over panel");
}

}  // namespace
