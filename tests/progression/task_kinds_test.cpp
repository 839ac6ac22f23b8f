// Every kind of task against the hub's events: what it counts and what it ignores, its done rule,
// when it writes its save record, and the kinds that complete the moment they start listening.

#include "progression/task_kinds.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/progression/task_world.h"
#include "vehicle/game_manager.h"

namespace {

using progression_test::TaskWorld;
using Security::SafeInt;

// Makes the event for one finished flip. A single event can carry several turns, and the stunts
// task adds the turns, not the events.
Flip Flipped(StuntEnum direction, int turns) {
    Flip f;
    f.StuntName = direction;
    f.Count = turns;
    return f;
}

// Makes the result of one jump, wheelie or stoppie. Only the best distance is set, as that is the
// value the rows below vary.
DistanceDependsStunts Best(int metres) {
    DistanceDependsStunts s;
    s.MaxDistance = metres;
    return s;
}

// One row of the table: how to make the task, what happens to it and how it must stand afterwards.
// The events run a second time on a task that got done, so they must be repeatable on the same
// world.
struct KindCase {
    const char* name;
    std::function<AbstractTask&(TaskWorld&)> make;
    std::function<void(TaskWorld&)> events;
    // A negative value stands for the task's own limit, for a row whose limit is known only once
    // its world exists.
    int progress;
    TaskState state;
    // Whether the save data holds a record for the task after the events. Some kinds write one at
    // each step, others only when they are done.
    bool recordWritten;
};

// GoogleTest finds this by its name and uses it in failure messages; without it the row would be
// printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Returns a recipe instead of a task, because the table is built before any test runs and there is
// no world yet to own the task.
template <class T>
std::function<AbstractTask&(TaskWorld&)> Make(int limit, std::function<void(T&)> setUp = {}) {
    // The captures are copies, since the limit and the set-up function are gone by the time the
    // recipe runs.
    return [=](TaskWorld& w) -> AbstractTask& {
        T& task = w.template Add<T>(7, limit);
        // Calling an empty std::function throws, so rows without a set-up must skip it.
        if (setUp) setUp(task);
        return task;
    };
}

// The row for unlocking all cars sets its limit to one more than this count, so that a single
// purchase is just enough whatever cars a new save starts with.
int UnlockedCars(TaskWorld& w) {
    int n = 0;
    for (const CarsData& car : w.data->GetCarsDataList()) n += car.Access == VehicleAccess::Unlocked;
    return n;
}

const KindCase kKinds[] = {
    {"DistanceKeepsTheBestRun", Make<AchieveDistanceTask>(1000),
     [](TaskWorld& w) {
         // The task keeps the larger of the two runs, so 600 stays and does not become 300 or 900.
         w.hub->AchieveDistanceTrigger(600);
         w.hub->AchieveDistanceTrigger(300);
     },
     600, TaskState::InProgress, true},
    {"DistanceDoneAtTheLimit", Make<AchieveDistanceTask>(1000),
     [](TaskWorld& w) {
         // Reaching the limit exactly is enough; it need not be passed.
         w.hub->AchieveDistanceTrigger(600);
         w.hub->AchieveDistanceTrigger(1000);
     },
     1000, TaskState::RewardAwaits, true},
    {"TotalDistanceAddsRuns", Make<TotalDistanceAchievement>(1000),
     [](TaskWorld& w) {
         // The distance is read from the game manager at each game over, whatever the cause. It
         // stays at 600 for both, so the sum is 1200 against a limit of 1000.
         GameManager::Instance()->Distance = 600;
         w.hub->GameOverTrigger(GameOverCasesEnum::RolledOver);
         w.hub->GameOverTrigger(GameOverCasesEnum::OutOfFuel);
     },
     1200, TaskState::RewardAwaits, true},
    {"BlueprintsStopAtTheLimit", Make<BlueprintTask>(5),
     [](TaskWorld& w) {
         // 3 + 4 = 7 passes the limit of 5 and ends the counting, so the last 2 is not added. The
         // progress is not cut back to the limit.
         w.hub->BlueprintPickedUpTrigger(3);
         w.hub->BlueprintPickedUpTrigger(4);
         w.hub->BlueprintPickedUpTrigger(2);
     },
     7, TaskState::RewardAwaits, true},
    {"BlueprintsWriteEachPickup", Make<BlueprintTask>(5), [](TaskWorld& w) { w.hub->BlueprintPickedUpTrigger(2); }, 2,
     TaskState::InProgress, true},
    {"BuyCarDoneOnceOnTheSecond", Make<BuyCarTask>(2),
     [](TaskWorld& w) {
         // The second purchase completes the task and the third is no longer heard, so the
         // progress is 2 and not 3.
         for (int i = 0; i < 3; ++i) w.hub->BuyCarTrigger(CarsEnum::VWBeetle);
     },
     2, TaskState::RewardAwaits, true},
    {"BuyCarWritesOnlyOnCompletion", Make<BuyCarTask>(2),
     [](TaskWorld& w) { w.hub->BuyCarTrigger(CarsEnum::VWBeetle); }, 1, TaskState::InProgress, false},
    {"BuyCarLoadedPastItsLimitStillCompletes", Make<BuyCarTask>(2, [](BuyCarTask& t) { t.Progress = 5; }),
     [](TaskWorld& w) { w.hub->BuyCarTrigger(CarsEnum::VWBeetle); }, 6, TaskState::RewardAwaits, true},
    {"CoinsAddUp", Make<CoinsCollectTask>(300),
     [](TaskWorld& w) {
         // 120 + 200 = 320, and the 20 above the limit are kept.
         w.hub->CoinPickedUpTrigger(120);
         w.hub->CoinPickedUpTrigger(200);
     },
     320, TaskState::RewardAwaits, true},
    {"HiddenCave", Make<FindHiddenCaveAchievement>(1), [](TaskWorld& w) { w.hub->HiddenCaveFoundDelegate.Invoke(); }, 1,
     TaskState::RewardAwaits, true},
    {"GameOverCountsOnlyItsCause",
     Make<GameOverTask>(2, [](GameOverTask& t) { t.GameOverState = GameOverCasesEnum::OutOfFuel; }),
     [](TaskWorld& w) {
         // Only the second event has the task's cause, which gives 1 of 2. No record is written
         // for a step that does not complete the task.
         w.hub->GameOverTrigger(GameOverCasesEnum::RolledOver);
         w.hub->GameOverTrigger(GameOverCasesEnum::OutOfFuel);
     },
     1, TaskState::InProgress, false},
    {"PropHitsOfItsKind",
     Make<HitInteractableTask>(3, [](HitInteractableTask& t) { t.InteractableType = InteractableObjectsEnum::Fence; }),
     [](TaskWorld& w) {
         // The box is ignored and the two fences count. Here the record is written although the
         // task is still at 2 of 3.
         w.hub->HitInteractableTrigger(InteractableObjectsEnum::Fence);
         w.hub->HitInteractableTrigger(InteractableObjectsEnum::Box);
         w.hub->HitInteractableTrigger(InteractableObjectsEnum::Fence);
     },
     2, TaskState::InProgress, true},
    {"Rent", Make<RentCarTask>(1), [](TaskWorld& w) { w.hub->RentCarTrigger(); }, 1, TaskState::RewardAwaits, true},
    {"BackFlipsSumTurnsAndIgnoreFrontFlips", Make<StuntsTask>(3),
     [](TaskWorld& w) {
         // The row sets no stunt, so it also fixes back flips as the default. One event with three
         // turns fills the limit of 3.
         w.hub->FlipDoneTrigger(Flipped(StuntEnum::FrontFlip, 2));
         w.hub->FlipDoneTrigger(Flipped(StuntEnum::BackFlip, 3));
     },
     3, TaskState::RewardAwaits, true},
    {"JumpKeepsTheBest", Make<StuntsTask>(20, [](StuntsTask& t) { t.StuntType = StuntEnum::Jump; }),
     [](TaskWorld& w) {
         // 15 stays the best after a jump of 12. It is below the limit of 20, so nothing is
         // recorded yet.
         w.hub->JumpDetectTrigger(Best(15));
         w.hub->JumpDetectTrigger(Best(12));
     },
     15, TaskState::InProgress, false},
    {"WheelieIgnoresStoppies", Make<StuntsTask>(10, [](StuntsTask& t) { t.StuntType = StuntEnum::Wheelie; }),
     [](TaskWorld& w) {
         // The stoppie of 40 would pass the limit of 10 if it counted; the progress of 12 shows
         // that only the wheelie did.
         w.hub->StoppieDetectTrigger(Best(40));
         w.hub->WheelieDetectTrigger(Best(12));
     },
     12, TaskState::RewardAwaits, true},
    {"UnlockAllCarsStartsFromTheSaveAndCompletesOnAPurchase",
     [](TaskWorld& w) -> AbstractTask& { return w.Add<UnlockAllCarsAchievement>(7, UnlockedCars(w) + 1); },
     [](TaskWorld& w) { w.hub->BuyCarTrigger(CarsEnum::VWBeetle); }, -1, TaskState::RewardAwaits, true},
    {"ComponentUpgradesOfItsComponent", Make<UpgradeComponentTask>(2),
     [](TaskWorld& w) {
         // No component is set on the task, so engine is the default: the wheels are ignored and
         // the two engine upgrades make 2.
         const GradeLevelData grade;
         w.hub->CarUpgradedTrigger(CarComponentsEnum::Wheels, grade);
         w.hub->CarUpgradedTrigger(CarComponentsEnum::Engine, grade);
         w.hub->CarUpgradedTrigger(CarComponentsEnum::Engine, grade);
     },
     2, TaskState::RewardAwaits, true},
    {"EquipmentBelowTheTopLevelIsNotDone",
     Make<UpgradeEquipmentTask>(1, [](UpgradeEquipmentTask& t) { t.Equipment = EquipmentEnum::Nitro; }),
     [](TaskWorld& w) {
         EquipmentData nitro;
         nitro.TypeName = EquipmentEnum::Nitro;
         // One level below the 10 that the next row uses as the top. Neither the upgrade nor
         // putting the item on or taking it off may count at this level.
         nitro.level = SafeInt(int32_t(9));
         w.hub->EquipmentUpgradedTrigger(EquipmentEnum::Nitro, nitro);
         w.hub->EquipmentEquippedTrigger(EquipmentEnum::Nitro, true);
         w.hub->EquipmentEquippedTrigger(EquipmentEnum::Nitro, false);
     },
     0, TaskState::InProgress, false},
    {"EquipmentAtTheTopLevelByAnUpgrade",
     Make<UpgradeEquipmentTask>(1, [](UpgradeEquipmentTask& t) { t.Equipment = EquipmentEnum::Nitro; }),
     [](TaskWorld& w) {
         EquipmentData data;
         data.level = SafeInt(int32_t(10));
         w.hub->EquipmentUpgradedTrigger(EquipmentEnum::Nitro, data);
     },
     1, TaskState::RewardAwaits, true},
    {"EquipmentOfAnotherKindIgnored",
     Make<UpgradeEquipmentTask>(1, [](UpgradeEquipmentTask& t) { t.Equipment = EquipmentEnum::Nitro; }),
     [](TaskWorld& w) {
         EquipmentData data;
         data.level = SafeInt(int32_t(10));
         // The data is the same as in the row above, level 10 included. Only the kind given to the
         // trigger differs, so that argument decides whether the task counts it.
         w.hub->EquipmentUpgradedTrigger(EquipmentEnum::Magnet, data);
     },
     0, TaskState::InProgress, false},
};

class TaskKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(TaskKinds, CountTheirEventsAndCompleteOnce) {
    const KindCase& c = GetParam();
    TaskWorld world;
    {
        // The total-distance row reads its runs through the game manager's instance, so one has to
        // exist before the events are raised.
        engine::Engine::ConstructionScope scope(*world.engine);
        engine::GameObject::Create("GameManager").AddComponent<GameManager>();
    }
    AbstractTask& task = c.make(world);
    // No task manager drives these tasks, so the test makes the task active by hand before it
    // listens.
    task.State = TaskState::InProgress;
    int heard = 0;
    ASSERT_TRUE(task.SubscribeOnTask([&](AbstractTask&) { ++heard; }));
    c.events(world);
    const int progress = c.progress >= 0 ? c.progress : task.Limit;
    EXPECT_EQ(task.Progress, progress);
    EXPECT_EQ(task.State, c.state);
    // Completion is announced exactly once and ends the subscription; a task still in progress has
    // announced nothing and goes on listening.
    EXPECT_EQ(heard, c.state == TaskState::RewardAwaits ? 1 : 0);
    EXPECT_EQ(task.subscribed(), c.state == TaskState::InProgress);
    const TaskData* record = world.data->GetTaskData(task.Hash);
    // Checked both ways: a record that should not be there fails the test just as a lacking one
    // does.
    ASSERT_EQ(record != nullptr, c.recordWritten);
    if (record) {
        EXPECT_EQ(record->Progress, task.Progress);
        EXPECT_EQ(record->State, task.State);
    }
    // Once done, nothing more reaches the task.
    if (task.State == TaskState::RewardAwaits) {
        // The same events again would change a task that still listened: the coins row, for one,
        // would go from 320 to 640.
        const int before = task.Progress;
        c.events(world);
        EXPECT_EQ(task.Progress, before);
    }
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Tasks, TaskKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Kinds that look at the car shown when they start listening.
TEST(TaskKindsAtSubscribe, ATopGradeOrTopLevelOnTheCarCompletesAtOnceAndTheListenerHearsIt) {
    TaskWorld world;
    DataController& data = *world.data;
    // The car has to be at its top grade before the task subscribes, because that is the moment
    // this test is about.
    data.GetCarComponentGrade(CarComponentsEnum::Engine)->PurchasedLevel = SafeInt(int32_t(20));
    EquipmentData nitro;
    nitro.TypeName = EquipmentEnum::Nitro;
    nitro.level = SafeInt(int32_t(10));
    data.GetCurrentCarData()->InventoryEquipment.push_back(nitro);

    auto& engineTask = world.Add<UpgradeComponentTask>(1, 5);
    auto& nitroTask = world.Add<UpgradeEquipmentTask>(2, 1);
    nitroTask.Equipment = EquipmentEnum::Nitro;
    // Same kind and limit as the engine task, but the wheels were not raised, so it must go on
    // listening.
    auto& wheelsTask = world.Add<UpgradeComponentTask>(3, 5);
    wheelsTask.Component = CarComponentsEnum::Wheels;
    auto& unlocks = world.Add<UnlockAllCarsAchievement>(4, 1);  // already met, but waits for a purchase
    for (AbstractTask* t : std::initializer_list<AbstractTask*>{&engineTask, &nitroTask, &wheelsTask, &unlocks}) {
        t->State = TaskState::InProgress;
        int heard = 0;
        t->SubscribeOnTask([&](AbstractTask&) { ++heard; });
        const bool expectDone = t == &engineTask || t == &nitroTask;
        EXPECT_EQ(heard, expectDone ? 1 : 0) << t->name;
        EXPECT_EQ(t->State, expectDone ? TaskState::RewardAwaits : TaskState::InProgress) << t->name;
        EXPECT_EQ(t->subscribed(), !expectDone) << t->name;
    }
    // Completing at once sets the progress to the limit of 5, although no upgrade event was
    // raised.
    EXPECT_EQ(engineTask.Progress, 5);
    // The count of unlocked cars is taken on subscribing and already meets the limit of 1, yet the
    // state checked above is still in progress.
    EXPECT_GE(unlocks.Progress, 1);
    // Completing on subscribing writes the save record too, just as completing by an event does.
    ASSERT_NE(data.GetTaskData(1), nullptr);
    EXPECT_EQ(data.GetTaskData(1)->State, TaskState::RewardAwaits);
}

}  // namespace
