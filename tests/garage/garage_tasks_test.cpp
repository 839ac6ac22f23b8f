// The tasks and achievements in the garage as a player meets them: the buttons' counts and
// badges, the toasts, the dialog's rows and their collect buttons, and the daily gift taken
// out of the way first.

#include <gtest/gtest.h>

#include "content/garage/garage_tasks_ui.h"
#include "core/events/event_trigger_creator.h"
#include "core/style/style.h"
#include "platform/anim/animation.h"
#include "platform/localization/localization.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "progression/daily_rewards.h"
#include "progression/task_manager.h"
#include "progression/task_ui.h"
#include "tests/garage/garage_game.h"
#include "tests/support/temp_dir.h"

namespace {

namespace names = content::garage_names;
using garage_test::GarageGame;
using Quoravel::UI::DailyTaskUI;
using Quoravel::UI::TasksAchievementsDialog;

// Each test gets its own game, built on a temporary folder. The folder is declared before the game
// because members are built in order and destroyed in reverse, so the path exists before the game
// starts and outlasts it. The tests raise gameplay events or set task fields directly, then read
// the result from the live UI components.
struct GarageTasks : ::testing::Test {
    testing_support::TempDir folder;
    std::unique_ptr<GarageGame> game = std::make_unique<GarageGame>(folder.path());

    void SetUp() override {
        // The first day's gift comes first; collect it so the buttons are free.
        auto* daily = game->engine.FindObjectOfType<Quoravel::UI::DailyRewardsDialog>();
        ASSERT_NE(daily, nullptr);
        // The loop stops at the frame the gift appears. The limit of 400 frames makes a gift that
        // never comes fail the next assertion instead of hanging the run.
        for (int i = 0; i < 400 && !daily->visible; ++i) game->Frame();
        ASSERT_TRUE(daily->visible);
        game->AwaitAnimations();
        ASSERT_TRUE(game->Click(names::kDailyCollect));
        game->AwaitAnimations();
    }
    // Fetched anew on each call. The manager's pointer is dereferenced at once, so it must not be
    // null here; the test that removes a car's collection stops calling this once that car is
    // active.
    const std::vector<AbstractTask*>& Tasks() { return *TaskManager::Instance()->GetTaskCollectionData(); }
    template <class T>
    T& Find(const char* name) {
        engine::GameObject* o = game->Object(name);
        // ASSERT_NE cannot be used here, since it returns without a value and this function
        // returns a reference.
        EXPECT_NE(o, nullptr) << name;
        return *o->GetComponent<T>();
    }
    TasksAchievementsDialog& Dialog() { return Find<TasksAchievementsDialog>(names::kTasksDialog); }
    // Looks the row up by its present place, so after a collect Row(0) is whichever row stands
    // first then. An index past the end throws through at().
    DailyTaskUI& Row(int i) { return *Dialog().tasksItemsUI.at(size_t(i)).Get(); }
    std::string Title(DailyTaskUI& row) { return row.taskTitle->gameObject().GetComponent<ui::Text>()->text(); }
};

TEST_F(GarageTasks, AReachedGoalCountsOnTheButtonShowsItsToastAndWaitsInItsRowUntilCollectedOnce) {
    TasksButton& button = Find<TasksButton>(names::kTasksButton);
    ASSERT_EQ(Tasks().size(), 10u);
    EXPECT_EQ(button.progressText->text(), "0/10");
    EXPECT_FALSE(button.indicator->activeSelf());

    // The 520 m reported overshoot the goal of 500, yet the row below must read 500 / 500.
    EventTriggerCreator::Instance()->AchieveDistanceTrigger(520);  // the Tractor's first task: 500 m
    EXPECT_EQ(button.progressText->text(), "1/10");
    EXPECT_FLOAT_EQ(button.progressImage->fillAmount(), 0.1f);
    EXPECT_TRUE(button.indicator->activeSelf());
    auto& toast = Find<ToastTaskDone>(names::kToastTaskDone);
    EXPECT_TRUE(toast.visible);
    EXPECT_EQ(toast.image->sprite, Tasks()[0]->Image);
    EXPECT_EQ(toast.description->gameObject().GetComponent<ui::Text>()->text(), "Reach 500 m in one run");
    // The checks after 170 and 190 frames bracket the toast's end, so hiding too early or too late
    // both fail.
    game->Frames(170);
    EXPECT_TRUE(toast.visible);
    game->Frames(20);  // 3 s of game time
    EXPECT_FALSE(toast.visible);

    ASSERT_TRUE(game->Click(names::kTasksButton));
    game->AwaitAnimations();
    ASSERT_TRUE(Dialog().visible);
    DailyTaskUI& first = Row(0);
    EXPECT_EQ(first.task, Tasks()[0]);
    EXPECT_EQ(Title(first), "Reach 500 m in one run");
    EXPECT_EQ(first.rewardProgressText->text(), "500 / 500");
    EXPECT_FLOAT_EQ(first.rewardProgress->fillAmount(), 1.0f);
    EXPECT_EQ(first.buttonText->gameObject().GetComponent<ui::Text>()->text(), "Collect");
    EXPECT_TRUE(first.button->gameObject().activeSelf());
    // A task still counting shows its progress and no button.
    EXPECT_EQ(Row(1).task, Tasks()[1]);
    EXPECT_FALSE(Row(1).button->gameObject().activeSelf());
    EXPECT_TRUE(Row(1).rewardProgressBar->activeSelf());
    const Style& style = *Style::Instance();
    EXPECT_EQ(first.buttonImage->color, style.colors.buttonColorPositive);

    // Read before the click, so the check below measures only what collecting adds: one reward,
    // although the button handler runs twice.
    const int coins = game->Data().CoinsProperty().GetValue();
    ASSERT_TRUE(game->Click(names::TaskRowButtonName(0)));
    first.OnButtonClick();  // a second tap as the row hides
    EXPECT_EQ(game->Data().CoinsProperty().GetValue(), coins + Tasks()[0]->Rewards[0].value);
    EXPECT_EQ(Tasks()[0]->State, TaskState::Ended);
    game->AwaitAnimations();
    // The fourth task moved in and counts; the collected row went last.
    EXPECT_EQ(Row(0).task, Tasks()[1]);
    EXPECT_EQ(Row(2).task, Tasks()[3]);
    EXPECT_TRUE(Tasks()[3]->subscribed());
    EXPECT_FALSE(button.indicator->activeSelf());
    // A collected task still counts as done, so the count stays at 1 while the badge goes out
    // because nothing waits to be collected.
    EXPECT_EQ(button.progressText->text(), "1/10");
}

TEST_F(GarageTasks, ClosingTheDialogBeforeTheRowHasHiddenStillBringsTheNextTaskInOnce) {
    EventTriggerCreator::Instance()->CoinPickedUpTrigger(300);  // the second task: 300 coins
    ASSERT_TRUE(game->Click(names::kTasksButton));
    game->AwaitAnimations();
    int inits = 0;
    // Added after the goal is reached, so it counts only the initialisations that follow from
    // collecting and closing.
    TaskManager::Instance()->InitFinishedEvent.Add([&] { ++inits; });
    ASSERT_TRUE(game->Click(names::TaskRowButtonName(1)));
    // No frames are awaited between the two clicks, so the dialog closes while the row is still
    // hiding. A count of 0 would mean the next task never came in, and 2 that it was brought in
    // twice.
    ASSERT_TRUE(game->Click(names::kTasksDialogClose));
    game->AwaitAnimations();
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(Tasks()[1]->State, TaskState::Ended);
    EXPECT_EQ(Tasks()[3]->State, TaskState::InProgress);
    EXPECT_TRUE(Tasks()[3]->subscribed());
}

TEST_F(GarageTasks, ATaskTheDialogMovesUpCountsAtOnce) {
    // Collected without the tasks being initialised again: the dialog's own sort brings the
    // fourth task up, and it listens from then on.
    Tasks()[0]->State = TaskState::Ended;
    Dialog().OnTasksInitialized();
    // With task 0 ended, the three rows hold tasks 1, 2 and 3, so the fourth task lands in the
    // last row.
    EXPECT_EQ(Row(2).task, Tasks()[3]);
    ASSERT_EQ(Tasks()[3]->State, TaskState::InProgress);
    EXPECT_TRUE(Tasks()[3]->subscribed());
    EventTriggerCreator::Instance()->JumpDetectTrigger(DistanceDependsStunts{0, 0, 7});
    EXPECT_EQ(Tasks()[3]->Progress, 7);
}

TEST_F(GarageTasks, RowsShowProgressClampedAFreeGoalFullAndNothingStaleForACarWithoutTasks) {
    TasksAchievementsDialog& dialog = Dialog();
    AbstractTask& task = *Tasks()[1];
    // Progress beyond the limit: the row caps its text at 1000 / 1000 and its bar at 1.
    task.Progress = 1200;
    task.Limit = 1000;
    dialog.OnTasksInitialized();
    EXPECT_EQ(Row(1).rewardProgressText->text(), "1000 / 1000");
    EXPECT_FLOAT_EQ(Row(1).rewardProgress->fillAmount(), 1.0f);
    // Built by hand and pointed at the row's own text, so Update overwrites what the row wrote.
    // This display does not cap the progress and puts no spaces around the slash.
    TaskInfoDisplay info;
    info.text = Row(1).rewardProgressText;
    info.task = &task;
    info.Update();
    EXPECT_EQ(Row(1).rewardProgressText->text(), "1200/1000");
    task.Progress = 0;
    // With a limit of 0 there is no fraction to work out from 0 / 0; the bar must read full.
    task.Limit = 0;
    dialog.OnTasksInitialized();
    EXPECT_FLOAT_EQ(Row(1).rewardProgress->fillAmount(), 1.0f);

    // Every task of the car collected: the all-done note and no rows.
    for (AbstractTask* t : Tasks()) t->State = TaskState::Ended;
    dialog.OnTasksInitialized();
    EXPECT_TRUE(dialog.allTasksCompleted->activeSelf());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Row(i).gameObject().activeSelf());
    TasksButton& button = Find<TasksButton>(names::kTasksButton);
    button.ForceButtonUpdate();
    EXPECT_EQ(button.progressText->text(), "10/10");
    EXPECT_FALSE(button.indicator->activeSelf());

    // Puts the tasks back in progress, so the empty rows checked next come from the missing
    // collection and not from finished tasks.
    for (AbstractTask* t : Tasks()) t->State = TaskState::InProgress;
    dialog.OnTasksInitialized();
    // A car the tasks file forgot: no rows, not the last car's.
    std::vector<TaskCollection*>& collections = TaskManager::Instance()->TaskCollections;
    std::erase_if(collections, [](const TaskCollection* c) { return c->CarTypeName == CarsEnum::VWBeetle; });
    game->Data().SetActiveVehicle(CarsEnum::VWBeetle);
    dialog.OnTasksInitialized();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Row(i).gameObject().activeSelf());
        EXPECT_EQ(Row(i).task, nullptr);
    }
    // Having no tasks is not the same as having finished them all, so the note must stay hidden.
    EXPECT_FALSE(dialog.allTasksCompleted->activeSelf());
}

TEST_F(GarageTasks, AnAchievementShowsItsToastWithTheShineFromItsFirstFrame) {
    auto& toast = Find<ToastAchievementDone>(names::kToastAchievementDone);
    EventTriggerCreator::Instance()->RentCarTrigger();
    for (int i = 0; i < 4; ++i) EventTriggerCreator::Instance()->RentCarTrigger();  // five rentals
    EXPECT_TRUE(toast.visible);
    // Found by its derived type but held as a TasksButton, whose progress text and badge it
    // shares.
    TasksButton& button = Find<AchievementsButton>(names::kAchievementsButton);
    // Taken from the list itself, so adding achievements does not break the expected text.
    const size_t total = AchievementsManager::Instance()->GetAchievementsList()->size();
    EXPECT_EQ(button.progressText->text(), "1/" + std::to_string(total));
    EXPECT_TRUE(button.indicator->activeSelf());
    ASSERT_TRUE(toast.animationShine);
    // No frame has run since the trigger, so the shine must be switched on and playing as soon as
    // the toast is shown.
    EXPECT_TRUE(toast.animationShine->gameObject().activeSelf());
    EXPECT_TRUE(toast.animationShine->IsPlaying());
    game->Frames(200);
    EXPECT_FALSE(toast.visible);
    EXPECT_FALSE(toast.animationShine->gameObject().activeSelf());
    // The shine is rewound as well as hidden, so its time is back at the start once the toast has
    // gone.
    EXPECT_FLOAT_EQ(toast.animationShine->time(), 0.0f);
}

}  // namespace
