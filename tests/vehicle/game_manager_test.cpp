/*
 * Checks how the game manager measures distance, ends a run, pays experience, stores the best
 * distance and revives a car. Simple cases use a light run with a spawned car and a save in a
 * temporary folder, while the revive cases use a car from the game's own templates with a driver
 * and fuel. Both set-ups build the level, choose the track and then step the world until the car
 * is there. The tests then call the manager directly and compare its state with the save data and
 * the events it raised.
 */
#include <gtest/gtest.h>

#include "content/cars/car_templates.h"
#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "platform/engine/log.h"
#include "platform/physics/rigid_body.h"
#include "tests/support/run_world.h"
#include "tests/support/temp_dir.h"
#include "vehicle/car_spawner.h"
#include "vehicle/driver_ragdoll.h"
#include "vehicle/car_upgrade.h"
#include "vehicle/game_manager.h"
#include "vehicle/game_over_detectors.h"

namespace {

// The folder is declared before the world because members are destroyed in reverse order, so the
// save folder outlives the data controller that was given its path.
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
        // Update is called directly, without a physics step, so the car cannot move between being
        // placed and being measured.
        m.run.manager->Update();
        EXPECT_EQ(m.run.manager->Distance, c.distance) << "car at z " << c.z;
    }
}

// The first cause wins. GameOver answers true once, and later calls answer false and raise no
// event until the run is going again.
TEST(GameManager, GameOverEndsTheRunOnceWithEachCause) {
    for (GameOverCasesEnum cause : {GameOverCasesEnum::RolledOver, GameOverCasesEnum::OutOfFuel,
                                    GameOverCasesEnum::Trigerred, GameOverCasesEnum::DriverDown}) {
        // An ended run cannot end again, so each cause gets a fresh world.
        ManagerRun m;
        GameManager& manager = *m.run.manager;
        ASSERT_TRUE(manager.CurrentVehicleProperties);
        std::vector<GameOverCasesEnum> raised;
        manager.GameOverEvent.Add([&](GameOverCasesEnum c) { raised.push_back(c); });
        // Taken before the end of the run, because GameOver adds the experience to the save by
        // itself.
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
    // The record is fetched again, so the check reads what the data controller now holds rather
    // than a pointer from before the game over.
    EXPECT_EQ(m.data->GetCurrentCarData()->Access, VehicleAccess::Locked);
}

// Two comparisons are at work. NewRecord accepts a distance equal to the best and raises the pay
// from 10 to 20, while the stored best and NewHighscoreEvent need a greater one. With a best of
// 100, 99 pays 10, 100 pays 20 and stores nothing new, and 101 pays 20 and becomes the best.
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
        // GameOver settles the experience first, against the old best; this call then writes the
        // distances and raises the highscore event.
        manager.UpdateDistanceData();
        EXPECT_EQ(highscores, c.highscore ? 1 : 0);
        EXPECT_EQ(int(m.data->GetTrackSave(1)->maxDistance), c.storedBest);
        // The last distance is stored for every run, including one that falls short of the best.
        EXPECT_EQ(int(m.data->GetTrackSave(1)->lastDistance), c.distance);
        EXPECT_TRUE(manager.NewRecord() || !c.record);  // still a record after storing it
    }
}

// The pause buttons pass each click straight on as an event and keep no balance between them, so
// two continue clicks after one pause raise ReleasePause twice.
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
    // With no wheel on the ground there is no axle to name, so the answer is empty rather than a
    // default axle.
    EXPECT_EQ(manager.GetGroundedWheelsAxles(), std::nullopt);
}

TEST(GameManager, SecondManagerRemovesItself) {
    ManagerRun m;
    GameManager& second = engine::GameObject::Create("Another").AddComponent<GameManager>();
    // The check comes after a step, so the second manager has had its chance to start; Instance
    // must still give the first one.
    m.run.Step(1);
    EXPECT_EQ(GameManager::Instance(), m.run.manager);
    (void)second;
}

// The game's own car with its driver on a flat track, driven by its pedal; the hub counts the
// distance it reports.
struct RealCarRun {
    testing_support::TempDir dir;
    tw_test::RunWorld run;
    DataController* data = nullptr;
    EventTriggerCreator* hub = nullptr;
    vehicle_pkg::VehicleController* controller = nullptr;
    vehicle_pkg::IVehicleFuelModule* tank = nullptr;
    ManSpawner* seat = nullptr;
    int distanceReports = 0;
    int revives = 0;

    RealCarRun() {
        run.world.AddFlatGround();
        run.RegisterFlatSegments();
        // The templates are registered before the level is built and stepped, so that they are
        // there when the spawner needs a car.
        content::RegisterCarTemplates(run.engine(), *run.cars);
        data = &run.AddDataController(dir.path());
        hub = &engine::GameObject::Create("Hub").AddComponent<EventTriggerCreator>();
        hub->AchieveDistanceEvent.Add([this](int) { ++distanceReports; });
        run.BuildLevel(1, {0.0f, 1.0f, 4.0f});
        data->SetActiveTrack(1);
        run.manager->ReviveEvent.Add([this] { ++revives; });
        run.Step(120);
        // Without a spawned car the pointers below stay null. Tests must assert the ones they use,
        // since Drive reads the tank and the controller without a check.
        if (!run.manager->CurrentVehicleProperties) return;
        controller = run.manager->CurrentVehicleProperties->ActiveVehicleController.Get();
        tank = controller ? controller->fuel.get() : nullptr;
        seat = run.spawner->currentCar->GetComponentInChildren<ManSpawner>();
    }

    // Holds the pedal for `frames` frames; answers the fuel burnt and the distance reports sent.
    std::pair<float, int> Drive(int frames) {
        // Both figures are differences over the drive, so one run can be measured several times
        // without resetting anything.
        const float before = tank->Level();
        const int reports = distanceReports;
        for (int i = 0; i < frames; ++i) {
            // The pedal is written again before every step, so the drive does not depend on the
            // input keeping its value between frames.
            controller->input->vertical = 1.0f;
            run.Step();
        }
        return {before - tank->Level(), distanceReports - reports};
    }
};

TEST(GameManager, TheSpawnedCarsRecordCarriesItsUpgrades) {
    RealCarRun r;
    ASSERT_NE(r.run.manager->CurrentVehicleProperties, nullptr);
    const CarUpgrade* upgrades = r.run.spawner->currentCar->GetComponent<CarUpgrade>();
    ASSERT_NE(upgrades, nullptr) << "every game car carries its upgrades";
    EXPECT_EQ(r.run.manager->CurrentVehicleProperties->Upgrades.Get(), upgrades);
}

// Drives the same car three times: during the run, after the game over and after the revive. Fuel
// use and distance reports must stop in the second stretch and return in the third.
TEST(GameManager, ARevivedRunGoesOnAndCanEndAgain) {
    RealCarRun r;
    ASSERT_NE(r.tank, nullptr);
    ASSERT_NE(r.seat, nullptr);
    GameManager& manager = *r.run.manager;
    EXPECT_GT(r.Drive(30).first, 0.0f);

    ASSERT_TRUE(manager.GameOver(GameOverCasesEnum::RolledOver));
    const auto [burntWhileOver, reportsWhileOver] = r.Drive(30);
    EXPECT_EQ(burntWhileOver, 0.0f);
    EXPECT_EQ(reportsWhileOver, 0);  // a game over stops the distance going to the tasks

    // Lying on its side, the car is stood up by the revive and the run goes on.
    engine::GameObject& car = *r.run.spawner->currentCar;
    // A quarter turn about the travel axis leaves the car's up direction level, with a y of about
    // 0, so the value above 0.999 further down can only come from the revive.
    car.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    manager.ReviveCar();
    EXPECT_TRUE(manager.GameRunning);
    EXPECT_EQ(r.revives, 1);
    EXPECT_GT(car.transform().up().y, 0.999f);
    EXPECT_TRUE(r.controller->engine.running());
    const auto [burntAfter, reportsAfter] = r.Drive(30);
    EXPECT_GT(burntAfter, 0.0f);
    // One report goes out per frame while the run is going, so 30 frames give 30 reports.
    EXPECT_EQ(reportsAfter, 30);
    // A true answer shows that the revive opened the run to a new ending; otherwise this would be
    // refused as a second cause.
    EXPECT_TRUE(manager.GameOver(GameOverCasesEnum::Trigerred));
}

// A DriverDown ending detaches the driver from the car. The revive does not put that body back but
// destroys it and seats a new one, so any pointer to the old driver is stale afterwards.
TEST(GameManager, ARevivedDriverWhoFellOutIsSeatedAfresh) {
    RealCarRun r;
    ASSERT_NE(r.seat, nullptr);
    GameManager& manager = *r.run.manager;
    engine::Transform* first = r.seat->Man();
    ASSERT_NE(first, nullptr);
    // The id is kept because the pointer may not be followed once the driver is destroyed;
    // resolving the id then gives null.
    const engine::ObjectId firstId = first->gameObject().id();
    ASSERT_TRUE(manager.GameOver(GameOverCasesEnum::DriverDown));
    EXPECT_EQ(first->parent(), nullptr);  // thrown free of the car
    r.run.Step(10);

    manager.ReviveCar();
    engine::Transform* fresh = r.seat->Man();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->parent(), &r.seat->transform());
    EXPECT_EQ(engine::ObjectRegistry::Resolve(firstId), nullptr);  // the fallen body is gone
    // The game-over camera's target is the new driver, whose head watches the ground again.
    EXPECT_EQ(manager.ManTransform.Get(), &r.seat->ManRigidbody()->transform());
    auto* head = fresh->gameObject().GetComponentInChildren<GameOverManTrigger>(true);
    ASSERT_NE(head, nullptr);
    // A disabled head ignores contacts, so a new driver with this switched off could fall out
    // without ending the run.
    EXPECT_TRUE(head->enabled());
    // Seated, the driver rides with the car and does not end the run.
    r.Drive(120);
    // 120 frames of driving give a badly seated driver time to fall or touch the ground, either of
    // which would show in these two checks.
    EXPECT_TRUE(manager.GameRunning);
    EXPECT_EQ(fresh->parent(), &r.seat->transform());
}

TEST(GameManager, ReviveWithoutACarDoesNothing) {
    testing_support::TempDir dir;
    tw_test::RunWorld run;
    run.BuildLevel(1);
    int revives = 0;
    run.manager->ReviveEvent.Add([&] { ++revives; });
    // The capture has to exist before ReviveCar is called in order to catch its warning.
    engine::LogCapture log;
    // The run is put in the ended state by hand, so a revive that wrongly restarted it without a
    // car would show up as a change.
    run.manager->GameRunning = false;
    run.manager->ReviveCar();
    EXPECT_FALSE(run.manager->GameRunning);
    EXPECT_EQ(revives, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no car to revive"), 1);
}

}  // namespace
