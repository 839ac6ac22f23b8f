#pragma once
// What the run knows about the car it has just spawned: its vehicle controller, its upgrades,
// its table record and the car object. The record owns nothing; the references read null once
// the car is gone, and the table record lives as long as the car table.

#include "core/data/car_properties.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/vehicle/vehicle_controller.h"

class CarUpgrade;

struct ActiveVehicleProperties {
    engine::Ref<vehicle_pkg::VehicleController> ActiveVehicleController;
    // The car's upgrade component (include "vehicle/car_upgrade.h" to reach it); null for a car
    // that carries none.
    engine::Ref<CarUpgrade> Upgrades;
    const CarProperties* VehicleProperties = nullptr;
    engine::Ref<engine::GameObject> CurrentCar;
};
