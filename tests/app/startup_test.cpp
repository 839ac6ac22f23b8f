// The game's start: the save is read, then the intro opens for a new player and the garage for
// one who has finished it, behind the fader.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "content/scenes.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/ui/ui_system.h"
#include "tests/support/temp_dir.h"

namespace {

struct Game {
    explicit Game(const std::filesystem::path& folder) : engine(Config(folder)), interface(engine) {
        engine.assets().SetRoot(TW_ASSETS_DIR);
        EXPECT_TRUE(content::LoadDataAssets(engine));
        content::RegisterAll(engine);
        engine.SetActiveScene(engine.LoadScene("MainScene"));
    }
    static engine::EngineConfig Config(const std::filesystem::path& folder) {
        engine::EngineConfig config;
        config.dataFolder = folder;
        return config;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0f / 60.0f);
    }
    engine::Engine engine;
    ui::UISystem interface;
};

TEST(Startup, ANewPlayerStartsInTheIntroAndAReturningOneInTheGarage) {
    testing_support::TempDir folder;
    {
        engine::LogCapture log(false);
        Game game(folder.path());
        game.Frames(300);
        ASSERT_NE(game.engine.ActiveScene(), nullptr);
        EXPECT_EQ(game.engine.ActiveScene()->name(), "IntroScene");
        EXPECT_TRUE(log.Contains("scene: IntroScene"));
        EXPECT_FLOAT_EQ(SceneController::Instance()->FaderAlpha(), 0.0f);

        DataController::Instance()->SetIntroFinishedProp(true);
        ASSERT_TRUE(DataController::Instance()->SaveGameData());
    }
    engine::LogCapture log(false);
    Game game(folder.path());
    game.Frames(300);
    EXPECT_EQ(game.engine.ActiveScene()->name(), "Garage");
    EXPECT_TRUE(log.Contains("scene: Garage"));
}

// The game's first headless start stores the device's settings at the desktop's tier (the middle
// one) and the consent default of the locale's region.
TEST(Startup, AFirstStartStoresTheDeviceSettingsWithTheRegionsConsentDefault) {
    for (const auto& [locale, personalised] : {std::pair{"de_DE.UTF-8", 0}, std::pair{"en_US.UTF-8", 1}}) {
        testing_support::TempDir folder;
        const std::string command = std::string("LC_ALL=") + locale + " LC_MESSAGES= LANG= " + TW_GAME_BINARY +
                                    " --headless --frames 60 --data-dir " + folder.path().string() + " --assets-dir " +
                                    TW_ASSETS_DIR + " 2>/dev/null >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const auto text = engine::ReadFile(folder / "prefs.json");
        ASSERT_TRUE(text);
        const nlohmann::json prefs = nlohmann::json::parse(*text, nullptr, false);
        const nlohmann::json expected = {
            {"settingDetails", {{"int", 1}}}, {"settingMAXFPS", {{"int", 1}}},      {"settingShadows", {{"int", 0}}},
            {"settingHighRes", {{"int", 0}}}, {"settingMusic", {{"int", 1}}},       {"settingSFX", {{"int", 1}}},
            {"settingQualityTier", {{"int", 1}}}, {"settingPersonalizedAds", {{"int", personalised}}}};
        EXPECT_EQ(prefs, expected) << locale;
    }
}

}  // namespace
