#pragma once
// A run on the physics test world: flat ground, a car with the game's tank and air control in
// its controller, and a run manager that knows the car.

#include <memory>

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/support/test_world.h"
#include "vehicle/flip_control.h"
#include "vehicle/fuel_by_time.h"
#include "vehicle/game_manager.h"

namespace tw_test {

struct CarRunWorld {
    // Ground point of the car; lift it to start in the air.
    void SpawnAt(glm::vec3 groundPoint) {
        world.AddFlatGround();
        car = world.SpawnCar(groundPoint);
        auto* vc = car.controller;
        auto fuelModule = std::make_unique<FuelByTime>();
        auto flipModule = std::make_unique<FlipControl>();
        fuel = fuelModule.get();
        flip = flipModule.get();
        vc->fuel = std::move(fuelModule);
        vc->flipControl = std::move(flipModule);
        // The controller has woken already; initialise the modules the way it does.
        vc->fuel->Initialize(*vc);
        vc->flipControl->Initialize(*vc);

        run = &engine::GameObject::Create("Run").AddComponent<GameManager>();
        auto properties = std::make_shared<ActiveVehicleProperties>();
        properties->ActiveVehicleController = vc;
        properties->CurrentCar = car.root;
        run->CurrentVehicleProperties = properties;
        run->GameOverEvent.Add([this](GameOverCasesEnum cause) {
            ++gameOvers;
            lastCause = cause;
        });
    }

    void SetPedal(float vertical) { car.controller->input->vertical = vertical; }

    TestWorld world;
    TestCar car;
    FuelByTime* fuel = nullptr;
    FlipControl* flip = nullptr;
    GameManager* run = nullptr;
    int gameOvers = 0;
    GameOverCasesEnum lastCause = GameOverCasesEnum::RolledOver;
};

class CarRun : public testing::Test, public CarRunWorld {};

}  // namespace tw_test
