// The intro run played as a new player plays it: the whole game headless with the real intro
// scene, track and car. The finish line ends the intro once and opens the garage after the
// delay, whose play button then starts track 1; a game over before the finish starts the intro
// again, and one after the intro is marked finished ends it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "garage/intro/intro_helper.h"
#include "garage/intro/ui_intro.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"
#include "track/track_finish_line.h"
#include "vehicle/flip_control.h"
#include "vehicle/fuel_by_time.h"
#include "vehicle/game_manager.h"

namespace {

using tw_test::RunGame;

class IntroRun : public testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<RunGame>(folder.path());
        game->Frames(2);
        data = DataController::Instance();
        scenes = SceneController::Instance();
        ASSERT_NE(data, nullptr);
        ASSERT_NE(scenes, nullptr);
        ASSERT_FALSE(data->IntroFinishedProp());
        scenes->AfterSceneLoad.Add([this](SceneNamesEnum scene) {
            if (scene == SceneNamesEnum::Garage) ++garageLoads;
            if (scene == SceneNamesEnum::IntroScene) ++introLoads;
        });
        // Raised with the scene being left: the first fade out of the intro after the set-up.
        scenes->BeforeSceneFade.Add([this](SceneNamesEnum) {
            if (fadeFrame < 0) fadeFrame = frame;
        });
        ASSERT_TRUE(game->WaitForRun("IntroScene"));
        introLoads = 0;
        fadeFrame = -1;
    }
    void TearDown() override { game.reset(); }

    // Steps until `done`, counting frames; false after `maxFrames`.
    template <class Done>
    bool StepUntil(Done done, int maxFrames = 900) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            game->Frames(1);
            ++frame;
        }
        return done();
    }

    vehicle_pkg::VehicleController* Car() const {
        GameManager* run = game->manager();
        return run && run->CurrentVehicleProperties ? run->CurrentVehicleProperties->ActiveVehicleController.Get()
                                                    : nullptr;
    }

    testing_support::TempDir folder;
    std::unique_ptr<RunGame> game;
    DataController* data = nullptr;
    SceneController* scenes = nullptr;
    int garageLoads = 0;
    int introLoads = 0;
    int frame = 0;
    int fadeFrame = -1;
};

TEST_F(IntroRun, TheIntroCarRunsWithoutFuelOnTheIntroGradesAndTheDisplayHasNoGameOverPanel) {
    vehicle_pkg::VehicleController* car = Car();
    ASSERT_NE(car, nullptr);
    game->Frames(12);  // past the grades' short wait
    ASSERT_NE(car->fuel, nullptr);
    EXPECT_TRUE(car->fuel->Paused());
    ASSERT_NE(car->flipControl, nullptr);
    EXPECT_FLOAT_EQ(car->flipControl->flipForce(), 150.0f);
    EXPECT_EQ(data->ActiveVehicle(), CarsEnum::Tractor);
    // The display and the pedals stay; the game-over panel is not built.
    EXPECT_NE(game->Find("GasPedal"), nullptr);
    EXPECT_NE(game->Find("InGame"), nullptr);
    EXPECT_EQ(game->Find("GameOver"), nullptr);
}

TEST_F(IntroRun, TheFinishLineEndsTheIntroOnceAndTheGarageThenStartsTrackOne) {
    engine::Scene* intro = game->engine.ActiveScene();
    ASSERT_NE(intro, nullptr);
    int crossings = 0;
    TrackFinishListener* listener = game->engine.FindObjectOfType<TrackFinishListener>();
    ASSERT_NE(listener, nullptr);
    listener->Crossed.Add([&crossings] { ++crossings; });

    ASSERT_TRUE(game->PlaceCarBeforeFinish());
    ASSERT_TRUE(StepUntil([&] { return data->IntroFinishedProp(); }));
    const int finishFrame = frame;
    EXPECT_GE(crossings, 1);
    EXPECT_EQ(data->ActiveTrack(), 1);
    EXPECT_EQ(data->ActiveVehicle(), CarsEnum::Tractor);
    EXPECT_EQ(game->engine.ActiveScene(), intro);  // the garage waits for the delay
    {
        // On disk at once: leaving the intro scene writes nothing.
        auto saved = game->ReadSave();
        ASSERT_NE(saved, nullptr);
        EXPECT_TRUE(saved->IsIntroFinished);
        EXPECT_EQ(saved->ActiveTrack, 1);
    }

    // Across the line a second time: the intro is not ended again (a second end would make
    // the first car active once more).
    data->SetActiveVehicle(CarsEnum::VWBeetle);
    const int before = crossings;
    ASSERT_TRUE(game->PlaceCarBeforeFinish(4.0f, 8.0f));
    ASSERT_TRUE(StepUntil([&] { return crossings > before; }, 120));
    EXPECT_EQ(data->ActiveVehicle(), CarsEnum::VWBeetle);
    data->SetActiveVehicle(CarsEnum::Tractor);

    // The garage fades in after the 3 s of game time, and only once.
    ASSERT_TRUE(StepUntil([&] { return fadeFrame >= 0; }));
    const float waited = float(fadeFrame - finishFrame) * RunGame::kFrame;
    EXPECT_NEAR(waited, 3.0f, 0.1f);
    ASSERT_TRUE(game->WaitForScene("Garage"));
    game->Frames(300);
    EXPECT_EQ(garageLoads, 1);
    EXPECT_EQ(introLoads, 0);
    EXPECT_EQ(game->engine.ActiveScene()->name(), "Garage");

    auto save = game->ReadSave();
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->IsIntroFinished);
    EXPECT_EQ(save->ActiveTrack, 1);

    // The play button now starts a level on track 1, not the intro.
    ASSERT_TRUE(game->Tap("PlayButton"));
    ASSERT_TRUE(game->WaitForRun("LevelScene"));
    EXPECT_EQ(GameManager::ActiveTrackIndex(), 1);
    EXPECT_EQ(introLoads, 0);
}

TEST_F(IntroRun, AGameOverOfAnyCauseBeforeTheFinishStartsTheIntroAgain) {
    // A real one first: off the side of the road into the fall trap.
    vehicle_pkg::VehicleController* car = Car();
    ASSERT_NE(car, nullptr);
    physics::Rigidbody* body = car->gameObject().GetComponent<physics::Rigidbody>();
    ASSERT_NE(body, nullptr);
    body->Teleport(body->position() + glm::vec3(40.0f, 0.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    GameManager* first = game->manager();
    ASSERT_TRUE(StepUntil([&] { return !first->GameRunning; }, 600));
    ASSERT_TRUE(StepUntil([&] { return introLoads == 1; }));
    ASSERT_TRUE(game->WaitForRun("IntroScene"));

    for (GameOverCasesEnum cause : {GameOverCasesEnum::RolledOver, GameOverCasesEnum::OutOfFuel,
                                    GameOverCasesEnum::Trigerred, GameOverCasesEnum::DriverDown}) {
        SCOPED_TRACE(int(cause));
        const int loads = introLoads;
        GameManager* run = game->manager();
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(run->GameOver(cause));
        ASSERT_TRUE(StepUntil([&] { return introLoads == loads + 1; }));
        ASSERT_TRUE(game->WaitForRun("IntroScene"));
        EXPECT_NE(game->manager(), nullptr);
        EXPECT_TRUE(game->manager()->GameRunning);
    }
    EXPECT_FALSE(data->IntroFinishedProp());
    EXPECT_EQ(data->ActiveTrack(), 0);
    EXPECT_EQ(garageLoads, 0);
}

TEST_F(IntroRun, AGameOverAfterTheIntroIsMarkedFinishedEndsIt) {
    // As a cloud copy from a player who finished the intro elsewhere leaves the save.
    data->SetIntroFinishedProp(true);
    GameManager* run = game->manager();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->GameOver(GameOverCasesEnum::OutOfFuel));
    ASSERT_TRUE(StepUntil([&] { return fadeFrame >= 0; }));
    EXPECT_NEAR(float(fadeFrame) * RunGame::kFrame, 3.0f, 0.1f);
    ASSERT_TRUE(game->WaitForScene("Garage"));
    EXPECT_EQ(data->ActiveTrack(), 1);
    EXPECT_EQ(introLoads, 0);
    EXPECT_EQ(garageLoads, 1);
}

TEST(IntroSetUp, TheSettingsCarIsTheOneSpawnedWithItsEquipmentUntilTheFinish) {
    testing_support::TempDir folder;
    RunGame game(folder.path(), [](RunGame& g) {
        auto* settings = g.engine.assets().Find<IntroSettingsSObj>();
        ASSERT_NE(settings, nullptr);
        settings->IntroCar = CarsEnum::VWBeetle;
        settings->EquipmentList = {EquipmentEnum::Nitro};
    });
    ASSERT_TRUE(game.WaitForRun("IntroScene"));
    DataController* data = DataController::Instance();
    ASSERT_NE(data, nullptr);
    const CarProperties* spawned = game.manager()->CurrentVehicleProperties->VehicleProperties;
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->type, CarsEnum::VWBeetle);
    EXPECT_EQ(data->ActiveVehicle(), CarsEnum::VWBeetle);
    const EquipmentData* nitro = data->GetCarEquipmentData(EquipmentEnum::Nitro, CarsEnum::VWBeetle);
    ASSERT_NE(nitro, nullptr);
    EXPECT_TRUE(nitro->Equipped);

    ASSERT_TRUE(game.DriveThroughIntroFinish());
    EXPECT_FALSE(nitro->Equipped);
    EXPECT_EQ(data->ActiveVehicle(), CarsEnum::Tractor);
}

TEST(IntroHelperAlone, WithoutADataControllerTheIntroCannotFinish) {
    testing_support::TempDir folder;
    engine::EngineConfig config;
    config.dataFolder = folder.path();
    engine::Engine engine(config);
    engine::Ref<IntroHelper> helper;
    engine::Ref<UIIntro> display;
    engine.RegisterScene("Bare", [&](engine::Scene&) {
        engine::GameObject& object = engine::GameObject::Create("Intro");
        helper = &object.AddComponent<IntroHelper>();
        display = &object.AddComponent<UIIntro>();
        display->IntroHelper = helper.Get();
    });
    engine::LogCapture log;
    engine.SetActiveScene(engine.LoadScene("Bare"));
    engine.Step(RunGame::kFrame);
    ASSERT_TRUE(helper && display);
    ASSERT_EQ(DataController::Instance(), nullptr);
    display->OnIntroTriggerEntered();
    EXPECT_FALSE(helper->finished());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "no data controller"), 1);
    for (int i = 0; i < 300; ++i) engine.Step(RunGame::kFrame);  // no garage routine to fall over
}

}  // namespace
