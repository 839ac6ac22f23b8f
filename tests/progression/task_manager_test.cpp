// The car's ordered tasks and the achievements: which tasks are active and listening, what a
// collect pays and writes, and what reaches the save file and comes back from it.

#include "progression/task_manager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "core/save/save_json.h"
#include "platform/engine/log.h"
#include "tests/progression/task_world.h"

namespace {

using progression_test::TaskWorld;

// Collects the states in order, so that a whole list can be compared in one check.
std::vector<TaskState> States(const std::vector<AbstractTask*>& tasks) {
    std::vector<TaskState> states;
    for (const AbstractTask* t : tasks) states.push_back(t->State);
    return states;
}

// The world must be declared first, because the references below are bound from its pointers. They
// do not follow a later world.Start(), which makes a new controller: a test that restarts has to
// go through world.data again.
struct Tasks : ::testing::Test {
    TaskWorld world;
    DataController& data = *world.data;
    TaskManager& manager = *world.tasks;
    EventTriggerCreator& hub = *world.hub;
};

TEST_F(Tasks, SortKeepsTheUnfinishedInOrderAndActivatesOnlyTheFirstThreeWaiting) {
    TaskCollection& car = world.Collection(CarsEnum::Tractor, 1, 6);
    const std::vector<TaskState> before = {TaskState::Ended, TaskState::InQueue, TaskState::RewardAwaits,
                                           TaskState::Ended, TaskState::InQueue, TaskState::InQueue};
    for (size_t i = 0; i < before.size(); ++i) car.Tasks[i]->State = before[i];
    // Sorting drops the ended tasks from the returned list but works on the same task objects, so
    // the states it sets show in the collection as well.
    const std::vector<AbstractTask*> sorted = TaskManager::SortTasks(car.Tasks);
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0], car.Tasks[1]);
    EXPECT_EQ(sorted[1], car.Tasks[2]);
    EXPECT_EQ(sorted[2], car.Tasks[4]);
    // The task awaiting its reward takes one of the three active places. So of the waiting tasks
    // at indexes 1, 4 and 5 only the first two become active, and the last stays in the queue.
    EXPECT_EQ(States(sorted), (std::vector<TaskState>{TaskState::InProgress, TaskState::RewardAwaits,
                                                      TaskState::InProgress, TaskState::InQueue}));
    EXPECT_EQ(car.Tasks.size(), 6u);  // the collection keeps its order
}

TEST_F(Tasks, InitLoadsTheRecordsAndOnlyTheActiveThreeListen) {
    TaskCollection& car = world.Collection(CarsEnum::Tractor, 1, 5);
    world.Apply();
    // Hashes start at 1, so these records belong to the tasks at indexes 0 and 2. They must be in
    // place before TasksInit, which loads them into the tasks.
    data.SetTasksData(1, TaskData{"A", TaskState::Ended, 100});
    data.SetTasksData(3, TaskData{"C", TaskState::InProgress, 70});
    int inits = 0;
    manager.InitFinishedEvent.Add([&] { ++inits; });
    manager.TasksInit();
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(manager.ActiveTaskCollection, &car);
    // The ended task takes no place, so the three active ones are at indexes 1 to 3 and the fifth
    // waits.
    EXPECT_EQ(States(car.Tasks), (std::vector<TaskState>{TaskState::Ended, TaskState::InProgress, TaskState::InProgress,
                                                         TaskState::InProgress, TaskState::InQueue}));
    EXPECT_EQ(car.Tasks[2]->Progress, 70);
    std::vector<bool> listening;
    for (const AbstractTask* t : car.Tasks) listening.push_back(t->subscribed());
    EXPECT_EQ(listening, (std::vector<bool>{false, true, true, true, false}));

    // Collecting the second task's reward and initialising again brings the fifth in.
    hub.AchieveDistanceTrigger(250);
    ASSERT_EQ(car.Tasks[1]->State, TaskState::RewardAwaits);
    EXPECT_FALSE(car.Tasks[1]->subscribed());
    // Collecting turns the task from awaiting its reward to ended, which frees its place; the next
    // TasksInit then gives that place to the fifth task.
    car.Tasks[1]->PayReward();
    manager.TasksInit();
    EXPECT_EQ(car.Tasks[1]->State, TaskState::Ended);
    EXPECT_EQ(car.Tasks[4]->State, TaskState::InProgress);
    EXPECT_TRUE(car.Tasks[4]->subscribed());
}

TEST_F(Tasks, ADoneTaskTellsItsListenerOnceAndWaitsForItsRewardToBeCollected) {
    TaskCollection& car = world.Collection(CarsEnum::Tractor, 1, 3);
    world.Apply();
    std::vector<int> done;
    manager.TaskDoneEvent.Add([&](AbstractTask& t) { done.push_back(t.Hash); });
    manager.TasksInit();
    const int coins = data.CoinsProperty().GetValue();
    // 150 passes only the first limit of 100, the others being 200 and 300. By the second run that
    // task has stopped listening, so its hash is reported once.
    hub.AchieveDistanceTrigger(150);
    hub.AchieveDistanceTrigger(160);
    EXPECT_EQ(done, std::vector<int>{1});
    EXPECT_TRUE(manager.IsAnyTaskAvaliable());
    EXPECT_EQ(data.CoinsProperty().GetValue(), coins);  // paid only when collected

    int saves = 0;
    data.OnAfterSave.Add([&] { ++saves; });
    // Three currencies in one reward, to show that each reaches its own balance and that they
    // share a single save.
    car.Tasks[0]->Rewards = {{CurrencyType::Soft, 300}, {CurrencyType::Hard, 4}, {CurrencyType::Experience, 9}};
    const int hard = data.HardCurrency().GetValue();
    car.Tasks[0]->PayReward();
    EXPECT_EQ(data.CoinsProperty().GetValue(), coins + 300);
    EXPECT_EQ(data.HardCurrency().GetValue(), hard + 4);
    EXPECT_EQ(data.ExperienceNum().GetValue(), 9);
    // The save may still be under way after the payment, so the count is only read once it has
    // finished.
    data.WaitForPendingSave();
    EXPECT_EQ(saves, 1);
    ASSERT_NE(data.GetTaskData(1), nullptr);
    EXPECT_EQ(data.GetTaskData(1)->State, TaskState::Ended);
    // The only task awaiting a reward has been collected, so there is nothing left to offer.
    EXPECT_FALSE(manager.IsAnyTaskAvaliable());
}

TEST_F(Tasks, SwitchingCarsSavesAndSilencesTheCarsTasksAndLocksOrRentalsStartNone) {
    TaskCollection& tractor = world.Collection(CarsEnum::Tractor, 1, 3);
    // The beetle's hashes start at 20, clear of the tractor's 1 to 3, because records are found by
    // hash alone.
    TaskCollection& beetle = world.Collection(CarsEnum::VWBeetle, 20, 3);
    world.Apply();
    manager.OnCarSpawn(true, *data.GetCarProperties(CarsEnum::Tractor));
    hub.AchieveDistanceTrigger(50);
    // Leaving the car both stores the progress of 50 and ends the subscriptions; the checks below
    // need both.
    manager.OnCarSwitch();
    EXPECT_FALSE(tractor.Tasks[0]->subscribed());
    ASSERT_NE(data.GetTaskData(1), nullptr);
    EXPECT_EQ(data.GetTaskData(1)->Progress, 50);

    data.SetActiveVehicle(CarsEnum::VWBeetle);
    data.AddVehicleToGameData(CarsEnum::VWBeetle)->Access = VehicleAccess::Locked;
    manager.OnCarSpawn(false, *data.GetCarProperties(CarsEnum::VWBeetle));
    for (const AbstractTask* t : beetle.Tasks) EXPECT_FALSE(t->subscribed());
    // A rented car can be driven but is treated like a locked one here: its tasks do not start.
    data.GetCarData(CarsEnum::VWBeetle)->Access = VehicleAccess::Rented;
    manager.OnCarSpawn(false, *data.GetCarProperties(CarsEnum::VWBeetle));
    for (const AbstractTask* t : beetle.Tasks) EXPECT_FALSE(t->subscribed());
    // This run would pass every limit in both collections, so the tractor's unchanged 50 shows
    // that its task is really silent.
    hub.AchieveDistanceTrigger(5000);
    EXPECT_EQ(tractor.Tasks[0]->Progress, 50);
}

TEST_F(Tasks, EveryTaskOfTheCarReachesTheFileAndOtherCarsRecordsStay) {
    TaskCollection& tractor = world.Collection(CarsEnum::Tractor, 1, 5);
    world.Collection(CarsEnum::VWBeetle, 20, 3);
    world.Apply();
    // Neither record belongs to the active car: 20 is a task of the beetle and 999 matches no task
    // at all. Saving the tractor's tasks must not drop or change them.
    data.SetTasksData(20, TaskData{"Beetle's", TaskState::RewardAwaits, 777});
    data.SetTasksData(999, TaskData{"No task knows me", TaskState::InProgress, 5});
    manager.TasksInit();
    tractor.Tasks[4]->Progress = 42;  // not among the active three
    // Copies the live tasks into the save data, and the next line writes that to the file. It is
    // called by hand because no Step has run, so the managers have not yet subscribed to the save.
    manager.SaveTasksData();
    ASSERT_TRUE(data.SaveGameData());

    world.Start();  // a new process reads the file
    DataController& again = *world.data;
    // All five have a record, including those that made no progress and the one still in the
    // queue.
    for (int hash = 1; hash <= 5; ++hash) EXPECT_NE(again.GetTaskData(hash), nullptr) << hash;
    EXPECT_EQ(again.GetTaskData(5)->Progress, 42);
    ASSERT_NE(again.GetTaskData(20), nullptr);
    EXPECT_EQ(again.GetTaskData(20)->Progress, 777);
    EXPECT_EQ(again.GetTaskData(20)->State, TaskState::RewardAwaits);
    ASSERT_NE(again.GetTaskData(999), nullptr);
    EXPECT_EQ(again.GetTaskData(999)->Progress, 5);
}

TEST_F(Tasks, EverySaveWritesEveryTaskAndAchievement) {
    world.Collection(CarsEnum::Tractor, 1, 2);
    AchievementsCollection& list = world.asset.achievements.emplace_back();
    list.Tasks.push_back(&world.Add<TotalDistanceAchievement>(500, 10000));
    world.Apply();
    world.Step();  // the managers start: the achievements listen
    EXPECT_TRUE(list.Tasks[0]->subscribed());
    list.Tasks[0]->Progress = 1234;
    // Nothing copies the tasks by hand here: the managers, subscribed since the step above, add
    // their records as part of the save.
    ASSERT_TRUE(data.SaveGameData());
    EXPECT_NE(data.GetTaskData(1), nullptr);
    EXPECT_NE(data.GetTaskData(2), nullptr);
    ASSERT_NE(data.GetTaskData(500), nullptr);
    EXPECT_EQ(data.GetTaskData(500)->Progress, 1234);
}

TEST_F(Tasks, AchievementsCountWhateverTheCarAndTakeUpAnAdoptedSave) {
    AchievementsCollection& list = world.asset.achievements.emplace_back();
    AbstractTask& total = world.Add<TotalDistanceAchievement>(500, 1000);
    AbstractTask& coins = world.Add<CoinsCollectTask>(501, 100);
    list.Tasks = {&total, &coins};
    world.Apply();
    world.Step();
    std::vector<int> done;
    world.achievements->AchievementDoneEvent.Add([&](AbstractTask& t) { done.push_back(t.Hash); });
    // Changing the car must not stop the achievements, so the coins are picked up only after it.
    data.SetActiveVehicle(CarsEnum::Porsche);
    // 120 passes the coins limit of 100, while the distance achievement ignores the event.
    hub.CoinPickedUpTrigger(120);
    EXPECT_EQ(done, std::vector<int>{501});
    EXPECT_EQ(total.State, TaskState::InProgress);

    data.SetTasksData(500, TaskData{"Adopted", TaskState::InProgress, 900});  // as a cloud copy brings it
    // The live achievement keeps its own progress, so a replaced record reaches it only when this
    // event makes the manager read the records again.
    data.CloudDataLoadedEvent.Invoke();
    EXPECT_EQ(total.Progress, 900);
}

TEST(TaskRecords, ATamperedRecordReadsAsWaitingWithNoProgressAndTheRestOfTheSaveLoads) {
    DataContainer container;
    container.Coins = Security::SafeInt(int32_t(321));
    // Starting from a valid save keeps everything but the task records sound, so that only the
    // edits below can cause a warning.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(SaveToJsonText(container));
    // The keys and values are parallel lists: the first hash goes with the first record, and so
    // on.
    j["TasksData"]["keyData"] = {1, 2, 3};
    // The first record has a state out of range, the second a negative progress, and the third is
    // good.
    j["TasksData"]["valueData"] = {{{"Name", "a"}, {"State", 7}, {"Progress", 5}},
                                   {{"Name", "b"}, {"State", 2}, {"Progress", -4}},
                                   {{"Name", "c"}, {"State", 2}, {"Progress", 40}}};
    engine::LogCapture log;
    std::string error;
    const std::unique_ptr<DataContainer> read = SaveFromJsonText(j.dump(), error);
    ASSERT_TRUE(read) << error;
    // One warning for each bad record and none for the good one.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "out of range"), 2);
    EXPECT_EQ(read->Coins.GetValue(), 321);
    ASSERT_TRUE(read->TasksData);
    struct Expect {
        int hash;
        TaskState state;
        int progress;
    };
    // One bad field resets the whole record: the first loses its valid progress of 5, and the
    // second its valid state 2, which the third record shows to be the one awaiting a reward.
    for (const Expect e :
         {Expect{1, TaskState::InQueue, 0}, Expect{2, TaskState::InQueue, 0}, Expect{3, TaskState::RewardAwaits, 40}}) {
        const TaskData* record = read->TasksData->Find(e.hash);
        ASSERT_NE(record, nullptr) << e.hash;
        EXPECT_EQ(record->State, e.state) << e.hash;
        EXPECT_EQ(record->Progress, e.progress) << e.hash;
    }
}

}  // namespace
