// The game-over panel's numbers, the stunt bonus, the loot box of the run and the garage hint,
// each checked against the save written when the player leaves for the garage.

#include <gtest/gtest.h>

#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "garage/run/game_over_dialog.h"
#include "garage/run/run_screen.h"
#include "platform/engine/game_object.h"
#include "platform/localization/localization.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "progression/economics_manager.h"
#include "progression/loot_box_system.h"
#include "progression/task_manager.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"
#include "vehicle/game_manager.h"
#include "vehicle/hud/run_hud.h"
#include "vehicle/stunt_detector.h"

namespace {

using tw_test::RunGame;

class GameOverScreen : public testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<RunGame>(folder.path());
        ASSERT_TRUE(game->EnterLevel());
        run = game->manager();
        economy = EconomicsManager::Instance();
        boxes = LootBoxSystem::Instance();
        ASSERT_NE(economy, nullptr);
        ASSERT_NE(boxes, nullptr);
    }
    void TearDown() override { game.reset(); }

    GameOverDialog& Dialog() const {
        return *game->screen()->GameOverDialog->gameObject().GetComponent<GameOverDialog>();
    }
    static std::string Shown(const engine::Ref<ui::Text>& text) { return text ? text->text() : "<none>"; }
    void Drive(int frames) {
        ASSERT_TRUE(game->Press("GasPedal"));
        game->Frames(frames);
        game->Release("GasPedal");
    }
    static int QueuedBoxes(const DataContainer& save) {
        int queued = 0;
        for (const LootBoxDescription& slot : save.PendingLootBoxes) queued += slot.State != LootBoxSlotStateEnum::None;
        return queued;
    }

    testing_support::TempDir folder;
    std::unique_ptr<RunGame> game;
    GameManager* run = nullptr;
    EconomicsManager* economy = nullptr;
    LootBoxSystem* boxes = nullptr;
};

TEST_F(GameOverScreen, ShowsWhatTheRunEarnedAndTheSaveKeepsIt) {
    const int startCoins = economy->CoinsCount();
    const int startExperience = DataController::Instance()->ExperienceNum();
    Drive(180);
    // Coins picked up along the way (some from the road itself), and a long jump for the bonus.
    economy->SetCoinsCount(economy->CoinsCount() + 35);
    const int collected = economy->CoinsCount() - startCoins;
    run->StuntsDetector->JumpProps.TotalDistance = 60;
    const int bonus = economy->GetStuntsBonus();
    ASSERT_GT(bonus, 0);

    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::OutOfFuel));
    // The car stops where the run ended: a coin it rolled into on the way to the garage would
    // be no part of what this run shows.
    physics::Rigidbody* body =
        run->CurrentVehicleProperties->ActiveVehicleController->gameObject().GetComponent<physics::Rigidbody>();
    ASSERT_NE(body, nullptr);
    body->SetIsKinematic(true);
    const int distance = run->Distance;
    game->TapAnywhere();
    ASSERT_GT(distance, 0);
    EXPECT_EQ(game->TextOf("Title"), "Out of fuel!");
    const GameOverDialog& dialog = Dialog();
    EXPECT_EQ(dialog.distanceText->gameObject().GetComponent<ui::Text>()->text(), std::to_string(distance) + "m");
    // The coins the run brought in leave out the bonus paid in the same step.
    EXPECT_EQ(Shown(dialog.collectedCoinsText), std::to_string(collected));
    EXPECT_EQ(Shown(dialog.stuntsBonusText), std::to_string(bonus));
    EXPECT_EQ(Shown(dialog.experienceText), std::to_string(run->ThisGameExperience));
    EXPECT_EQ(economy->CoinsCount(), startCoins + collected + bonus);
    // A first run on the track is a record.
    EXPECT_TRUE(dialog.newHighscore->enabled());

    const int experience = run->ThisGameExperience;
    ASSERT_TRUE(game->Tap("GarageButton"));
    ASSERT_TRUE(game->WaitForScene("Garage"));
    run = nullptr;  // gone with the level
    auto save = game->ReadSave();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(int(save->Coins), startCoins + collected + bonus);
    EXPECT_EQ(int(save->ExperienceNum), startExperience + experience);
    const int track = GameManager::ActiveTrackIndex();
    ASSERT_LT(size_t(track), save->TrackSaves.size());
    EXPECT_EQ(int(save->TrackSaves[size_t(track)].maxDistance), distance);
    EXPECT_EQ(int(save->TrackSaves[size_t(track)].lastDistance), distance);
}

// A revived run that ends again is paid only what came after the first game over: the coins and
// the stunts of the revived part; the box and the run's experience count once.
TEST_F(GameOverScreen, ARevivedRunIsPaidOnlyWhatItEarnedSinceTheLastGameOver) {
    const int startExperience = DataController::Instance()->ExperienceNum();
    Drive(180);
    economy->SetCoinsCount(economy->CoinsCount() + 35);
    run->StuntsDetector->JumpProps.TotalDistance = 60;
    const int firstBonus = economy->GetStuntsBonus();
    ASSERT_GT(firstBonus, 0);
    run->LootBoxCollected = true;
    boxes->LootBoxPickedUpNum = 1;
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::OutOfFuel));
    game->TapAnywhere();
    EXPECT_TRUE(Dialog().boxQueued);
    EXPECT_EQ(Dialog().shownBonus, firstBonus);
    const int firstExperience = Dialog().shownExperience;
    EXPECT_EQ(firstExperience, GameManager::kRunExperience + GameManager::kRecordExperience);
    const int afterFirst = economy->CoinsCount();
    const int boxesAfterFirst = boxes->LootBoxPickedUpNum;

    ASSERT_TRUE(game->Tap("ReviveButton"));
    game->Frames(30);
    economy->SetCoinsCount(economy->CoinsCount() + 12);
    run->StuntsDetector->JumpProps.TotalDistance = 100;
    const int moreBonus = economy->GetStuntsBonus() - firstBonus;
    ASSERT_GT(moreBonus, 0);
    const int beforeSecond = economy->CoinsCount();
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::RolledOver));
    // Parked where it ended, so no coin it rolls into later blurs the sums.
    run->CurrentVehicleProperties->ActiveVehicleController->gameObject()
        .GetComponent<physics::Rigidbody>()
        ->SetIsKinematic(true);
    game->TapAnywhere();
    const GameOverDialog& dialog = Dialog();
    EXPECT_EQ(dialog.shownCoins, beforeSecond - afterFirst);
    EXPECT_GE(dialog.shownCoins, 12);
    EXPECT_EQ(dialog.shownBonus, moreBonus);
    EXPECT_EQ(Shown(dialog.stuntsBonusText), std::to_string(moreBonus));
    EXPECT_EQ(dialog.shownExperience, 0);  // the record was already counted
    EXPECT_EQ(economy->CoinsCount(), beforeSecond + moreBonus);
    EXPECT_FALSE(dialog.boxQueued);
    EXPECT_EQ(boxes->LootBoxPickedUpNum, boxesAfterFirst);
    EXPECT_EQ(DataController::Instance()->ExperienceNum(), startExperience + firstExperience);

    const int final = economy->CoinsCount();
    ASSERT_TRUE(game->Tap("GarageButton"));
    ASSERT_TRUE(game->WaitForScene("Garage"));
    run = nullptr;
    auto save = game->ReadSave();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(int(save->Coins), final);
    EXPECT_EQ(int(save->ExperienceNum), startExperience + firstExperience);
    EXPECT_EQ(QueuedBoxes(*save), 1);
}

// A closed level leaves nothing in the streaming service: every segment it fetched, and every
// fetch still on its way, is given back, run after run.
TEST_F(GameOverScreen, AClosedLevelReleasesEveryStreamingRequest) {
    for (int runs = 0; runs < 3; ++runs) {
        // On the last run the road's next fetch is still on its way when the level closes.
        if (runs == 2) game->streaming.SetCompletionFrames(100000);
        Drive(runs == 2 ? 900 : 240);
        EXPECT_GT(game->streaming.liveHandleCount(), 0);
        ASSERT_TRUE(run->GameOver(GameOverCasesEnum::OutOfFuel));
        game->TapAnywhere();
        ASSERT_TRUE(game->Tap("GarageButton"));
        ASSERT_TRUE(game->WaitForScene("Garage"));
        game->Frames(5);
        EXPECT_EQ(game->streaming.liveHandleCount(), 0) << "after run " << runs + 1;
        game->streaming.SetCompletionFrames(1);
        ASSERT_TRUE(game->Tap("PlayButton"));
        ASSERT_TRUE(game->WaitForRun("LevelScene"));
        run = game->manager();
    }
}

// The record mark shows for a tie; the burst only for a distance beyond the best.
struct RecordCase {
    int bestBelowDistance;  // the stored best is the run's distance minus this
    bool mark;
    int bursts;
};

class GameOverRecord : public GameOverScreen, public testing::WithParamInterface<RecordCase> {};

TEST_P(GameOverRecord, MarkAndBurst) {
    Drive(150);
    const int distance = run->Distance;
    ASSERT_GT(distance, 2);
    TrackSave* track = DataController::Instance()->GetTrackSave(GameManager::ActiveTrackIndex());
    ASSERT_NE(track, nullptr);
    track->maxDistance = distance - GetParam().bestBelowDistance;
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::RolledOver));
    EXPECT_EQ(Dialog().newHighscore->enabled(), GetParam().mark);
    const NewHighscoreEffects* burst = game->engine.FindObjectOfType<NewHighscoreEffects>();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->bursts, GetParam().bursts);
}

INSTANTIATE_TEST_SUITE_P(Run, GameOverRecord,
                         testing::Values(RecordCase{1, true, 1}, RecordCase{0, true, 0}, RecordCase{-1, false, 0}));

TEST_F(GameOverScreen, ABoxFoundOnThisRunIsQueuedOnceAndAStaleCountQueuesNothing) {
    // A count left over from an earlier run means nothing for this one.
    boxes->LootBoxPickedUpNum = 0;
    ASSERT_TRUE(game->Tap("PauseButton"));
    game->Frames(10);
    boxes->LootBoxPickedUpNum = 3;  // as a run that ended without the screen seeing it
    // A player with three boxes in all sees the restart button on the panel.
    DataController::Instance()->SetLootBoxesPickedUpCount(3);
    ASSERT_TRUE(game->Tap("PauseRestartButton"));
    ASSERT_TRUE(game->WaitForRun("LevelScene"));
    run = game->manager();
    EXPECT_EQ(boxes->LootBoxPickedUpNum, 0);
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::RolledOver));
    game->TapAnywhere();
    EXPECT_EQ(game->Find("LootBox"), nullptr);
    EXPECT_FALSE(Dialog().boxQueued);

    // The next run finds two boxes: one is queued.
    ASSERT_TRUE(game->Tap("RestartButton"));
    ASSERT_TRUE(game->WaitForRun("LevelScene"));
    run = game->manager();
    run->LootBoxCollected = true;
    boxes->LootBoxPickedUpNum = 1;  // the first box, counted as the pickup counts it
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::DriverDown));
    EXPECT_EQ(boxes->LootBoxPickedUpNum, 2);
    game->TapAnywhere();
    EXPECT_EQ(game->TextOf("Title"), "Driver down!");
    EXPECT_TRUE(Dialog().boxQueued);
    EXPECT_NE(game->Find("LootBox"), nullptr);
    EXPECT_NE(game->Find("BoxTitle"), nullptr);
    EXPECT_EQ(game->Find("NoFreeSlot"), nullptr);
    ASSERT_TRUE(game->Tap("GarageButton"));
    ASSERT_TRUE(game->WaitForScene("Garage"));
    auto save = game->ReadSave();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(QueuedBoxes(*save), 1);
}

TEST_F(GameOverScreen, AFullQueueLosesTheBoxAndSaysSo) {
    std::vector<LootBoxDescription>& slots = DataController::Instance()->GameData.PendingLootBoxes;
    ASSERT_FALSE(slots.empty());
    for (LootBoxDescription& slot : slots) slot = boxes->NextLootBox(LootBoxTierEnum::Tier1);
    ASSERT_FALSE(boxes->QueueHasFreeSlot());
    run->LootBoxCollected = true;
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::RolledOver));
    game->TapAnywhere();
    EXPECT_FALSE(Dialog().boxQueued);
    EXPECT_NE(game->Find("NoFreeSlot"), nullptr);
    EXPECT_EQ(game->Find("BoxTitle"), nullptr);
}

TEST_F(GameOverScreen, TheGarageHintNamesSomethingThePlayerCanAfford) {
    // Nothing affordable: no hint.
    economy->SetCoinsCount(0);
    DataController::Instance()->SetLootBoxesPickedUpCount(3);
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::RolledOver));
    game->TapAnywhere();
    EXPECT_EQ(game->Find("GarageHint"), nullptr);
    EXPECT_FALSE(Dialog().shownHint.has_value());

    // Rich: the hint shows one of the things the coins buy, in its own words.
    ASSERT_TRUE(game->Tap("RestartButton"));
    ASSERT_TRUE(game->WaitForRun("LevelScene"));
    run = game->manager();
    economy->SetCoinsCount(5'000'000);
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::RolledOver));
    game->TapAnywhere();
    const GameOverDialog& dialog = Dialog();
    ASSERT_TRUE(dialog.shownHint.has_value());
    EXPECT_NE(*dialog.shownHint, GameOverDialog::GoToGarageNotifTypes::TaskRewardAvailable);
    EXPECT_NE(game->Find("GarageHint"), nullptr);
    const std::string expected = dialog.goToGarageLocalization.at(*dialog.shownHint).Value();
    EXPECT_EQ(game->TextOf("GarageHint"), expected);
    EXPECT_FALSE(expected.empty());
}

TEST_F(GameOverScreen, AWaitingTaskRewardIsTheHintWhenNothingElseIsAffordable) {
    economy->SetCoinsCount(0);
    TaskManager* tasks = TaskManager::Instance();
    ASSERT_NE(tasks, nullptr);
    const std::vector<AbstractTask*>* list = tasks->GetTaskCollectionData();
    ASSERT_TRUE(list && !list->empty());
    list->front()->State = TaskState::RewardAwaits;
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::RolledOver));
    game->TapAnywhere();
    const GameOverDialog& dialog = Dialog();
    ASSERT_TRUE(dialog.shownHint.has_value());
    EXPECT_EQ(*dialog.shownHint, GameOverDialog::GoToGarageNotifTypes::TaskRewardAvailable);
    EXPECT_EQ(game->TextOf("GarageHint"), dialog.goToGarageLocalization.at(*dialog.shownHint).Value());
}

}  // namespace
