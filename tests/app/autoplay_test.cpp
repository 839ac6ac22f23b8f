// The whole game, headless, played by its autopilot through the buttons a player presses: from a
// fresh data folder, from a save on a later track with another car, several runs in a row, and a
// command line that asks for something that cannot be played. Each run prints one JSON line.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <functional>
#include <sys/wait.h>

#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

struct Played {
    int exitCode = -1;
    std::vector<nlohmann::json> lines;  // what stdout printed, one parsed line each
    std::string errors;                 // stderr
};

// Runs the game with `arguments` (under the locale `locale`, on the assets in `assets`) and
// collects its lines.
Played Play(const std::filesystem::path& dataFolder, const std::string& arguments, const std::string& locale = "C",
            const std::filesystem::path& assets = TW_ASSETS_DIR) {
    testing_support::TempDir errors;
    const std::filesystem::path errorFile = errors.path() / "stderr.txt";
    const std::string command = "LC_ALL=" + locale + " " + std::string(TW_GAME_BINARY) + " --headless " + arguments +
                                " --data-dir " + dataFolder.string() + " --assets-dir " + assets.string() + " 2>" +
                                errorFile.string();
    Played played;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return played;
    std::string out;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = pclose(pipe);
    played.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    played.errors = engine::ReadFile(errorFile).value_or("");
    for (size_t start = 0; start < out.size();) {
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        if (!line.empty()) played.lines.push_back(nlohmann::json::parse(line, nullptr, false));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return played;
}

// One autoplay run; its line, or null when the game did not end well with exactly one line.
nlohmann::json Autoplay(const std::filesystem::path& dataFolder, int seed) {
    const Played played = Play(dataFolder, "--autoplay --seed " + std::to_string(seed));
    EXPECT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_EQ(played.lines.size(), 1u);
    return played.lines.size() == 1 ? played.lines[0] : nlohmann::json();
}

// The balances of the save in `folder`, as the game reads them.
struct Balances {
    int coins = 0;
    int hard = 0;
    int lootBoxes = 0;
    std::map<int, TaskState> taskStates;  // by hash
};
Balances SavedBalances(const std::filesystem::path& folder) {
    engine::EngineConfig config;
    config.dataFolder = folder;
    engine::Engine engine(config);
    DataController* data = nullptr;
    {
        engine::Engine::ConstructionScope scope(engine);
        data = &engine::GameObject::Create("DataController").AddComponent<DataController>();
    }
    Balances saved{data->CoinsProperty().GetValue(),
                   data->HardCurrency().GetValue(),
                   data->LootBoxesPickedUpCount().GetValue(),
                   {}};
    if (data->GameData.TasksData) {
        const auto& keys = data->GameData.TasksData->keyData;
        for (size_t i = 0; i < keys.size(); ++i)
            saved.taskStates[keys[i]] = data->GameData.TasksData->valueData[i].State;
    }
    return saved;
}

// An int preference in the folder's "prefs.json"; -1 when it is not there.
int PrefInt(const std::filesystem::path& folder, const std::string& key) {
    const nlohmann::json prefs =
        nlohmann::json::parse(engine::ReadFile(folder / "prefs.json").value_or(""), nullptr, false);
    if (!prefs.is_object() || !prefs.contains(key) || !prefs[key].contains("int")) return -1;
    return prefs[key]["int"].get<int>();
}

// The offers file's entry of each offer, by hash.
std::map<int, nlohmann::json> OffersByHash() {
    const nlohmann::json file = nlohmann::json::parse(
        engine::ReadFile(std::string(TW_ASSETS_DIR) + "/offers.json").value_or(""), nullptr, false);
    std::map<int, nlohmann::json> offers;
    for (const auto& [list, entries] : file.items()) {
        if (!entries.is_array()) continue;
        for (const nlohmann::json& offer : entries) offers[offer["Hash"].get<int>()] = offer;
    }
    return offers;
}

// The coins and hard currency the daily gifts and the task rewards the lines say were collected
// are worth, by the game's own files, with what the store's purchases moved (price and reward)
// and the cards of the boxes opened in the garage.
struct Paid {
    int coins = 0;
    int hard = 0;
};
Paid Collected(const std::vector<nlohmann::json>& lines) {
    const auto asset = [](const char* name) {
        return nlohmann::json::parse(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/" + name).value_or(""), nullptr,
                                     false);
    };
    const nlohmann::json days = asset("daily_rewards.json")["dailyRewards"];
    std::map<int, nlohmann::json> rewards;  // of every task, by hash
    const nlohmann::json tasks = asset("tasks.json");
    for (const char* list : {"collections", "achievements"}) {
        for (const nlohmann::json& collection : tasks[list]) {
            for (const nlohmann::json& task : collection["Tasks"]) rewards[task["Hash"].get<int>()] = task["Rewards"];
        }
    }
    Paid paid;
    const auto pay = [&](const nlohmann::json& list) {
        for (const nlohmann::json& r : list) {
            if (r["currency"] == "Soft") paid.coins += r["value"].get<int>();
            if (r["currency"] == "Hard") paid.hard += r["value"].get<int>();
        }
    };
    const std::map<int, nlohmann::json> offers = OffersByHash();
    for (const nlohmann::json& line : lines) {
        if (!line["rewardsCollected"]["daily"].is_null()) pay(days[line["rewardsCollected"]["daily"].get<size_t>()]);
        for (const nlohmann::json& hash : line["rewardsCollected"]["tasks"]) pay(rewards.at(hash.get<int>()));
        if (!line["offerBought"].is_null()) {
            const nlohmann::json& offer = offers.at(line["offerBought"].get<int>());
            const nlohmann::json& payment = offer["Payment"];
            const nlohmann::json& reward = offer["Reward"];
            if (payment["type"] == "OfferPaymentCoins") paid.coins -= payment["Price"].get<int>();
            if (payment["type"] == "OfferPaymentNuts") paid.hard -= payment["Price"].get<int>();
            if (reward["type"] == "OfferRewardCoins") paid.coins += reward["Value"].get<int>();
            if (reward["type"] == "OfferRewardNuts") paid.hard += reward["Value"].get<int>();
        }
        if (line["boxOpened"].is_object()) {
            for (const nlohmann::json& card : line["boxOpened"]["cards"]) {
                if (card["type"] == "Coins") paid.coins += card["amount"].get<int>();
                if (card["type"] == "HardCurrency") paid.hard += card["amount"].get<int>();
            }
        }
    }
    return paid;
}

void ExpectAWellFormedRun(const nlohmann::json& run) {
    ASSERT_TRUE(run.is_object());
    // The run ends by one of the game's own causes, or, refilled by the jerrycans on its way,
    // drives until the autopilot's frame budget with fuel still in the tank; it says how it went.
    if (run["gameOver"].is_null()) {
        EXPECT_GT(run["fuelLeft"].get<double>(), 0.0) << run;
        EXPECT_EQ(run["stuntsBonus"], 0) << "only the game-over panel pays the bonus: " << run;
    } else {
        const std::string cause = run["gameOver"].get<std::string>();
        EXPECT_TRUE(cause == "RolledOver" || cause == "OutOfFuel" || cause == "Trigerred" || cause == "DriverDown")
            << run;
        EXPECT_GE(run["stuntsBonus"].get<int>(), 0) << run;
    }
    for (const char* stunt : {"flips", "jumps", "wheelies", "stoppies"}) EXPECT_GE(run["stunts"][stunt].get<int>(), 0);
    EXPECT_GE(run["fuelLeft"].get<double>(), 0.0);
    EXPECT_LE(run["fuelLeft"].get<double>(), 1.0);
    EXPECT_GT(run["frames"].get<int>(), 0);
}

const nlohmann::json kFromIntro = nlohmann::json::parse(R"(["IntroScene", "Garage", "LevelScene", "Garage"])");
const nlohmann::json kFromGarage = nlohmann::json::parse(R"(["Garage", "LevelScene", "Garage"])");
// The music's intro, garage and countryside layers in each of those scenes.
const nlohmann::json kMusicFromIntro = nlohmann::json::parse("[[1,0,0],[0,1,0],[0,0,1],[0,1,0]]");
const nlohmann::json kMusicFromGarage = nlohmann::json::parse("[[0,1,0],[0,0,1],[0,1,0]]");

TEST(Autoplay, AFreshPlayerGoesThroughTheGarageToAPlayableTrackAndTheSameSeedDrivesTheSameRun) {
    testing_support::TempDir first, second;
    const nlohmann::json run = Autoplay(first.path(), 7);
    ExpectAWellFormedRun(run);
    ASSERT_TRUE(run.is_object());
    EXPECT_GE(run["track"].get<int>(), 1);
    EXPECT_EQ(run["car"], "Tractor");
    // One tank takes the Tractor a little over 500 m here; the jerrycans on the way (one every
    // 240 m) keep it going further.
    EXPECT_GE(run["distance"].get<int>(), 600) << run;
    EXPECT_EQ(run["bestDistance"], run["distance"]);
    // The intro is skipped as its finish would leave it; then the garage's play button.
    EXPECT_EQ(run["scenes"], kFromIntro);
    // The pickups the run credited, the bonus the game-over panel paid and the first daily gift
    // are in the save: a fresh player starts with no coins and 100 of the hard currency, and no
    // loot box found.
    EXPECT_GT(run["coinsCollected"].get<int>(), 0) << run;
    EXPECT_EQ(run["rewardsCollected"]["daily"], 0);
    const Paid paid = Collected({run});
    const Balances saved = SavedBalances(first.path());
    EXPECT_EQ(saved.coins, run["coinsCollected"].get<int>() + run["stuntsBonus"].get<int>() + paid.coins);
    EXPECT_EQ(saved.hard, 100 + run["hardCollected"].get<int>() + paid.hard);
    EXPECT_EQ(saved.lootBoxes, run["lootBoxes"].get<int>());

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
    ExpectAWellFormedRun(run);
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run["track"], 3);
    EXPECT_EQ(run["car"], "VWBuggy");
    EXPECT_GE(run["distance"].get<int>(), 300) << run;
    EXPECT_EQ(run["scenes"], kFromGarage);
}

// A first run speaks the device's language; a language the game does not have gives English.
TEST(Autoplay, AFreshPlayerHearsTheDevicesLanguage) {
    for (const auto& [locale, code] : {std::pair{"de_DE.UTF-8", "de"}, std::pair{"ja_JP.UTF-8", "en"}}) {
        testing_support::TempDir folder;
        const Played played = Play(folder.path(), "--autoplay --frames 300 --seed 3", locale);
        ASSERT_EQ(played.lines.size(), 1u) << played.errors;
        EXPECT_EQ(played.lines[0]["language"], code) << locale;
        EXPECT_EQ(played.lines[0]["music"], kMusicFromIntro) << locale;
    }
}

TEST(Autoplay, RunsInARowEachStartFromTheGarageAndTheSaveAddsUpTheirRewards) {
    testing_support::TempDir first, second;
    // Short drives keep the test quick; each run still goes out and back through the buttons.
    const std::string arguments = "--autoplay --runs 2 --frames 900 --seed 11";
    const Played played = Play(first.path(), arguments);
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    ASSERT_EQ(played.lines.size(), 2u);
    for (const nlohmann::json& run : played.lines) ExpectAWellFormedRun(run);
    EXPECT_EQ(played.lines[0]["scenes"], kFromIntro);
    EXPECT_EQ(played.lines[1]["scenes"], kFromGarage);
    EXPECT_EQ(played.lines[0]["music"], kMusicFromIntro);
    EXPECT_EQ(played.lines[1]["music"], kMusicFromGarage);
    EXPECT_EQ(played.lines[1]["language"], "en");
    int coins = 0, hard = 0, boxes = 0;
    for (const nlohmann::json& run : played.lines) {
        EXPECT_GT(run["distance"].get<int>(), 0) << run;
        coins += run["coinsCollected"].get<int>() + run["stuntsBonus"].get<int>();
        hard += run["hardCollected"].get<int>();
        boxes += run["lootBoxes"].get<int>();
    }
    // The best distance carries from one run to the next on the same track.
    EXPECT_EQ(played.lines[1]["bestDistance"].get<int>(),
              std::max(played.lines[0]["distance"].get<int>(), played.lines[1]["distance"].get<int>()));
    // What the autopilot collected in the garage: a new player's first daily gift, and the
    // rewards of the tasks done in the first run before the second.
    EXPECT_EQ(played.lines[0]["rewardsCollected"]["daily"], 0);
    EXPECT_EQ(played.lines[0]["rewardsCollected"]["tasks"], nlohmann::json::array());
    EXPECT_EQ(played.lines[1]["rewardsCollected"]["tasks"], played.lines[0]["tasksDone"]);
    const Paid paid = Collected(played.lines);
    coins += paid.coins;
    hard += paid.hard;
    const Balances saved = SavedBalances(first.path());
    EXPECT_EQ(saved.coins, coins);
    EXPECT_EQ(saved.hard, 100 + hard);
    EXPECT_EQ(saved.lootBoxes, boxes);
    EXPECT_EQ(PrefInt(first.path(), "rewardedDaysCount"), 1);
    // Collected tasks are over; the ones done in the last run wait for their rewards.
    for (const nlohmann::json& hash : played.lines[1]["rewardsCollected"]["tasks"]) {
        EXPECT_EQ(saved.taskStates.at(hash.get<int>()), TaskState::Ended) << hash;
    }
    for (const nlohmann::json& hash : played.lines[1]["tasksDone"]) {
        EXPECT_EQ(saved.taskStates.at(hash.get<int>()), TaskState::RewardAwaits) << hash;
    }

    const Played again = Play(second.path(), arguments);
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    EXPECT_EQ(again.lines, played.lines);
}

// The box found on the first run is started, paid for (its minute costs 1 hard currency) and
// opened in the garage before the second; that line lists its cards, and the save moved by them.
TEST(Autoplay, TheBoxOfOneRunIsOpenedBeforeTheNextAndTheSaveHoldsItsCards) {
    testing_support::TempDir folder;
    const Played played = Play(folder.path(), "--autoplay --runs 2 --seed 7");
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    ASSERT_EQ(played.lines.size(), 2u);
    // Before the first run the store sold a box, opened at once.
    ASSERT_FALSE(played.lines[0]["offerBought"].is_null()) << played.lines[0];
    const nlohmann::json bought = OffersByHash().at(played.lines[0]["offerBought"].get<int>());
    EXPECT_EQ(played.lines[0]["boxOpened"]["box"], bought["Reward"]["Value"]) << played.lines[0];
    ASSERT_EQ(played.lines[0]["lootBoxes"], 1) << played.lines[0];
    const nlohmann::json& box = played.lines[1]["boxOpened"];
    ASSERT_TRUE(box.is_object()) << played.lines[1];
    EXPECT_EQ(box["box"], "NewbieCommon");
    ASSERT_EQ(box["cards"].size(), 2u);
    EXPECT_EQ(box["cards"][0]["type"], "CarPaint");
    EXPECT_EQ(box["cards"][0]["car"], "Tractor");
    int coins = 0, hard = 0;
    for (const nlohmann::json& card : box["cards"]) {
        if (card["type"] == "Coins") coins += card["amount"].get<int>();
        if (card["type"] == "HardCurrency") hard += card["amount"].get<int>();
    }
    EXPECT_EQ(coins, 100);
    coins = hard = 0;  // the cards are counted with what was collected
    for (const nlohmann::json& run : played.lines) {
        coins += run["coinsCollected"].get<int>() + run["stuntsBonus"].get<int>();
        hard += run["hardCollected"].get<int>();
    }
    // The daily gift, the task rewards, the store's purchase and the boxes' cards are paid too; the
    // paint the box's card brought was bought before the second run.
    const Paid collected = Collected(played.lines);
    ASSERT_TRUE(played.lines[1].contains("paint")) << played.lines[1];
    const nlohmann::json cars =
        nlohmann::json::parse(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json").value_or(""), nullptr, false);
    const int paintPrice = cars["cars"][0]["colors"][played.lines[1]["paint"].get<size_t>()]["price"].get<int>();
    const Balances saved = SavedBalances(folder.path());
    EXPECT_EQ(saved.coins, coins + collected.coins - paintPrice);
    EXPECT_EQ(saved.hard, 100 + hard + collected.hard - 1);
}

// Every third game over shows an interstitial, which the autopilot closes with its button; then
// it leaves as a phone player does, and the box waiting in a slot leaves a reminder a minute
// later, whose id the save already holds.
TEST(Autoplay, TheThirdGameOverShowsAnInterstitialAndLeavingLeavesAReminder) {
    testing_support::TempDir folder;
    const Played played = Play(folder.path(), "--autoplay --runs 3 --seed 7");
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    ASSERT_EQ(played.lines.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_FALSE(played.lines[i]["gameOver"].is_null()) << "every run must end in a game over: " << played.lines[i];
        EXPECT_EQ(played.lines[i]["interstitial"], i == 2) << i;
    }
    ASSERT_GT(played.lines[0]["lootBoxes"].get<int>(), 0) << "the reminder needs a box in a slot";

    // The analytics log: a "GameOver" with its cause for each run, and an "Equipment Upgraded"
    // for the item the third run's car carries.
    std::vector<std::string> causes, logged;
    for (const nlohmann::json& run : played.lines) causes.push_back(run["gameOver"].get<std::string>());
    nlohmann::json upgrades = nlohmann::json::object();
    const std::string analytics = engine::ReadFile(folder / "analytics.jsonl").value_or("");
    for (size_t start = 0; start < analytics.size();) {
        const size_t end = analytics.find('\n', start);
        const nlohmann::json event = nlohmann::json::parse(analytics.substr(start, end - start), nullptr, false);
        const nlohmann::json values = event.value("values", nlohmann::json::object());
        if (event.value("event", "") == "GameOver") logged.push_back(values.value("state", ""));
        if (event.value("event", "") == "Equipment Upgraded" && values.value("car", "") == "Tractor")
            upgrades[values.value("equipment", "")] = values.value("level", 0);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    EXPECT_EQ(logged, causes);
    ASSERT_TRUE(played.lines[2].contains("equipment")) << "by the third run the car carries an item";
    EXPECT_EQ(upgrades, played.lines[2]["equipment"]);

    const nlohmann::json notes =
        nlohmann::json::parse(engine::ReadFile(folder / "notifications.json").value_or(""), nullptr, false);
    ASSERT_TRUE(notes.is_object());
    ASSERT_EQ(notes["scheduled"].size(), 1u) << notes;
    const nlohmann::json& reminder = notes["scheduled"][0];
    const nlohmann::json texts =
        nlohmann::json::parse(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/localization.json").value_or(""));
    EXPECT_EQ(reminder["text"], texts["texts"]["UI Reminder Start Unlock Box"]["en"]);
    EXPECT_EQ(reminder["smallIcon"], "icon_0");
    EXPECT_EQ(reminder["channel"], "channel_id");
    // Written as the game left: due a minute after that.
    const auto written = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(std::filesystem::last_write_time(folder / "notifications.json"))
            .time_since_epoch());
    EXPECT_NEAR(double(reminder["fireTimeMs"].get<int64_t>() - written.count()), 60000.0, 2000.0);

    engine::EngineConfig config;
    config.dataFolder = folder.path();
    engine::Engine engine(config);
    DataController* data = nullptr;
    {
        engine::Engine::ConstructionScope scope(engine);
        data = &engine::GameObject::Create("DataController").AddComponent<DataController>();
    }
    EXPECT_EQ(data->Notifications().ReminderForgotStartUnlockBox.Id, reminder["id"].get<int>());
}

TEST(Autoplay, TheCommandLineRefusesRunsItCannotPlay) {
    struct Case {
        const char* arguments;
        const char* says;
    };
    const Case cases[] = {
        {"--autoplay --runs 0", "whole number of runs"},           {"--autoplay --runs -3", "whole number of runs"},
        {"--autoplay --runs two", "whole number of runs"},         {"--autoplay --runs 2x", "whole number of runs"},
        {"--autoplay --runs 99999999999", "whole number of runs"}, {"--runs 2", "--runs requires --autoplay"},
    };
    for (const Case& c : cases) {
        testing_support::TempDir folder;
        const Played played = Play(folder.path(), c.arguments);
        EXPECT_NE(played.exitCode, 0) << c.arguments;
        EXPECT_NE(played.errors.find(c.says), std::string::npos) << c.arguments << ": " << played.errors;
        EXPECT_TRUE(played.lines.empty()) << c.arguments;
        // Nothing was played: no save was made.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << c.arguments;
    }
}

// A game with no cars, tracks or style stops before any scene, exit code 2, naming the file and
// its fault.
TEST(Autoplay, ABrokenCarTrackOrStyleTableStopsTheGameWithCodeTwo) {
    struct Case {
        const char* file;
        std::function<void(nlohmann::json&)> breakIt;  // null: the file is removed
        const char* fault;
    };
    const Case cases[] = {
        {"cars.json", [](nlohmann::json& j) { j["cars"][2]["Price"] = "cheap"; },
         "cars.json: cars.cars[2] (VWBeetle).Price: expected an integer"},
        {"cars.json", nullptr, "cars.json: cannot be read"},
        {"tracks.json", [](nlohmann::json& j) { j = nlohmann::json::array(); }, "tracks.json: not a JSON object"},
        {"style.json", [](nlohmann::json& j) { j.erase("colors"); }, "style.json: "},
    };
    for (const Case& c : cases) {
        testing_support::TempDir folder, assets;
        std::filesystem::copy(TW_ASSETS_DIR, assets.path(), std::filesystem::copy_options::recursive);
        const std::filesystem::path table = assets / c.file;
        if (c.breakIt) {
            nlohmann::json j = nlohmann::json::parse(engine::ReadFile(table).value_or(""));
            c.breakIt(j);
            ASSERT_TRUE(engine::WriteFileAtomic(table, j.dump()));
        } else {
            std::filesystem::remove(table);
        }
        const Played played = Play(folder / "data", "--autoplay", "C", assets.path());
        EXPECT_EQ(played.exitCode, 2) << c.file;
        EXPECT_NE(played.errors.find(std::string("tarnwick: cannot start: ") + c.fault), std::string::npos)
            << played.errors;
        EXPECT_EQ(played.errors.find("scene: "), std::string::npos) << played.errors;
        EXPECT_TRUE(played.lines.empty());
    }
}

}  // namespace
