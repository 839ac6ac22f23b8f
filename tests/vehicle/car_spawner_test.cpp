#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_controller.h"
#include "tests/support/run_world.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"
#include "vehicle/vehicle_loaders.h"

namespace {

using LevelScene::CarSpawner;

struct SpawnRun {
    tw_test::RunWorld run;
    int announced = 0;
    std::shared_ptr<ActiveVehicleProperties> last;
    float bottomAtSpawn = 0.0f, frontBottomAtSpawn = 0.0f;
    glm::vec3 forwardAtSpawn{0.0f};
    // Ground: a plane through (0, 0, 0) turned by `pitchDegrees` about x (negative: rising ahead).
    explicit SpawnRun(float pitchDegrees = 0.0f, bool ground = true, float spawnerX = 0.0f) {
        if (ground) {
            engine::GameObject& plane = engine::GameObject::Create("Ground");
            plane.transform().SetRotation(glm::angleAxis(glm::radians(pitchDegrees), glm::vec3(1, 0, 0)));
            engine::GameObject& box = engine::GameObject::Create("Box", &plane.transform());
            box.transform().SetLocalPosition({0.0f, -0.5f, 0.0f});
            box.AddComponent<physics::BoxCollider>().SetSize({200.0f, 1.0f, 200.0f});
        }
        run.RegisterFlatSegments();
        run.BuildLevel(1, {spawnerX, 1.0f, 0.0f});
        run.spawner->VehicleInstantiatedEvent.Add([this](std::shared_ptr<ActiveVehicleProperties> p) {
            ++announced;
            bottomAtSpawn = TyreBottom(2);
            frontBottomAtSpawn = TyreBottom(0);
            forwardAtSpawn = Car()->transform().forward();
            last = std::move(p);
        });
    }
    engine::GameObject* Car() const { return run.spawner->currentCar.Get(); }
    // Height of the bottom of a tyre (0 front left, 2 rear left).
    float TyreBottom(int index) const {
        auto* wheel = Car()->GetComponent<vehicle_pkg::VehicleController>()->wheels[size_t(index)].Get();
        return wheel->visual->position().y - wheel->radius;
    }
};

TEST(CarSpawner, FlatGroundLevelCarWithWheelsOnTheGround) {
    SpawnRun s;
    s.run.Step(10);
    ASSERT_NE(s.Car(), nullptr);
    EXPECT_EQ(s.announced, 1);
    EXPECT_NEAR(glm::length(s.Car()->transform().eulerAngles() - glm::vec3(0.0f)), 0.0f, 1e-3f);
    // The reference (rear-left) wheel's bottom touches the ground point below the spawner.
    EXPECT_NEAR(s.bottomAtSpawn, 0.0f, 1e-3f);
    EXPECT_NEAR(s.Car()->transform().position().z, 0.0f, 1e-4f);
    ASSERT_TRUE(s.last);
    EXPECT_EQ(s.last->CurrentCar.Get(), s.Car());
    EXPECT_NE(s.last->ActiveVehicleController.Get(), nullptr);
    ASSERT_NE(s.last->VehicleProperties, nullptr);
    EXPECT_EQ(s.last->VehicleProperties->type, s.run.spawner->carType);
    EXPECT_EQ(s.run.manager->CurrentVehicleProperties, s.last);
}

TEST(CarSpawner, GroundRisingAheadPitchesTheNoseUp) {
    SpawnRun s(-10.0f, true, /*spawnerX=*/50.0f);  // clear of the flat track segments
    s.run.Step(10);
    ASSERT_NE(s.Car(), nullptr);
    // Nose up, by about the slope: the car's forward axis climbs.
    EXPECT_NEAR(s.forwardAtSpawn.y, std::sin(glm::radians(10.0f)), 0.01f);
    EXPECT_NEAR(s.forwardAtSpawn.x, 0.0f, 1e-4f);
    // The front wheel is the reference: its tyre touches the ground point below the spawner.
    EXPECT_NEAR(s.frontBottomAtSpawn, 0.0f, 1e-3f);
}

TEST(CarSpawner, ReviveStandsTheCarUprightOneUnitHigher) {
    SpawnRun s;
    s.run.Step(10);
    engine::Transform& car = s.Car()->transform();
    car.SetPositionAndRotation({2.0f, 3.0f, 7.0f}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    s.run.spawner->ReviveCar();
    EXPECT_EQ(car.position(), glm::vec3(2.0f, 4.0f, 7.0f));
    EXPECT_NEAR(glm::length(car.up() - glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
}

TEST(CarSpawner, BadInputIsLoggedWithoutCrash) {
    {  // no ground at all: the car stays at the spawner's height
        engine::LogCapture log;
        SpawnRun s(0.0f, /*ground=*/false, /*spawnerX=*/50.0f);
        s.run.Step(10);
        ASSERT_NE(s.Car(), nullptr);
        EXPECT_TRUE(log.Contains("no ground below"));
    }
    {  // a car of the save missing from the table: the first car of the table is used
        tw_test::RunWorld run;
        run.RegisterFlatSegments();
        run.BuildLevel(1, {0.0f, 1.0f, 0.0f});
        run.cars->carProperties.erase(run.cars->carProperties.begin());  // Tractor gone
        run.spawner->carType = CarsEnum::Tractor;
        engine::LogCapture log;
        run.Step(10);
        EXPECT_TRUE(log.Contains("is not in the car table"));
        ASSERT_TRUE(run.spawner->currentCar);
        EXPECT_EQ(run.spawner->carType, run.cars->carProperties.front().type);
    }
}

TEST(CarSpawner, MissingTemplateFailsTheLoadWithALogLine) {
    engine::Engine engine;
    engine.CreateScene("Test");
    engine::LogCapture log;
    auto request = VehicleLoaderResources::LoadPrefab(CarsEnum::MiniCooper, CarPrefabType::Card);
    EXPECT_EQ(request->path(), "Cars/Card/MiniCooper");
    engine.Step(0.02f);
    engine.Step(0.02f);
    ASSERT_TRUE(request->isDone());
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->Instantiate(nullptr, {}, glm::quat(1, 0, 0, 0)), nullptr);
    EXPECT_TRUE(log.Contains("Cars/Card/MiniCooper"));
    EXPECT_FALSE(VehicleLoaderStreaming::LoadPrefab(CarsEnum::Tractor, CarPrefabType::Track).IsValid());
}

}  // namespace
