// The tasks file: the game's own file loads whole, and an entry that is wrong on its own is left
// out with one line naming it while the others load.

#include "progression/task_assets.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "progression/task_kinds.h"
#include "tests/progression/progression_world.h"

namespace {

// Builds one valid task entry. The extra text goes in just before the closing brace, so it has to
// begin with its own comma. An extra that holds a second "Rewards" key repeats the one already
// written, and the reward cases below count on the later one being read.
std::string Entry(int hash, const std::string& extra = "", const std::string& type = "CoinsCollectTask") {
    return R"({"type": ")" + type + R"(", "Hash": )" + std::to_string(hash) +
           R"(, "Description": "task_coins", "Limit": 10, "Rewards": [{"currency": "Soft", "value": 5}])" + extra + "}";
}

TEST(TasksFile, TheGamesFileLoadsEveryEntryAndEveryCarStartsWithReachableTasks) {
    engine::LogCapture log;
    const std::unique_ptr<TasksAsset> asset = LoadTasksTable(progression_test::AssetText("tasks.json"));
    ASSERT_TRUE(asset);
    // An entry that is left out costs a warning, so zero warnings means that nothing in the file
    // was skipped.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
    EXPECT_EQ(asset->collections.size(), 18u);
    std::set<CarsEnum> cars;
    for (const TaskCollection& c : asset->collections) {
        cars.insert(c.CarTypeName);
        // With fewer tasks than this a car could not fill all its active places even at the start.
        ASSERT_GE(c.Tasks.size(), size_t(TaskManager::ActiveTasksNum)) << ToString(c.CarTypeName);
        // Props and caves have nothing that raises their events on the tracks yet.
        for (const AbstractTask* t : c.Tasks) {
            // A task of either kind could never be finished, and it would hold one of the car's
            // active places for good. Only the cars' lists are checked for this, not the
            // achievements.
            EXPECT_EQ(dynamic_cast<const HitInteractableTask*>(t), nullptr) << t->name;
            EXPECT_EQ(dynamic_cast<const FindHiddenCaveAchievement*>(t), nullptr) << t->name;
        }
    }
    // Together with the 18 collections above, 18 distinct cars prove that no car has two
    // collections.
    EXPECT_EQ(cars.size(), 18u);
    ASSERT_EQ(asset->achievements.size(), 1u);
    EXPECT_GE(asset->achievements[0].Tasks.size(), 10u);

    // The checks from here on depend on the order in the file: the tractor's collection comes
    // first, and its first three tasks are the ones a new player meets.
    const TaskCollection& tractor = asset->collections.front();
    ASSERT_EQ(tractor.CarTypeName, CarsEnum::Tractor);
    EXPECT_NE(dynamic_cast<const AchieveDistanceTask*>(tractor.Tasks[0]), nullptr);
    EXPECT_EQ(tractor.Tasks[0]->Limit, 500);
    EXPECT_NE(dynamic_cast<const CoinsCollectTask*>(tractor.Tasks[1]), nullptr);
    EXPECT_EQ(tractor.Tasks[1]->Limit, 300);
    const auto* flips = dynamic_cast<const StuntsTask*>(tractor.Tasks[2]);
    // This has to stop the test, because the next line reads through the pointer.
    ASSERT_NE(flips, nullptr);
    EXPECT_EQ(flips->Limit, 2);
}

TEST(TasksFile, AnEntryWrongOnItsOwnIsLeftOutWithOneLineNamingIt) {
    struct Case {
        const char* fault;
        std::string entry;
        const char* logged;
    };
    // Apart from the first case, which reuses hash 1 on purpose, the entries take hashes 2 to 8,
    // which nothing else in the text uses, so a clash of hashes cannot hide the fault being tried.
    // StuntType appears twice: a coins task does not know the parameter at all, while a stunts
    // task knows it but not the value Cartwheel.
    const Case cases[] = {
        {"a hash another task took", Entry(1), "is taken"},
        {"a limit below one", R"({"type": "CoinsCollectTask", "Hash": 2, "Description": "task_coins", "Limit": 0})",
         "Limit"},
        {"a loot-box reward", Entry(3, R"(, "Rewards": [{"currency": "LootBox", "value": 1}])"), "LootBox"},
        {"an ad reward", Entry(4, R"(, "Rewards": [{"currency": "Ads", "value": 1}])"), "Ads"},
        {"more rewards than slots",
         Entry(
             5,
             R"(, "Rewards": [{"currency": "Soft", "value": 1}, {"currency": "Soft", "value": 1}, {"currency": "Soft", "value": 1}, {"currency": "Hard", "value": 1}])"),
         "at most"},
        {"an unknown kind", Entry(6, "", "FlyToTheMoonTask"), "FlyToTheMoonTask"},
        {"an unknown parameter", Entry(7, R"(, "StuntType": "BackFlip")"), "StuntType"},
        {"a bad parameter value", Entry(8, R"(, "StuntType": "Cartwheel")", "StuntsTask"), "Cartwheel"},
    };
    for (const Case& c : cases) {
        // The faulty entry sits between two good ones, hashes 1 and 10, so the test sees both that
        // loading goes on after the fault and that the order is kept. The achievement with hash
        // 900 shows that the next section is still read.
        const std::string text = R"({"collections": [{"CarTypeName": "Tractor", "Tasks": [)" + Entry(1) + ", " +
                                 c.entry + ", " + Entry(10) + R"(]}], "achievements": [{"Tasks": [)" + Entry(900) +
                                 "]}]}";
        // A new capture for each case starts the counts again from zero.
        engine::LogCapture log;
        const std::unique_ptr<TasksAsset> asset = LoadTasksTable(text);
        ASSERT_TRUE(asset) << c.fault;
        ASSERT_EQ(asset->collections.size(), 1u);
        const std::vector<AbstractTask*>& tasks = asset->collections[0].Tasks;
        // Three entries went in and two came out.
        ASSERT_EQ(tasks.size(), 2u) << c.fault;
        EXPECT_EQ(tasks[0]->Hash, 1);
        EXPECT_EQ(tasks[1]->Hash, 10);
        ASSERT_EQ(asset->achievements.size(), 1u);
        EXPECT_EQ(asset->achievements[0].Tasks.size(), 1u) << c.fault;
        // One warning in all, one with the fault's own word and one with the entry's place: the
        // three counts can only hold together if a single line carries both. Tasks[1] is the index
        // in the file, counted from zero.
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1) << c.fault;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, c.logged), 1) << c.fault;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Tasks[1]"), 1) << c.fault;
    }
}

TEST(TasksFile, HashesAreUniqueAcrossTasksAndAchievements) {
    const std::string text = R"({"collections": [{"CarTypeName": "Tractor", "Tasks": [)" + Entry(900) +
                             R"(]}], "achievements": [{"Tasks": [)" + Entry(900) + ", " + Entry(901) + "]}]}";
    engine::LogCapture log;
    const std::unique_ptr<TasksAsset> asset = LoadTasksTable(text);
    ASSERT_TRUE(asset);
    // The car's task with hash 900 is read first and keeps it, so the achievement with the same
    // hash is the one dropped.
    ASSERT_EQ(asset->achievements[0].Tasks.size(), 1u);
    EXPECT_EQ(asset->achievements[0].Tasks[0]->Hash, 901);
    // The logged index is the position in the file. The survivor, 901, was at index 1 there but
    // stands at index 0 in the loaded list.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "achievements[0].Tasks[0].Hash"), 1);
}

// A fault in the file's structure gives a null result and one error, where a fault in a single
// entry gives a warning and a usable asset.
TEST(TasksFile, AFileThatIsNotATasksFileIsRefusedWithALine) {
    // The last text is well-formed JSON with an unknown car. That refuses the whole file, unlike
    // an unknown kind of task, which costs only its own entry.
    for (const char* text :
         {"", "[1, 2]", "{\"collections\": {}}", R"({"collections": [{"CarTypeName": "Spaceship", "Tasks": []}]})"}) {
        engine::LogCapture log;
        EXPECT_FALSE(LoadTasksTable(text)) << text;
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1) << text;
    }
}

}  // namespace
