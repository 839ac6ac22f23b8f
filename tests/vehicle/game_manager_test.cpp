#include <gtest/gtest.h>

#include "core/save/data_controller.h"
#include "tests/support/run_world.h"
#include "tests/support/temp_dir.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"

namespace {

struct ManagerRun {
    testing_support::TempDir dir;
    tw_test::RunWorld run;
    DataController* data = nullptr;
    ManagerRun() {
        run.world.AddFlatGround();
        run.RegisterFlatSegments();
        data = &run.AddDataController(dir.path());
        run.BuildLevel(1, {0.0f, 1.0f, 4.0f});
        data->SetActiveTrack(1);
        run.Step(120);  // the track loads and the car is spawned
    }
};

TEST(GameManager, DistanceIsWholeUnitsAheadOfTheSpawnerNeverNegative) {
    ManagerRun m;
    ASSERT_TRUE(m.run.spawner->currentCar);
    engine::Transform& car = m.run.spawner->currentCar->transform();
    struct Case {
        float z;
        int distance;
    };
    for (const Case c : {Case{4.0f, 0}, Case{16.9f, 12}, Case{-20.0f, 0}, Case{516.2f, 512}}) {
        car.SetPosition({0.0f, 0.5f, c.z});
        m.run.manager->Update();
        EXPECT_EQ(m.run.manager->Distance, c.distance) << "car at z " << c.z;
    }
}

TEST(GameManager, GameOverEndsTheRunOnceWithEachCause) {
    for (GameOverCasesEnum cause : {GameOverCasesEnum::RolledOver, GameOverCasesEnum::OutOfFuel,
                                    GameOverCasesEnum::Trigerred, GameOverCasesEnum::DriverDown}) {
        ManagerRun m;
        GameManager& manager = *m.run.manager;
        ASSERT_TRUE(manager.CurrentVehicleProperties);
        std::vector<GameOverCasesEnum> raised;
        manager.GameOverEvent.Add([&](GameOverCasesEnum c) { raised.push_back(c); });
        const int experience = m.data->ExperienceNum();
        EXPECT_TRUE(manager.GameRunning);
        EXPECT_TRUE(manager.GameOver(cause));
        EXPECT_FALSE(manager.GameOver(GameOverCasesEnum::RolledOver));  // a second cause in the same frame
        EXPECT_FALSE(manager.GameRunning);
        EXPECT_EQ(raised, std::vector<GameOverCasesEnum>{cause});
        // Distance 0 on a track whose best is 0 counts as a record.
        EXPECT_EQ(manager.ThisGameExperience, 20);
        EXPECT_EQ(int(m.data->ExperienceNum()), experience + 20);
        EXPECT_FALSE(manager.CurrentVehicleProperties->ActiveVehicleController->engine.running());
    }
}

TEST(GameManager, RentedCarIsLockedAfterTheRun) {
    ManagerRun m;
    CarsData* car = m.data->GetCurrentCarData();
    ASSERT_NE(car, nullptr);
    car->Access = VehicleAccess::Rented;
    m.run.manager->GameOver(GameOverCasesEnum::OutOfFuel);
    EXPECT_EQ(m.data->GetCurrentCarData()->Access, VehicleAccess::Locked);
}

TEST(GameManager, BestDistanceIsReplacedOnlyWhenStrictlyGreater) {
    struct Case {
        int best, distance;
        bool record, highscore;
        int storedBest;
    };
    const Case cases[] = {
        {100, 99, false, false, 100},
        {100, 100, true, false, 100},  // equal: a record for the run, not a new best
        {100, 101, true, true, 101},
        {0, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        ManagerRun m;
        m.data->GetTrackSave(1)->maxDistance = Security::SafeInt(int32_t(c.best));
        GameManager& manager = *m.run.manager;
        manager.SetEnabled(false);  // hold the distance where the test puts it
        manager.Distance = c.distance;
        int highscores = 0;
        manager.NewHighscoreEvent.Add([&] { ++highscores; });
        EXPECT_EQ(manager.NewRecord(), c.record) << c.best << " vs " << c.distance;
        manager.GameOver(GameOverCasesEnum::OutOfFuel);
        EXPECT_EQ(manager.ThisGameExperience, c.record ? 20 : 10);
        manager.UpdateDistanceData();
        EXPECT_EQ(highscores, c.highscore ? 1 : 0);
        EXPECT_EQ(int(m.data->GetTrackSave(1)->maxDistance), c.storedBest);
        EXPECT_EQ(int(m.data->GetTrackSave(1)->lastDistance), c.distance);
        EXPECT_TRUE(manager.NewRecord() || !c.record);  // still a record after storing it
    }
}

TEST(GameManager, PauseButtonsAndWheelQueries) {
    ManagerRun m;
    GameManager& manager = *m.run.manager;
    int paused = 0, released = 0;
    manager.SetOnPause.Add([&] { ++paused; });
    manager.ReleasePause.Add([&] { ++released; });
    manager.OnPauseClick();
    manager.OnPauseContinueClick();
    manager.OnPauseContinueClick();
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(released, 2);
    // Resting on the ground: all four wheels, and the first grounded wheel is a front one.
    EXPECT_EQ(manager.WheelsGroundedCount(), 4);
    EXPECT_EQ(manager.GetGroundedWheelsAxles(), WheelAxle::Front);
    m.run.spawner->currentCar->transform().SetPosition({0.0f, 30.0f, 10.0f});
    m.run.Step(2);
    EXPECT_EQ(manager.WheelsGroundedCount(), 0);
    EXPECT_EQ(manager.GetGroundedWheelsAxles(), std::nullopt);
}

TEST(GameManager, SecondManagerRemovesItself) {
    ManagerRun m;
    GameManager& second = engine::GameObject::Create("Another").AddComponent<GameManager>();
    m.run.Step(1);
    EXPECT_EQ(GameManager::Instance(), m.run.manager);
    (void)second;
}

}  // namespace
