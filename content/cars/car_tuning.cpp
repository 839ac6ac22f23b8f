/*
 * Keeps two constant tables with one row per car, one with the car's physical set-up and one with
 * what its full upgrades do, and turns a set-up row into spring, damper and gearing values. The
 * lookups use the enum value as the array index and then check the row's own car, so row order
 * must follow CarsEnum in both tables. The span accessors hand out the same static rows without
 * that check. Derive reads only the row it is given and keeps no state, so it can be called in any
 * order and also works on an altered copy of a row.
 */
#include "content/cars/car_tuning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/engine/log.h"

namespace content {
namespace {

constexpr float kGravity = 9.81f;
// Needed only to convert wheel spin from rad/s to revolutions per minute in Derive.
constexpr float kPi = 3.14159265f;

// One row per car, in CarsEnum order. Reading guide: a tractor is heavy for its power, geared
// for a walking pace and grips hard; buggies are light on long, soft, barely damped springs;
// trucks are heavy, strong, stiffly sprung and ride on three axles; the single-speed electric
// cars answer the throttle at once and pull from standstill to the rev limit in one gear.
// clang-format off
const std::array<CarTuning, kCarsCount> kTunings = {{
    {.car = CarsEnum::Tractor, .kind = "farm tractor",
     .mass = 2600, .maxPower = 48, .maxRPM = 2400, .idleRPM = 700, .throttleSmoothing = 0.5f, .engineBraking = 0.12f,
     .gears = 3, .gearSpread = 2.2f, .gearedTopSpeed = 12.0f, .frontPower = 0.6f, .rearPower = 1.0f,
     .brakeTorque = 6000,
     .axles = 2, .wheelBase = 2.3f, .trackWidth = 1.7f, .frontRadius = 0.45f, .rearRadius = 0.75f,
     .wheelWidth = 0.4f, .springTravel = 0.15f, .restSag = 0.4f, .bumpDamping = 0.45f, .reboundDamping = 0.5f,
     .grip = 1.5f,
     .airDrag = 0.05f, .angularDrag = 0.3f, .comHeight = -0.1f, .comForward = 0.3f,
     .body = {1.1f, 0.7f, 3.0f}, .bodyLift = -0.1f, .cabin = {1.3f, 1.3f, 1.2f}, .cabinForward = -0.7f},
    {.car = CarsEnum::SmartFortwo, .kind = "two-seat electric city car",
     .mass = 900, .maxPower = 55, .maxRPM = 11000, .idleRPM = 0, .throttleSmoothing = 0.05f, .engineBraking = 0.15f,
     .gears = 1, .gearSpread = 1.0f, .gearedTopSpeed = 36.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 1800,
     .axles = 2, .wheelBase = 1.9f, .trackWidth = 1.35f, .frontRadius = 0.29f, .rearRadius = 0.29f,
     .wheelWidth = 0.18f, .springTravel = 0.18f, .restSag = 0.35f, .bumpDamping = 0.3f, .reboundDamping = 0.35f,
     .grip = 1.0f,
     .airDrag = 0.03f, .angularDrag = 0.1f, .comHeight = -0.05f, .comForward = -0.1f,
     .body = {1.5f, 0.6f, 2.7f}, .bodyLift = -0.05f, .cabin = {1.4f, 0.8f, 1.6f}, .cabinForward = -0.1f},
    {.car = CarsEnum::VWBeetle, .kind = "small rounded rear-engine coupe",
     .mass = 850, .maxPower = 40, .maxRPM = 5000, .idleRPM = 800, .throttleSmoothing = 0.3f, .engineBraking = 0.05f,
     .gears = 4, .gearSpread = 3.7f, .gearedTopSpeed = 36.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 1700,
     .axles = 2, .wheelBase = 2.4f, .trackWidth = 1.35f, .frontRadius = 0.32f, .rearRadius = 0.32f,
     .wheelWidth = 0.16f, .springTravel = 0.22f, .restSag = 0.4f, .bumpDamping = 0.25f, .reboundDamping = 0.3f,
     .grip = 0.95f,
     .airDrag = 0.03f, .angularDrag = 0.1f, .comHeight = -0.05f, .comForward = -0.4f,
     .body = {1.55f, 0.6f, 4.0f}, .bodyLift = -0.05f, .cabin = {1.35f, 0.65f, 1.8f}, .cabinForward = -0.2f},
    {.car = CarsEnum::VWT1, .kind = "old split-screen van",
     .mass = 1200, .maxPower = 45, .maxRPM = 4600, .idleRPM = 800, .throttleSmoothing = 0.35f, .engineBraking = 0.05f,
     .gears = 4, .gearSpread = 3.8f, .gearedTopSpeed = 31.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 2200,
     .axles = 2, .wheelBase = 2.4f, .trackWidth = 1.4f, .frontRadius = 0.34f, .rearRadius = 0.34f,
     .wheelWidth = 0.18f, .springTravel = 0.22f, .restSag = 0.4f, .bumpDamping = 0.25f, .reboundDamping = 0.3f,
     .grip = 0.95f,
     .airDrag = 0.05f, .angularDrag = 0.15f, .comHeight = 0.05f, .comForward = -0.3f,
     .body = {1.7f, 0.9f, 4.3f}, .bodyLift = -0.05f, .cabin = {1.7f, 0.9f, 4.1f}, .cabinForward = 0.0f},
    {.car = CarsEnum::VWBuggy, .kind = "light dune buggy",
     .mass = 650, .maxPower = 60, .maxRPM = 5500, .idleRPM = 900, .throttleSmoothing = 0.2f, .engineBraking = 0.05f,
     .gears = 4, .gearSpread = 3.5f, .gearedTopSpeed = 38.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 1400,
     .axles = 2, .wheelBase = 2.1f, .trackWidth = 1.45f, .frontRadius = 0.33f, .rearRadius = 0.38f,
     .wheelWidth = 0.3f, .springTravel = 0.4f, .restSag = 0.33f, .bumpDamping = 0.2f, .reboundDamping = 0.25f,
     .grip = 1.05f,
     .airDrag = 0.03f, .angularDrag = 0.08f, .comHeight = -0.1f, .comForward = -0.1f,
     .body = {1.4f, 0.4f, 3.2f}, .bodyLift = 0.05f, .cabin = {1.3f, 0.7f, 1.3f}, .cabinForward = -0.3f},
    {.car = CarsEnum::UAZ469, .kind = "boxy off-road utility car",
     .mass = 1650, .maxPower = 60, .maxRPM = 4000, .idleRPM = 700, .throttleSmoothing = 0.35f, .engineBraking = 0.08f,
     .gears = 4, .gearSpread = 4.1f, .gearedTopSpeed = 30.0f, .frontPower = 1.0f, .rearPower = 1.0f,
     .brakeTorque = 3000,
     .axles = 2, .wheelBase = 2.4f, .trackWidth = 1.45f, .frontRadius = 0.4f, .rearRadius = 0.4f,
     .wheelWidth = 0.24f, .springTravel = 0.3f, .restSag = 0.35f, .bumpDamping = 0.3f, .reboundDamping = 0.35f,
     .grip = 1.15f,
     .airDrag = 0.05f, .angularDrag = 0.15f, .comHeight = 0.05f, .comForward = 0.1f,
     .body = {1.75f, 0.8f, 4.0f}, .bodyLift = 0.05f, .cabin = {1.7f, 0.8f, 2.2f}, .cabinForward = -0.5f},
    {.car = CarsEnum::MAZ535, .kind = "heavy all-wheel-drive tractor truck",
     .mass = 9000, .maxPower = 280, .maxRPM = 2600, .idleRPM = 600, .throttleSmoothing = 0.5f, .engineBraking = 0.1f,
     .gears = 5, .gearSpread = 5.0f, .gearedTopSpeed = 22.0f, .frontPower = 1.0f, .rearPower = 1.0f,
     .brakeTorque = 14000,
     .axles = 3, .wheelBase = 4.6f, .trackWidth = 2.1f, .frontRadius = 0.7f, .rearRadius = 0.7f,
     .wheelWidth = 0.5f, .springTravel = 0.3f, .restSag = 0.25f, .bumpDamping = 0.4f, .reboundDamping = 0.45f,
     .grip = 1.2f,
     .airDrag = 0.04f, .angularDrag = 0.3f, .comHeight = 0.1f, .comForward = 0.3f,
     .body = {2.5f, 1.0f, 7.2f}, .bodyLift = 0.1f, .cabin = {2.4f, 1.3f, 2.0f}, .cabinForward = 2.3f},
    {.car = CarsEnum::KenworthTruck, .kind = "long-nose road truck",
     .mass = 7500, .maxPower = 330, .maxRPM = 2200, .idleRPM = 600, .throttleSmoothing = 0.45f, .engineBraking = 0.1f,
     .gears = 6, .gearSpread = 6.0f, .gearedTopSpeed = 30.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 12000,
     .axles = 3, .wheelBase = 5.2f, .trackWidth = 2.0f, .frontRadius = 0.55f, .rearRadius = 0.55f,
     .wheelWidth = 0.35f, .springTravel = 0.25f, .restSag = 0.25f, .bumpDamping = 0.4f, .reboundDamping = 0.45f,
     .grip = 1.1f,
     .airDrag = 0.035f, .angularDrag = 0.3f, .comHeight = 0.15f, .comForward = 0.6f,
     .body = {2.4f, 1.1f, 7.4f}, .bodyLift = 0.1f, .cabin = {2.3f, 1.4f, 2.2f}, .cabinForward = 0.7f},
    {.car = CarsEnum::JeepWrangler, .kind = "short off-roader",
     .mass = 1800, .maxPower = 150, .maxRPM = 5500, .idleRPM = 750, .throttleSmoothing = 0.3f, .engineBraking = 0.08f,
     .gears = 5, .gearSpread = 4.5f, .gearedTopSpeed = 44.0f, .frontPower = 1.0f, .rearPower = 1.0f,
     .brakeTorque = 3200,
     .axles = 2, .wheelBase = 2.45f, .trackWidth = 1.6f, .frontRadius = 0.42f, .rearRadius = 0.42f,
     .wheelWidth = 0.3f, .springTravel = 0.32f, .restSag = 0.35f, .bumpDamping = 0.3f, .reboundDamping = 0.35f,
     .grip = 1.2f,
     .airDrag = 0.035f, .angularDrag = 0.12f, .comHeight = 0.05f, .comForward = 0.1f,
     .body = {1.85f, 0.8f, 3.9f}, .bodyLift = 0.1f, .cabin = {1.75f, 0.8f, 2.0f}, .cabinForward = -0.5f},
    {.car = CarsEnum::Hotrod, .kind = "hot rod with a big engine",
     .mass = 1100, .maxPower = 260, .maxRPM = 6500, .idleRPM = 900, .throttleSmoothing = 0.15f, .engineBraking = 0.05f,
     .gears = 4, .gearSpread = 2.9f, .gearedTopSpeed = 62.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 2600,
     .axles = 2, .wheelBase = 2.6f, .trackWidth = 1.5f, .frontRadius = 0.3f, .rearRadius = 0.4f,
     .wheelWidth = 0.35f, .springTravel = 0.16f, .restSag = 0.3f, .bumpDamping = 0.35f, .reboundDamping = 0.4f,
     .grip = 1.1f,
     .airDrag = 0.018f, .angularDrag = 0.1f, .comHeight = -0.1f, .comForward = 0.2f,
     .body = {1.5f, 0.55f, 4.0f}, .bodyLift = -0.05f, .cabin = {1.3f, 0.6f, 1.3f}, .cabinForward = -0.8f},
    {.car = CarsEnum::SandRacer, .kind = "long-travel desert racer",
     .mass = 1400, .maxPower = 280, .maxRPM = 6500, .idleRPM = 900, .throttleSmoothing = 0.15f, .engineBraking = 0.06f,
     .gears = 5, .gearSpread = 3.5f, .gearedTopSpeed = 56.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 3000,
     .axles = 2, .wheelBase = 2.9f, .trackWidth = 1.9f, .frontRadius = 0.42f, .rearRadius = 0.42f,
     .wheelWidth = 0.32f, .springTravel = 0.5f, .restSag = 0.35f, .bumpDamping = 0.22f, .reboundDamping = 0.28f,
     .grip = 1.2f,
     .airDrag = 0.022f, .angularDrag = 0.1f, .comHeight = 0.0f, .comForward = -0.2f,
     .body = {1.9f, 0.6f, 4.2f}, .bodyLift = 0.15f, .cabin = {1.6f, 0.8f, 1.6f}, .cabinForward = -0.3f},
    {.car = CarsEnum::LandRoverEvoque, .kind = "compact crossover",
     .mass = 1700, .maxPower = 170, .maxRPM = 6000, .idleRPM = 750, .throttleSmoothing = 0.25f, .engineBraking = 0.05f,
     .gears = 6, .gearSpread = 4.6f, .gearedTopSpeed = 58.0f, .frontPower = 1.0f, .rearPower = 0.7f,
     .brakeTorque = 3000,
     .axles = 2, .wheelBase = 2.65f, .trackWidth = 1.62f, .frontRadius = 0.37f, .rearRadius = 0.37f,
     .wheelWidth = 0.25f, .springTravel = 0.24f, .restSag = 0.33f, .bumpDamping = 0.35f, .reboundDamping = 0.4f,
     .grip = 1.05f,
     .airDrag = 0.02f, .angularDrag = 0.1f, .comHeight = 0.0f, .comForward = 0.2f,
     .body = {1.9f, 0.7f, 4.4f}, .bodyLift = 0.05f, .cabin = {1.7f, 0.65f, 2.4f}, .cabinForward = -0.3f},
    {.car = CarsEnum::ArielNomad, .kind = "light open off-road sports car",
     .mass = 700, .maxPower = 175, .maxRPM = 7500, .idleRPM = 1000, .throttleSmoothing = 0.12f, .engineBraking = 0.05f,
     .gears = 6, .gearSpread = 3.3f, .gearedTopSpeed = 58.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 1800,
     .axles = 2, .wheelBase = 2.3f, .trackWidth = 1.6f, .frontRadius = 0.35f, .rearRadius = 0.36f,
     .wheelWidth = 0.28f, .springTravel = 0.28f, .restSag = 0.33f, .bumpDamping = 0.25f, .reboundDamping = 0.3f,
     .grip = 1.15f,
     .airDrag = 0.025f, .angularDrag = 0.08f, .comHeight = -0.05f, .comForward = -0.2f,
     .body = {1.6f, 0.45f, 3.2f}, .bodyLift = 0.05f, .cabin = {1.5f, 0.8f, 1.4f}, .cabinForward = -0.3f},
    {.car = CarsEnum::FordRaptor, .kind = "off-road pickup",
     .mass = 2500, .maxPower = 300, .maxRPM = 5800, .idleRPM = 700, .throttleSmoothing = 0.25f, .engineBraking = 0.08f,
     .gears = 6, .gearSpread = 4.7f, .gearedTopSpeed = 52.0f, .frontPower = 0.8f, .rearPower = 1.0f,
     .brakeTorque = 4500,
     .axles = 2, .wheelBase = 3.7f, .trackWidth = 1.85f, .frontRadius = 0.44f, .rearRadius = 0.44f,
     .wheelWidth = 0.32f, .springTravel = 0.38f, .restSag = 0.33f, .bumpDamping = 0.28f, .reboundDamping = 0.33f,
     .grip = 1.2f,
     .airDrag = 0.025f, .angularDrag = 0.15f, .comHeight = 0.1f, .comForward = 0.3f,
     .body = {2.05f, 0.85f, 5.8f}, .bodyLift = 0.1f, .cabin = {1.95f, 0.8f, 2.3f}, .cabinForward = 0.3f},
    {.car = CarsEnum::MiniCooper, .kind = "small front-drive hatchback",
     .mass = 1150, .maxPower = 100, .maxRPM = 6500, .idleRPM = 800, .throttleSmoothing = 0.2f, .engineBraking = 0.05f,
     .gears = 5, .gearSpread = 3.6f, .gearedTopSpeed = 52.0f, .frontPower = 1.0f, .rearPower = 0.0f,
     .brakeTorque = 2200,
     .axles = 2, .wheelBase = 2.45f, .trackWidth = 1.45f, .frontRadius = 0.3f, .rearRadius = 0.3f,
     .wheelWidth = 0.2f, .springTravel = 0.18f, .restSag = 0.3f, .bumpDamping = 0.35f, .reboundDamping = 0.4f,
     .grip = 1.05f,
     .airDrag = 0.025f, .angularDrag = 0.1f, .comHeight = -0.1f, .comForward = 0.3f,
     .body = {1.7f, 0.6f, 3.8f}, .bodyLift = -0.05f, .cabin = {1.55f, 0.6f, 2.0f}, .cabinForward = -0.3f},
    {.car = CarsEnum::Cybertruck, .kind = "angular electric pickup",
     .mass = 3000, .maxPower = 500, .maxRPM = 15000, .idleRPM = 0, .throttleSmoothing = 0.05f, .engineBraking = 0.2f,
     .gears = 1, .gearSpread = 1.0f, .gearedTopSpeed = 58.0f, .frontPower = 1.0f, .rearPower = 1.0f,
     .brakeTorque = 5500,
     .axles = 2, .wheelBase = 3.8f, .trackWidth = 1.8f, .frontRadius = 0.43f, .rearRadius = 0.43f,
     .wheelWidth = 0.3f, .springTravel = 0.3f, .restSag = 0.3f, .bumpDamping = 0.35f, .reboundDamping = 0.4f,
     .grip = 1.15f,
     .airDrag = 0.02f, .angularDrag = 0.15f, .comHeight = -0.15f, .comForward = 0.0f,
     .body = {2.1f, 0.8f, 5.8f}, .bodyLift = 0.05f, .cabin = {2.0f, 0.7f, 3.2f}, .cabinForward = 0.0f},
    {.car = CarsEnum::Porsche, .kind = "low rear-engine sports car",
     .mass = 1400, .maxPower = 330, .maxRPM = 7500, .idleRPM = 900, .throttleSmoothing = 0.12f, .engineBraking = 0.05f,
     .gears = 6, .gearSpread = 3.6f, .gearedTopSpeed = 80.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 3500,
     .axles = 2, .wheelBase = 2.45f, .trackWidth = 1.55f, .frontRadius = 0.33f, .rearRadius = 0.35f,
     .wheelWidth = 0.3f, .springTravel = 0.12f, .restSag = 0.3f, .bumpDamping = 0.4f, .reboundDamping = 0.45f,
     .grip = 1.25f,
     .airDrag = 0.012f, .angularDrag = 0.1f, .comHeight = -0.15f, .comForward = -0.4f,
     .body = {1.85f, 0.5f, 4.5f}, .bodyLift = -0.05f, .cabin = {1.5f, 0.5f, 1.9f}, .cabinForward = -0.3f},
    {.car = CarsEnum::TukTuk, .kind = "tiny motor rickshaw",
     .mass = 400, .maxPower = 8, .maxRPM = 5500, .idleRPM = 1200, .throttleSmoothing = 0.3f, .engineBraking = 0.05f,
     .gears = 4, .gearSpread = 3.2f, .gearedTopSpeed = 18.0f, .frontPower = 0.0f, .rearPower = 1.0f,
     .brakeTorque = 700,
     .axles = 2, .wheelBase = 1.9f, .trackWidth = 1.15f, .frontRadius = 0.25f, .rearRadius = 0.25f,
     .wheelWidth = 0.12f, .springTravel = 0.15f, .restSag = 0.4f, .bumpDamping = 0.25f, .reboundDamping = 0.3f,
     .grip = 0.9f,
     .airDrag = 0.05f, .angularDrag = 0.15f, .comHeight = 0.0f, .comForward = -0.2f,
     .body = {1.3f, 0.5f, 2.6f}, .bodyLift = 0.0f, .cabin = {1.2f, 1.0f, 1.8f}, .cabinForward = -0.2f},
}};
// clang-format on

// What full upgrades do, one row per car in CarsEnum order. Reading guide: a small engine gains
// the most from its upgrades, a big one already near its limit the least; electric motors keep
// their rev limit and their instant response; a two-wheel-drive car's Awd upgrade brings the
// other axle in (a tuk-tuk has nothing to drive at the front); heavy trucks shed little weight
// but need the strongest air control; the first cars a player owns feel their first grades most.
// clang-format off
const std::array<CarUpgradeSteps, kCarsCount> kUpgradeSteps = {{
    {.car = CarsEnum::Tractor, .power = 1.8f, .rpm = 1.05f, .efficiency = 1.6f, .throttle = 0.7f, .grip = 1.2f,
     .suspension = 1.2f, .frontDrive = 1.0f, .rearDrive = 1.0f, .drag = 0.8f, .flip = 2.0f, .tank = 2.2f,
     .mass = 0.9f, .comDrop = 0.1f, .earlyGain = 0.5f},
    {.car = CarsEnum::SmartFortwo, .power = 1.9f, .rpm = 1.05f, .efficiency = 1.8f, .throttle = 1.0f, .grip = 1.3f,
     .suspension = 1.3f, .frontDrive = 0.4f, .rearDrive = 1.0f, .drag = 0.7f, .tank = 2.0f, .mass = 0.85f,
     .comDrop = 0.08f, .earlyGain = 0.4f},
    {.car = CarsEnum::VWBeetle, .power = 1.8f, .rpm = 1.15f, .efficiency = 1.5f, .grip = 1.3f, .suspension = 1.3f,
     .frontDrive = 0.3f, .rearDrive = 1.0f, .drag = 0.7f, .tank = 2.0f, .mass = 0.87f, .earlyGain = 0.4f},
    {.car = CarsEnum::VWT1, .power = 1.8f, .rpm = 1.1f, .efficiency = 1.6f, .grip = 1.25f, .suspension = 1.3f,
     .frontDrive = 0.3f, .rearDrive = 1.0f, .drag = 0.7f, .tank = 1.8f, .mass = 0.85f, .comDrop = 0.15f},
    {.car = CarsEnum::VWBuggy, .power = 1.6f, .rpm = 1.15f, .efficiency = 1.4f, .grip = 1.35f, .suspension = 1.4f,
     .frontDrive = 0.5f, .rearDrive = 1.0f, .drag = 0.7f, .flip = 2.2f, .tank = 2.0f, .mass = 0.88f},
    {.car = CarsEnum::UAZ469, .power = 1.7f, .rpm = 1.1f, .efficiency = 1.6f, .grip = 1.25f, .suspension = 1.3f,
     .frontDrive = 1.0f, .rearDrive = 1.0f, .drag = 0.75f, .tank = 1.8f, .mass = 0.88f, .comDrop = 0.15f},
    {.car = CarsEnum::MAZ535, .power = 1.5f, .rpm = 1.05f, .efficiency = 1.5f, .throttle = 0.7f, .grip = 1.2f,
     .suspension = 1.2f, .frontDrive = 1.0f, .rearDrive = 1.0f, .drag = 0.85f, .flip = 2.5f, .tank = 1.6f,
     .mass = 0.93f, .comDrop = 0.2f},
    {.car = CarsEnum::KenworthTruck, .power = 1.5f, .rpm = 1.05f, .efficiency = 1.5f, .throttle = 0.7f,
     .grip = 1.2f, .suspension = 1.2f, .frontDrive = 0.5f, .rearDrive = 1.0f, .drag = 0.8f, .flip = 2.5f,
     .tank = 1.6f, .mass = 0.93f, .comDrop = 0.2f},
    {.car = CarsEnum::JeepWrangler, .power = 1.5f, .rpm = 1.1f, .efficiency = 1.5f, .grip = 1.25f,
     .suspension = 1.3f, .frontDrive = 1.0f, .rearDrive = 1.0f, .drag = 0.75f, .tank = 1.8f, .mass = 0.88f},
    {.car = CarsEnum::Hotrod, .power = 1.35f, .rpm = 1.1f, .efficiency = 1.7f, .throttle = 0.7f, .grip = 1.45f,
     .suspension = 1.3f, .frontDrive = 0.3f, .rearDrive = 1.0f, .drag = 0.7f, .tank = 2.0f, .mass = 0.85f,
     .comDrop = 0.1f},
    {.car = CarsEnum::SandRacer, .power = 1.35f, .rpm = 1.1f, .efficiency = 1.5f, .grip = 1.4f, .suspension = 1.35f,
     .frontDrive = 0.4f, .rearDrive = 1.0f, .drag = 0.7f, .tank = 1.8f, .mass = 0.88f},
    {.car = CarsEnum::LandRoverEvoque, .power = 1.45f, .rpm = 1.1f, .efficiency = 1.5f, .grip = 1.3f,
     .suspension = 1.3f, .frontDrive = 1.0f, .rearDrive = 1.0f, .drag = 0.7f, .tank = 1.8f, .mass = 0.87f},
    {.car = CarsEnum::ArielNomad, .power = 1.35f, .rpm = 1.08f, .efficiency = 1.5f, .grip = 1.4f,
     .suspension = 1.3f, .frontDrive = 0.3f, .rearDrive = 1.0f, .drag = 0.7f, .tank = 1.8f, .mass = 0.9f,
     .comDrop = 0.08f},
    {.car = CarsEnum::FordRaptor, .power = 1.35f, .rpm = 1.1f, .efficiency = 1.5f, .grip = 1.25f,
     .suspension = 1.3f, .frontDrive = 1.0f, .rearDrive = 1.0f, .drag = 0.75f, .tank = 1.8f, .mass = 0.88f,
     .comDrop = 0.15f},
    {.car = CarsEnum::MiniCooper, .power = 1.6f, .rpm = 1.1f, .efficiency = 1.5f, .grip = 1.3f, .suspension = 1.3f,
     .frontDrive = 1.0f, .rearDrive = 0.5f, .drag = 0.7f, .tank = 2.0f, .mass = 0.87f, .comDrop = 0.08f},
    {.car = CarsEnum::Cybertruck, .power = 1.3f, .rpm = 1.0f, .efficiency = 1.6f, .throttle = 1.0f, .grip = 1.25f,
     .suspension = 1.25f, .frontDrive = 1.0f, .rearDrive = 1.0f, .drag = 0.75f, .flip = 2.2f, .tank = 1.8f,
     .mass = 0.9f, .comDrop = 0.1f},
    {.car = CarsEnum::Porsche, .power = 1.3f, .rpm = 1.08f, .efficiency = 1.5f, .grip = 1.35f, .suspension = 1.25f,
     .frontDrive = 0.3f, .rearDrive = 1.0f, .drag = 0.7f, .tank = 1.8f, .mass = 0.9f, .comDrop = 0.06f},
    {.car = CarsEnum::TukTuk, .power = 2.5f, .rpm = 1.15f, .efficiency = 1.5f, .grip = 1.3f, .suspension = 1.3f,
     .frontDrive = 0.0f, .rearDrive = 1.0f, .drag = 0.7f, .tank = 2.2f, .mass = 0.9f, .comDrop = 0.1f,
     .earlyGain = 0.5f},
}};
// clang-format on

}  // namespace

// Direct index lookup, with no search. The pointer leads into the static table, so it stays valid
// for the whole run and must not be freed. A miss is logged and returns null, so a caller has to
// test the result before using it.
const CarUpgradeSteps* FindCarUpgradeSteps(CarsEnum car) {
    // The plain int lets the bounds test below catch values on both sides of the table, and it is
    // also what the log message prints.
    const int index = int(car);
    // The order of the tests matters: both bounds come first, so the row is read only with a valid
    // index. The last test catches rows out of enum order. If two neighbouring rows were swapped,
    // lookups of both cars would fail here instead of quietly returning each other's numbers.
    if (index < 0 || index >= int(kUpgradeSteps.size()) || kUpgradeSteps[size_t(index)].car != car) {
        // The same message covers an index outside the table and a row that belongs to another
        // car. For the second case, compare the row at the printed index with the enum.
        engine::Debug::LogError("car upgrades: no row for car " + std::to_string(index));
        return nullptr;
    }
    // Points at the table's own row rather than a copy, so repeated lookups of one car give the
    // same address.
    return &kUpgradeSteps[size_t(index)];
}

// A view of the static table, not a copy, so it may be kept as long as needed. Nothing checks the
// row order here: code that walks the rows should take the car from each row's own field rather
// than from its position.
std::span<const CarUpgradeSteps> AllCarUpgradeSteps() { return kUpgradeSteps; }

// Works like FindCarUpgradeSteps, on the set-up table: the enum value is the index, the row's car
// confirms it, and a miss is logged and returns null. The two tables are checked separately, so a
// car can be found in one and missing from the other.
const CarTuning* FindCarTuning(CarsEnum car) {
    const int index = int(car);
    // Bounds before the row access, as the array's operator[] makes no check of its own. A new car
    // inserted into the middle of the enum needs its row at the same place here, or the cars after
    // it stop matching.
    if (index < 0 || index >= int(kTunings.size()) || kTunings[size_t(index)].car != car) {
        // The prefix "car tuning" tells this miss apart from one in the upgrade table, which logs
        // "car upgrades" with the same number.
        engine::Debug::LogError("car tuning: no row for car " + std::to_string(index));
        return nullptr;
    }
    return &kTunings[size_t(index)];
}

// The same kind of unchecked view as AllCarUpgradeSteps, over the set-up rows.
std::span<const CarTuning> AllCarTunings() { return kTunings; }

// Works in SI units: kilograms, metres, metres per second and newtons. Values used as divisors or
// counts are clamped first, so a zero radius, travel, sag or speed cannot cause a division by
// zero. Mass, rev limit and damping ratios are taken as they stand, so the row has to hold
// sensible ones. The springs come first because the dampers are derived from the spring rate.
DerivedTuning Derive(const CarTuning& t) {
    DerivedTuning d;
    // Two wheels per axle and at least two axles: 3 axles give 6 wheels, while 0 or 1 are treated
    // as 2 and give 4. This also keeps the division of the mass below away from zero.
    const int wheels = 2 * std::max(t.axles, 2);
    // The springs carry the driver too.
    const float cornerMass = (t.mass + kDriverMass) / float(wheels);
    // The weight on one wheel in newtons, with the mass split evenly. The row's centre of mass
    // offset is not considered, so a nose-heavy car sits lower in front than its restSag says. A
    // corner mass of 250 kg gives 2452.5 N.
    const float staticLoad = cornerMass * kGravity;
    // The share of the travel that is compressed at rest. The lower bound avoids a division by
    // zero and limits the full force to 20 times the static load. The upper bound keeps the full
    // force at least about 5% above the static load, so the spring can still hold the car up.
    const float sag = std::clamp(t.restSag, 0.05f, 0.95f);
    // At rest the spring carries the corner's weight at `sag` of its travel; the spring is linear.
    d.springMaxForce = staticLoad / sag;
    // At least 1 cm, since the travel is the divisor of the spring rate on the next line.
    const float travel = std::max(t.springTravel, 0.01f);
    // Newtons per metre, from no force when fully extended to springMaxForce when fully
    // compressed. For 2452.5 N at a sag of 0.4 the full force is 6131 N, and over 0.25 m of travel
    // the rate is 24525 N/m.
    const float rate = d.springMaxForce / travel;
    // The critical damping of a mass on a spring, 2·sqrt(k·m), the least damping at which it
    // settles without swinging. With 24525 N/m and 250 kg it is about 4952 N per m/s. It follows
    // mass, sag and travel, so the row's damping ratios keep their meaning when any of those is
    // changed.
    const float critical = 2.0f * std::sqrt(rate * cornerMass);
    // The row gives a fraction of critical, and the result is the force at a spring speed of 1
    // m/s. A ratio of 0.25 on 4952 gives about 1238; below 1 the car still swings a little after a
    // bump.
    d.bumpForce = t.bumpDamping * critical;
    // Same scale as the bump value. Each row sets this ratio somewhat higher, so the spring is
    // held back more while extending than while being compressed.
    d.reboundForce = t.reboundDamping * critical;
    // Top gear is 1:1, so the final drive alone turns the rev limit into the geared top speed.
    // The engine turns with the mean spin of the driven wheels, so a car with smaller front
    // wheels driven too (a tractor) is geared on the mean of their spins.
    float spinPerSpeed = 0.0f;  // rad/s per m/s, mean over the driven wheels
    // Counts driven axles, not wheels. Both wheels of an axle share one radius, so the mean over
    // axles equals the mean over wheels.
    int driven = 0;
    // The power share acts only as on or off here. The tractor's front share of 0.6 counts as much
    // in the mean as its rear share of 1.0.
    if (t.frontPower > 0.0f) {
        // A wheel rolling without slip turns at speed divided by radius, so 1/radius is its spin
        // at 1 m/s. A radius of 0.45 m gives 2.22 rad/s. The 5 cm floor prevents a division by
        // zero.
        spinPerSpeed += 1.0f / std::max(t.frontRadius, 0.05f);
        ++driven;
    }
    if (t.rearPower > 0.0f) {
        // Every axle behind the first counts as a rear one and uses rearRadius. The minimum of two
        // axles must match the one in the wheel count above, so that a rear axle is always there.
        const int rearAxles = std::max(t.axles, 2) - 1;
        // Adds one spin per rear axle. A three-axle truck with all wheels driven and 0.7 m radii
        // sums 1/0.7 + 2/0.7 = 4.29 over 3 axles, which averages to 1.43 rad/s.
        spinPerSpeed += float(rearAxles) / std::max(t.rearRadius, 0.05f);
        driven += rearAxles;
    }
    // With no power on either axle there is no mean to take. The rear wheels are used instead, so
    // the division below stays valid and the final drive is still a finite number.
    if (driven == 0) {
        spinPerSpeed = 1.0f / std::max(t.rearRadius, 0.05f);
        driven = 1;
    }
    // From sum to mean. The tractor has (1/0.45 + 1/0.75) / 2 = 1.78 rad/s for each m/s, between
    // the spin of its small front and large rear wheels.
    spinPerSpeed /= float(driven);
    // Wheel revolutions per minute at the geared top speed, which is taken as at least 1 m/s so
    // that the next line never divides by zero. The tractor at 12 m/s turns its wheels at 21.3
    // rad/s, or about 204 rpm.
    const float wheelRpm = std::max(t.gearedTopSpeed, 1.0f) * spinPerSpeed * 60.0f / (2.0f * kPi);
    // Engine turns per wheel turn in top gear. The tractor's 2400 rpm over 204 gives about 11.8.
    // If the rev limit is raised later while this ratio is kept, the speed at the limit rises by
    // the same factor.
    d.finalDrive = t.maxRPM / wheelRpm;
    // With top gear at 1:1 the spread is the first gear's ratio itself. The tractor's 2.2 makes
    // first gear reach the rev limit at 12 / 2.2 = 5.5 m/s. The floor of 1 keeps first gear from
    // being longer than top, and a single-speed car's 1.0 makes them the same gear. The number of
    // gears plays no part here.
    d.firstGearRatio = std::max(t.gearSpread, 1.0f);
    return d;
}

}  // namespace content
