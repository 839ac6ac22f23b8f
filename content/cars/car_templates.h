#pragma once
// The cars as an editor would have made them: for every car of the car table, three object
// templates built from its tuning row (car_tuning.h) and its factory paint.
//
// - "Cars/Track/<Car>": the drivable car. Its root holds the rigid body, the centre of mass and
//   the vehicle controller with its wheels (front axle first, left before right) and axles; the
//   children are "Body" and "Cabin" (box colliders and meshes), one object per wheel with its
//   "Tyre" visual, "DriverSeat" with the driver's spawner, and "RoofDetector", which ends the run
//   when the car lies on its roof. The controller carries the car's tank (an electric car's
//   battery is a tank too) and its air control; the root also has the upgrades, which fill the
//   tank and start the engine from the saved grades, and the air drag. The whole car is on the
//   "Car" layer, its driver on "Driver" until the head can end the run.
// - "Cars/Garage/<Car>" and "Cars/Card/<Car>": the same model without physics, tyres resting
//   where the springs hold them, for the showroom and the loot cards.
//
// The root's origin is at the height of the wheel mounts: a car put down with its origin
// `SpawnHeight()` above flat ground has its wheels hanging just onto it.
//
// The three templates of a car share one paint material, so recolouring it shows on all of them.

#include <string>

#include "core/data/car_properties.h"

namespace engine {
class Engine;
}

namespace content {

struct CarTuning;

// "Cars/" + variant + "/" + the car's name as the car table spells it.
std::string CarTemplatePath(CarPrefabType variant, CarsEnum car);

// Registers the three templates of every car of the table. A car without a tuning row is
// skipped with an error in the log; the others are registered all the same.
void RegisterCarTemplates(engine::Engine& engine, const CarsPropertiesScriptableObject& cars);

// Height of the root above flat ground at which the wheels, fully extended, just touch it.
float SpawnHeight(const CarTuning& tuning);

}  // namespace content
