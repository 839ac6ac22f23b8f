// The run's screen driven as a player drives it: pointer events at the buttons' places, the
// whole game headless, and the save on disk after each step.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/ui/graphic.h"
#include "garage/run/run_screen.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"
#include "vehicle/hud/run_hud.h"

namespace {

using tw_test::RunGame;

// Gives each test a fresh save folder and a level already running, reached through the intro and
// the garage. A test that needs to act in the garage before the run starts has to build its own
// game instead.
class RunScreen : public testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<RunGame>(folder.path());
        ASSERT_TRUE(game->EnterLevel());
    }
    void TearDown() override { game.reset(); }

    // The run's car changed to a rented one, as the garage's rent button leaves it.
    void RentTheCar() {
        CarsData* car = DataController::Instance()->GetCurrentCarData();
        ASSERT_NE(car, nullptr);
        // Changes only the record in memory. A test that needs the rental on disk must save it
        // itself.
        car->Access = VehicleAccess::Rented;
    }
    // Reads the file rather than the live data, so it shows what a later session would load.
    // Hidden stands for both a missing save and a missing car; the tests expect Rented or Locked,
    // so neither case can pass by mistake.
    VehicleAccess SavedAccessOfCar(CarsEnum type) const {
        auto save = game->ReadSave();
        if (!save) return VehicleAccess::Hidden;
        for (const CarsData& car : save->VehiclesData) {
            if (car.CarType == type) return car.Access;
        }
        return VehicleAccess::Hidden;
    }

    // Declared before the game so that it is destroyed after it, and the folder is still there
    // while the game closes.
    testing_support::TempDir folder;
    std::unique_ptr<RunGame> game;
};

TEST_F(RunScreen, StartsWithTheDisplayAndNothingElse) {
    EXPECT_EQ(game->GroupAlpha("InGame"), 1.0f);
    EXPECT_EQ(game->GroupAlpha("GameOver"), 0.0f);
    EXPECT_EQ(game->Find("Content"), nullptr);  // the pause dialog's content
    EXPECT_EQ(game->manager()->uiManager.Get(), game->screen());
    // Every pickup anchor is there for the pickups to fly to.
    const CollectableAnchors& anchors = game->screen()->collectableAnchors;
    for (const auto* anchor :
         {&anchors.softCurrency, &anchors.hardCurrency, &anchors.fuel, &anchors.blueprints, &anchors.lootBox}) {
        EXPECT_TRUE(anchor->Get() != nullptr);
    }
    // A new player has no best on this track: the label is gone.
    EXPECT_EQ(game->Find("BestDistance"), nullptr);
    // A player who has not picked up three boxes sees no restart button.
    game->manager()->GameOver(GameOverCasesEnum::OutOfFuel);
    // The tap opens the full panel. With the garage button found there, the missing restart button
    // is a real absence and not just a panel that is still closed.
    game->TapAnywhere();
    game->Frames(2);  // the panel's clips: the header, then the whole panel
    EXPECT_NE(game->Find("GarageButton"), nullptr);
    EXPECT_EQ(game->Find("RestartButton"), nullptr);
}

// The target is the car's first distance task that counts, as the garage left the tasks: the
// Tractor's 500 m.
TEST_F(RunScreen, TheDistanceTargetIsTheCarsFirstDistanceTaskInProgress) {
    engine::GameObject* object = game->Find("DistanceToTarget");
    ASSERT_NE(object, nullptr);
    const DistanceToTarget* target = object->GetComponent<DistanceToTarget>();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->quest(), nullptr);
    // Comparing the limit shows which task was picked, not only that there is one.
    EXPECT_EQ(target->quest()->Limit, 500);
}

TEST_F(RunScreen, TheGasPedalDrivesAndTheDistanceFollowsFourTimesASecond) {
    ASSERT_TRUE(game->Press("GasPedal"));
    // 240 frames are 4 s with the pedal held, enough for the car to get clear of the start.
    game->Frames(240);
    GameManager* run = game->manager();
    EXPECT_GT(run->Distance, 5);
    const vehicle_pkg::VehicleController* car = run->CurrentVehicleProperties->ActiveVehicleController.Get();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->input, nullptr);
    EXPECT_GT(car->input->vertical, 0.0f);
    // The read-out is rebuilt four times a second, from the distance of that moment.
    std::vector<std::string> recent;
    int changes = 0;
    std::string shown;
    // 80 frames, of which the first 20 only fill the history. The other 60 make one second, so at
    // four rebuilds a second there can be 4 changes, or 3 when a rebuild falls just outside or
    // shows the same metre.
    for (int frame = 0; frame < 80; ++frame) {
        game->Frames(1);
        recent.push_back(std::to_string(run->Distance) + "m");
        if (frame < 20) {
            shown = game->TextOf("Distance");
            continue;
        }
        if (game->TextOf("Distance") != shown) {
            ++changes;
            shown = game->TextOf("Distance");
        }
        // A quarter second is 15 frames, so the text may be up to that old, and 16 entries leave
        // one to spare. The first check comes at frame 20, when the history already holds 21
        // entries, so stepping back 16 stays inside it.
        EXPECT_NE(std::find(recent.end() - 16, recent.end(), shown), recent.end()) << shown << " at " << frame;
    }
    EXPECT_GE(changes, 3);
    EXPECT_LE(changes, 4);
    game->Release("GasPedal");
    // Letting go must bring the input back to zero on the same car, or it would drive on without a
    // finger on the pedal.
    EXPECT_EQ(car->input->vertical, 0.0f);
}

TEST_F(RunScreen, PauseStopsTheRunAndContinueResumesIt) {
    ASSERT_TRUE(game->Press("GasPedal"));
    game->Frames(120);
    game->Release("GasPedal");
    ASSERT_TRUE(game->Tap("PauseButton"));
    EXPECT_EQ(game->GroupAlpha("InGame"), 0.0f);
    EXPECT_NE(game->Find("ContinueButton"), nullptr);
    game->Frames(300);
    // Checked after 5 s and against a small bound, as the time scale need not be exactly zero. The
    // parked position is taken only after this, so movement while the game slows down does not
    // count.
    EXPECT_LT(engine::Time::timeScale(), 0.001f);
    const glm::vec3 parked = game->manager()->Spawner->currentCar->transform().position();
    game->Frames(120);
    EXPECT_LT(glm::distance(parked, game->manager()->Spawner->currentCar->transform().position()), 0.01f);
    // The display's buttons are out of reach while paused.
    EXPECT_EQ(game->Find("PauseButton") != nullptr &&
                  game->interface.Raycast({1800.0f, 1000.0f}) == game->Find("PauseButton"),
              false);

    ASSERT_TRUE(game->Tap("ContinueButton"));
    game->Frames(15);  // the dialog's hide clip
    EXPECT_EQ(game->Find("ContinueButton"), nullptr);
    EXPECT_EQ(game->GroupAlpha("InGame"), 1.0f);
    // Well over six seconds of frames, so that the time scale is back at full speed before it is
    // compared.
    game->Frames(400);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(game->manager()->GameRunning);
}

TEST_F(RunScreen, PauseIsRefusedOnceTheRunIsOver) {
    game->manager()->GameOver(GameOverCasesEnum::RolledOver);
    // The handler is called directly because the display is hidden after a game over and its
    // button cannot be tapped. This tests the refusal in the handler itself.
    game->screen()->OnClickPause();
    game->Frames(2);
    EXPECT_EQ(game->Find("ContinueButton"), nullptr);
    // A pause that had partly gone through would show here as slowed time, even with no dialog
    // open.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(RunScreen, TheGameOverPanelShowsItsHeaderThenAllAfterATap) {
    game->manager()->GameOver(GameOverCasesEnum::OutOfFuel);
    game->Frames(3);
    EXPECT_EQ(game->GroupAlpha("InGame"), 0.0f);
    EXPECT_EQ(game->GroupAlpha("GameOver"), 1.0f);
    EXPECT_EQ(game->TextOf("Title"), "Out of fuel!");
    // The header stage shows the cause alone; the buttons must wait for the tap.
    EXPECT_EQ(game->Find("GarageButton"), nullptr);
    EXPECT_FALSE(game->screen()->fullGameOverShown());
    game->TapAnywhere();
    EXPECT_TRUE(game->screen()->fullGameOverShown());
    EXPECT_NE(game->Find("GarageButton"), nullptr);
}

TEST_F(RunScreen, ReviveReturnsToTheDisplayInTheSameScene) {
    // Kept to compare by address: the same scene object after the revive means that the level was
    // not loaded again.
    const engine::Scene* scene = game->engine.ActiveScene();
    game->manager()->GameOver(GameOverCasesEnum::RolledOver);
    game->TapAnywhere();
    const glm::vec3 before = game->manager()->Spawner->currentCar->transform().position();
    ASSERT_TRUE(game->Tap("ReviveButton"));
    EXPECT_EQ(game->engine.ActiveScene(), scene);
    EXPECT_EQ(game->GroupAlpha("InGame"), 1.0f);
    EXPECT_EQ(game->GroupAlpha("GameOver"), 0.0f);
    EXPECT_FALSE(game->screen()->fullGameOverShown());
    // Tap has stepped two frames since the revive, so the car must already be more than half a
    // metre above where it lay.
    EXPECT_GT(game->manager()->Spawner->currentCar->transform().position().y, before.y + 0.5f);
}

TEST_F(RunScreen, BackToTheGarageFromPauseEndsTheRentalAndSavesIt) {
    RentTheCar();
    // Read before leaving the run, so the later look at the save is for the car that was rented.
    const CarsEnum car = DataController::Instance()->ActiveVehicle();
    ASSERT_TRUE(game->Tap("PauseButton"));
    game->Frames(30);
    ASSERT_TRUE(game->Tap("PauseGarageButton"));
    ASSERT_TRUE(game->WaitForScene("Garage"));
    // The pause slowed time for the whole engine, so leaving from the pause dialog has to put it
    // back or the garage would stand still.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(SavedAccessOfCar(car), VehicleAccess::Locked);
}

TEST_F(RunScreen, RestartFromPauseReloadsTheLevel) {
    ASSERT_TRUE(game->Press("GasPedal"));
    game->Frames(360);
    game->Release("GasPedal");
    // A Ref gives null once its object is destroyed, which lets the test tell a new run manager
    // from the old one started over.
    const engine::Ref<GameManager> before(game->manager());
    const int driven = before->Distance;
    // Makes the comparison with half the distance mean something: the least allowed, 21 m, still
    // leaves a limit of 10 m.
    ASSERT_GT(driven, 20);
    ASSERT_TRUE(game->Tap("PauseButton"));
    game->Frames(30);
    ASSERT_TRUE(game->Tap("PauseRestartButton"));
    // The old and the new run share the scene name, so the switch gets a few frames to begin;
    // otherwise the wait could be met by the old run.
    game->Frames(5);
    ASSERT_TRUE(game->WaitForRun("LevelScene"));
    // A new run from the start line: only the launch has moved the new car so far.
    EXPECT_EQ(before.Get(), nullptr);
    EXPECT_LT(game->manager()->Distance, driven / 2);
    EXPECT_EQ(game->GroupAlpha("InGame"), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(RunScreen, ARestartOfARentedRunEndsTheRentalAndGoesToTheGarage) {
    RentTheCar();
    const CarsEnum car = DataController::Instance()->ActiveVehicle();
    ASSERT_TRUE(game->Tap("PauseButton"));
    game->Frames(30);
    ASSERT_TRUE(game->Tap("PauseRestartButton"));
    // The same button that reloads the level for an owned car must lead to the garage here, since
    // the rental covers one run.
    ASSERT_TRUE(game->WaitForScene("Garage"));
    EXPECT_EQ(SavedAccessOfCar(car), VehicleAccess::Locked);
}

// Builds its own game so that the car is rented in the garage, before the run begins, and the
// restart comes from the game-over panel instead of the pause dialog.
TEST(RentedRun, ARestartAfterTheGameOverGoesToTheGarageWithTheCarReturned) {
    testing_support::TempDir folder;
    RunGame game(folder.path());
    CarsEnum car = CarsEnum::Tractor;
    ASSERT_TRUE(game.EnterLevel([&] {
        CarsData* current = DataController::Instance()->GetCurrentCarData();
        // Leaves only the lambda when it fails, and EnterLevel goes on to tap the play button.
        ASSERT_NE(current, nullptr);
        current->Access = VehicleAccess::Rented;
        car = current->CarType;
    }));
    // Set before the game over, so the count is already there when the panel decides on its
    // buttons.
    DataController::Instance()->SetLootBoxesPickedUpCount(3);  // the restart button is shown
    ASSERT_TRUE(game.manager()->GameOver(GameOverCasesEnum::RolledOver));
    game.TapAnywhere();
    ASSERT_TRUE(game.Tap("RestartButton"));
    ASSERT_TRUE(game.WaitForScene("Garage"));
    auto save = game.ReadSave();
    ASSERT_NE(save, nullptr);
    for (const CarsData& saved : save->VehiclesData) {
        if (saved.CarType == car) {
            EXPECT_EQ(saved.Access, VehicleAccess::Locked);
        }
    }
}

TEST_F(RunScreen, QuittingInTheMiddleOfARentedRunEndsTheRental) {
    RentTheCar();
    const CarsEnum car = DataController::Instance()->ActiveVehicle();
    ASSERT_TRUE(DataController::Instance()->SaveGameData());
    // Proves that the rental really is on disk, so the Locked found at the end must come from the
    // closing and the next start.
    ASSERT_EQ(SavedAccessOfCar(car), VehicleAccess::Rented);
    const std::filesystem::path file = DataController::Instance()->GetFilePath();
    // Closed before the next one is made; assigning directly would build the second game while the
    // first was still alive on the same folder.
    game.reset();  // the game closes with the run on
    game = std::make_unique<RunGame>(folder.path());
    game->Frames(2);
    EXPECT_EQ(SavedAccessOfCar(car), VehicleAccess::Locked);
}

TEST_F(RunScreen, AFaultInAButtonActionIsLoggedAndTheGameGoesOn) {
    engine::LogCapture log(false);
    // The exception must stay inside the call: one that got out would end the test here as a
    // failure.
    GuardedClick("test", [] { throw std::runtime_error("broken handler"); });
    EXPECT_TRUE(log.Contains("broken handler"));
    // The real buttons keep working after it.
    ASSERT_TRUE(game->Tap("PauseButton"));
    EXPECT_NE(game->Find("ContinueButton"), nullptr);
}

}  // namespace

namespace {

// The pause window's music and effects switches mute and unmute the buses for now and store
// nothing, so the next start plays what the settings say.
TEST(RunPauseSound, TheSwitchesMuteTheBusesAndStoreNothing) {
    testing_support::TempDir folder;
    // Declared before the game so that it outlives the engine it is added to.
    audio::AudioSystem sound(std::make_unique<audio::NullAudioBackend>());
    // Runs before the main scene opens, so the sound system and its bank are ready when the first
    // scene starts.
    auto game = std::make_unique<RunGame>(folder.path(), [&sound](RunGame& g) {
        g.engine.AddSubsystem(&sound);
        g.engine.assets().SetRoot(TW_ASSETS_DIR);
        EXPECT_TRUE(sound.LoadBankAsset(g.engine.assets()));
    });
    ASSERT_TRUE(game->EnterLevel());
    ASSERT_TRUE(game->Tap("PauseButton"));
    game->Frames(30);
    const auto& c = Style::Instance()->colors;
    auto colour = [&](const char* name) { return game->Find(name)->GetComponent<ui::Image>()->color; };
    EXPECT_EQ(colour("PauseMusicSwitch"), c.buttonColorPositive);
    // Music is switched twice and effects once, so the buses end in different states; a switch
    // wired to the wrong bus would show.
    ASSERT_TRUE(game->Tap("PauseMusicSwitch"));
    EXPECT_TRUE(sound.GetBus("bus:/Music").GetMute());
    EXPECT_FALSE(sound.GetBus("bus:/SFX").GetMute());
    EXPECT_EQ(colour("PauseMusicSwitch"), c.buttonColorNegative);
    ASSERT_TRUE(game->Tap("PauseSfxSwitch"));
    EXPECT_TRUE(sound.GetBus("bus:/SFX").GetMute());
    ASSERT_TRUE(game->Tap("PauseMusicSwitch"));
    EXPECT_FALSE(sound.GetBus("bus:/Music").GetMute());
    EXPECT_EQ(game->engine.prefs().GetInt("settingMusic", -1), 1) << "the stored setting stays";
    // The effects bus is still muted at this point, yet the stored value is 1. The fallback of -1
    // makes a setting that was never written fail too.
    EXPECT_EQ(game->engine.prefs().GetInt("settingSFX", -1), 1);
    game->engine.RemoveSubsystem(&sound);
}

}  // namespace
