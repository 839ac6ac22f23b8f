// The game's start: the save is read, then the intro opens for a new player and the garage for
// one who has finished it, behind the fader.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "content/scenes.h"
#include "core/save/data_controller.h"
#include "core/save/save_data.h"
#include "core/save/save_json.h"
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

std::string Encrypted(const std::string& plain) {
    return Security::AESEncryption::EncryptString(plain, SaveCipherSettings());
}

// The backup of a player well into the game.
std::string GoodSave(int coins) {
    DataContainer data;
    data.Coins = Security::SafeInt(coins);
    data.IsIntroFinished = true;
    return Encrypted(SaveToJsonText(data));
}

int SavedCoins(const std::filesystem::path& file) {
    SaveLoadResult loaded = SaveData::Load(file);
    return loaded.data ? loaded.data->Coins.GetValue() : -1;
}

struct HostileSave {
    const char* name;
    std::string plain;  // encrypted with the game's own cipher
};

class HostileSaves : public testing::TestWithParam<HostileSave> {};

// A file that decrypts but holds no save, or holds JSON no reader should build, is set aside as
// it was; the backup stands in, the game starts, and the backup is never replaced by it.
TEST_P(HostileSaves, AreSetAsideAndTheBackupStandsIn) {
    testing_support::TempDir folder;
    const std::string hostile = Encrypted(GetParam().plain);
    ASSERT_FALSE(hostile.empty());
    ASSERT_TRUE(engine::WriteFileAtomic(folder / "game_data.json", hostile));
    ASSERT_TRUE(engine::WriteFileAtomic(folder / "game_data.json.bak", GoodSave(777777)));
    {
        engine::LogCapture log(false);
        Game game(folder.path());
        game.Frames(300);
        ASSERT_NE(game.engine.ActiveScene(), nullptr);
        EXPECT_EQ(game.engine.ActiveScene()->name(), "Garage");
        EXPECT_EQ(DataController::Instance()->CoinsProperty().GetValue(), 777777);
        EXPECT_TRUE(log.Contains("kept as game_data.json.bad-1"));
        ASSERT_TRUE(DataController::Instance()->SaveGameData());
        ASSERT_TRUE(DataController::Instance()->SaveGameData());
    }
    EXPECT_EQ(engine::ReadFile(folder / "game_data.json.bad-1", 16u << 20).value_or(""), hostile);
    EXPECT_EQ(SavedCoins(folder / "game_data.json.bak"), 777777);
    EXPECT_EQ(SavedCoins(folder / "game_data.json"), 777777);
}

std::string DeepSave() {
    std::string deep = R"({"PlayTime":1,"Coins":)";
    deep.append(100000, '[');
    deep.append(100000, ']');
    return deep + "}";
}

INSTANTIATE_TEST_SUITE_P(Startup, HostileSaves,
                         testing::Values(HostileSave{"Empty", "{}"}, HostileSave{"Foreign", R"({"Foo":1})"},
                                         HostileSave{"OnlyCounters", R"({"PityCounter":3,"NoAds":true})"},
                                         HostileSave{"Deep", DeepSave()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save padded with a few hundred thousand members it does not know still reads, and at once.
TEST(Startup, ASaveWithManyUnknownMembersStillLoads) {
    testing_support::TempDir folder;
    std::string plain = SaveToJsonText([] {
        DataContainer data;
        data.Coins = Security::SafeInt(4242);
        data.IsIntroFinished = true;
        return data;
    }());
    plain.pop_back();
    for (int i = 0; i < 300000; ++i) plain += ",\"x" + std::to_string(i) + "\":0";
    plain += "}";
    ASSERT_TRUE(engine::WriteFileAtomic(folder / "game_data.json", Encrypted(plain)));
    Game game(folder.path());
    game.Frames(300);
    EXPECT_EQ(game.engine.ActiveScene()->name(), "Garage");
    EXPECT_EQ(DataController::Instance()->CoinsProperty().GetValue(), 4242);
}

// Preferences nested past any sense are set aside as they were; the game starts on defaults.
TEST(Startup, DeepPreferencesAreSetAsideAndTheGameStarts) {
    testing_support::TempDir folder;
    std::string deep = R"({"settingMAXFPS":)";
    deep.append(100000, '[');
    ASSERT_TRUE(engine::WriteFileAtomic(folder / "prefs.json", deep));
    engine::LogCapture log(false);
    Game game(folder.path());
    game.Frames(300);
    ASSERT_NE(game.engine.ActiveScene(), nullptr);
    EXPECT_EQ(engine::ReadFile(folder / "prefs.json.bad-1").value_or(""), deep);
    EXPECT_TRUE(log.Contains("nested deeper than 64"));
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
            {"settingDetails", {{"int", 1}}},     {"settingMAXFPS", {{"int", 1}}},
            {"settingShadows", {{"int", 0}}},     {"settingHighRes", {{"int", 0}}},
            {"settingMusic", {{"int", 1}}},       {"settingSFX", {{"int", 1}}},
            {"settingQualityTier", {{"int", 1}}}, {"settingPersonalizedAds", {{"int", personalised}}}};
        EXPECT_EQ(prefs, expected) << locale;
    }
}

}  // namespace
