// The economy and the loot-box queue in the game's persistent scene, with the game's own data and
// with a broken economics file: the game starts either way.

#include <filesystem>

#include <gtest/gtest.h>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/ui/ui_system.h"
#include "progression/economics_manager.h"
#include "tests/progression/progression_world.h"
#include "tests/support/temp_dir.h"

namespace {

// Starts the game on a given save folder and assets folder. The interface is built from the
// engine, so the engine must stay declared first; it is then also destroyed last.
struct Game {
    Game(const std::filesystem::path& data, const std::filesystem::path& assetsRoot)
        : engine(Config(data)), interface(engine) {
        engine.assets().SetRoot(assetsRoot);
        // The result is kept rather than asserted, since the broken-file test expects false here
        // and still goes on to load the scene.
        loaded = content::LoadDataAssets(engine);
        content::RegisterAll(engine);
        engine.SetActiveScene(engine.LoadScene("MainScene"));
    }
    // Static because it runs in the initialiser list, before any member exists.
    static engine::EngineConfig Config(const std::filesystem::path& folder) {
        engine::EngineConfig config;
        config.dataFolder = folder;
        return config;
    }
    engine::Engine engine;
    ui::UISystem interface;
    bool loaded = false;
};

TEST(MainScene, TheEconomyTakesItsDataFromTheGamesFile) {
    testing_support::TempDir data;
    engine::LogCapture log;
    Game game(data.path(), TW_ASSETS_DIR);
    EXPECT_TRUE(game.loaded);
    game.engine.StepSeconds(0.5f);
    EconomicsManager* economy = EconomicsManager::Instance();
    ASSERT_TRUE(economy);
    EXPECT_FALSE(economy->DenominationList.empty());
    EXPECT_GT(economy->LootboxCollectedToDropIndex.Length(), 0);
}

TEST(MainScene, ABrokenEconomicsFileIsReportedAndTheGameRunsOnWithDefaults) {
    for (const char* broken : {"", "{\"containers\": [{\"name\": 5}]}"}) {
        // Both folders are declared before the game, so they outlive it.
        testing_support::TempDir data, assets;
        // The other data files are copied intact, which leaves the economics file as the one
        // possible cause of the failed load.
        for (const char* file : {"cars.json", "tracks.json", "localization.json"}) {
            std::filesystem::copy_file(std::filesystem::path(TW_ASSETS_DIR) / file, assets / file);
        }
        // When the text is empty nothing is written, and the load meets a folder without
        // economics.json; otherwise it meets valid JSON with a number as a name.
        if (*broken) {
            ASSERT_TRUE(engine::WriteFileAtomic(assets / "economics.json", broken));
        }
        // The capture must exist before the game, because the data is loaded inside the
        // constructor.
        engine::LogCapture log;
        Game game(data.path(), assets.path());
        EXPECT_FALSE(game.loaded);
        // Exactly one line is expected, so a repeated report fails as much as a silent one.
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "economics: "), 1) << broken;
        game.engine.StepSeconds(2.0f);
        EconomicsManager* economy = EconomicsManager::Instance();
        ASSERT_TRUE(economy);
        // With no usable file to read from, this value has to come from the defaults.
        EXPECT_EQ(economy->Stunts.FlipValue, 100);
        EXPECT_EQ(economy->CoinsCount().GetValue(), 0);
        EXPECT_TRUE(economy->BuyWithNuts(10));  // the fresh save's hard currency still works
    }
}

}  // namespace
