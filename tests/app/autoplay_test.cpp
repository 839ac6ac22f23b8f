// The whole game, headless, driven by its autopilot the way a player would: from a fresh data
// folder, and from a save on a later track with another car. Each run prints one JSON line.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sys/wait.h>

#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the game and answers the last line it printed on standard output.
nlohmann::json Autoplay(const std::filesystem::path& dataFolder, int seed) {
    const std::string command = std::string(TW_GAME_BINARY) + " --headless --autoplay --seed " + std::to_string(seed) +
                                " --data-dir " + dataFolder.string() + " --assets-dir " + TW_ASSETS_DIR +
                                " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out, last;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    for (size_t start = 0; start < out.size();) {
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        if (!line.empty()) last = line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return nlohmann::json::parse(last, nullptr, false);
}

TEST(Autoplay, AFreshPlayerDrivesAPlayableTrackAndTheSameSeedDrivesTheSameRun) {
    testing_support::TempDir first, second;
    const nlohmann::json run = Autoplay(first.path(), 7);
    ASSERT_TRUE(run.is_object());
    EXPECT_GE(run["track"].get<int>(), 1);
    EXPECT_EQ(run["car"], "Tractor");
    // One tank takes the Tractor a little over 500 m here; the jerrycans on the way (one every
    // 240 m) keep it going further.
    EXPECT_GE(run["distance"].get<int>(), 600) << run;
    EXPECT_EQ(run["bestDistance"], run["distance"]);
    EXPECT_EQ(run["scenes"], nlohmann::json::parse(R"(["IntroScene", "LevelScene", "Garage"])"));
    // The run ends by one of the game's own causes, or, refilled by the jerrycans on its way,
    // drives until the autopilot's frame budget with fuel still in the tank; it says how it went.
    if (run["gameOver"].is_null()) {
        EXPECT_GT(run["fuelLeft"].get<double>(), 0.0) << run;
    } else {
        const std::string cause = run["gameOver"].get<std::string>();
        EXPECT_TRUE(cause == "RolledOver" || cause == "OutOfFuel" || cause == "Trigerred" || cause == "DriverDown") << run;
    }
    for (const char* stunt : {"flips", "jumps", "wheelies", "stoppies"}) EXPECT_GE(run["stunts"][stunt].get<int>(), 0);
    EXPECT_GE(run["fuelLeft"].get<double>(), 0.0);
    EXPECT_LE(run["fuelLeft"].get<double>(), 1.0);
    // The pickups the run credited are in the save: a fresh player starts with no coins and 100
    // of the hard currency, and no loot box found.
    EXPECT_GT(run["coinsCollected"].get<int>(), 0) << run;
    {
        engine::EngineConfig config;
        config.dataFolder = first.path();
        engine::Engine engine(config);
        DataController* data = nullptr;
        {
            engine::Engine::ConstructionScope scope(engine);
            data = &engine::GameObject::Create("DataController").AddComponent<DataController>();
        }
        EXPECT_EQ(data->CoinsProperty().GetValue(), run["coinsCollected"].get<int>());
        EXPECT_EQ(data->HardCurrency().GetValue(), 100 + run["hardCollected"].get<int>());
        EXPECT_EQ(data->LootBoxesPickedUpCount().GetValue(), run["lootBoxes"].get<int>());
    }
    const nlohmann::json again = Autoplay(second.path(), 7);
    EXPECT_EQ(again, run);
}

TEST(Autoplay, ASaveOnALaterTrackWithAnotherCarDrivesThatCarThere) {
    testing_support::TempDir folder;
    ASSERT_TRUE(Autoplay(folder.path(), 1).is_object());  // makes the save
    {
        engine::EngineConfig config;
        config.dataFolder = folder.path();
        engine::Engine engine(config);
        auto cars = LoadCarsTable(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json").value_or(""));
        ASSERT_NE(cars, nullptr);
        DataController* controller = nullptr;
        {
            engine::Engine::ConstructionScope scope(engine);
            controller = &engine::GameObject::Create("DataController").AddComponent<DataController>();
            controller->CarProps = cars.get();
        }
        DataController& data = *controller;
        data.SetActiveTrack(3);
        CarsData* buggy = data.AddVehicleToGameData(CarsEnum::VWBuggy);
        ASSERT_NE(buggy, nullptr);
        buggy->Access = VehicleAccess::Unlocked;
        data.SetActiveVehicle(CarsEnum::VWBuggy);
        ASSERT_TRUE(data.SaveGameData());
    }
    const nlohmann::json run = Autoplay(folder.path(), 1);
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run["track"], 3);
    EXPECT_EQ(run["car"], "VWBuggy");
    EXPECT_GE(run["distance"].get<int>(), 300) << run;
    EXPECT_EQ(run["scenes"], nlohmann::json::parse(R"(["Garage", "LevelScene", "Garage"])"));
}

}  // namespace
