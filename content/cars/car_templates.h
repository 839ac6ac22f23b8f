#pragma once
// The cars as an editor would have made them: for every car of the car table, three object
// templates built from its tuning row (car_tuning.h) and its factory paint.
//
// - "Cars/Track/<Car>": the drivable car. Its root holds the rigid body, the centre of mass and
//   the vehicle controller with its wheels (front axle first, left before right) and axles; the
//   children are "Body" and "Cabin" (box colliders and meshes), one object per wheel with its
//   "Tyre" visual, ground detector and "WheelDebris", "DriverSeat" with the driver's spawner,
//   and "RoofDetector", which ends the run when the car lies on its roof. The controller carries
//   the car's tank (an electric car's battery is a tank too) and its air control; the root also
//   has the air drag, the car's own gravity, the upgrades (full-grade bounds and progress curve
//   from the car's upgrade row), which fill the tank and start the engine from the saved grades,
//   the automatic headlights and the engine sound. The whole car is on the "Car" layer, its
//   driver on "Driver" until the head can end the run (the driver's head is a game-over cause).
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

constexpr int kCarLayer = 10;
constexpr int kDriverLayer = 11;
// The driver every drivable car seats, registered with the cars unless one exists already.
constexpr const char* kDriverTemplatePath = "Drivers/Ragdoll";
// The dirt a wheel throws on loose ground, registered with the cars unless one exists already.
constexpr const char* kWheelDirtTemplatePath = "Effects/WheelDirt";
// The sound bank's engine event every drivable car plays.
constexpr const char* kEngineSoundEvent = "event:/Car/Engine";

// "Cars/" + variant + "/" + the car's name as the car table spells it.
std::string CarTemplatePath(CarPrefabType variant, CarsEnum car);

// Register the driver and the wheel dirt templates when none is registered yet.
void RegisterDriverTemplate(engine::Engine& engine);
void RegisterWheelDirtTemplate(engine::Engine& engine);

// Registers the three templates of every car of the table, the driver and the wheel dirt. A car
// without a tuning or upgrade row is skipped with an error in the log; the others are
// registered all the same.
void RegisterCarTemplates(engine::Engine& engine, const CarsPropertiesScriptableObject& cars);

// Height of the root above flat ground at which the wheels, fully extended, just touch it.
float SpawnHeight(const CarTuning& tuning);

}  // namespace content
