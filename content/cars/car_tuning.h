#pragma once
// The grade-0 tuning of every car: what it weighs, how its engine pulls, how it is geared, how it
// sits on its springs and grips, and the shape of its procedural model. One row per car in one
// table (car_tuning.cpp), so the cars can be compared at a glance and the upgrade code has a
// single place to read the figures it scales.
//
// Some figures are given the way a designer thinks of them and turned into physics values here:
// the springs by how far they sag at rest, the dampers as a share of critical damping, the final
// drive by the speed the gearing allows at the rev limit in top gear.
//
// A second table says what the nine upgradable components do for each car at full grade.

#include <span>
#include <string_view>

#include "core/save/save_enums.h"

namespace content {

struct Size3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// What the seated driver weighs (kg): every car's springs are sized to carry it as well.
constexpr float kDriverMass = 50.0f;

struct CarTuning {
    CarsEnum car = CarsEnum::Tractor;
    std::string_view kind;  // what the car is, in a few words

    // Mass and engine.
    float mass = 1000.0f;    // kg
    float maxPower = 80.0f;  // kW at 85 % of maxRPM
    float maxRPM = 6000.0f;
    float idleRPM = 900.0f;
    float throttleSmoothing = 0.3f;  // s from a closed to a wide-open throttle
    float engineBraking = 0.05f;     // share of peak torque holding back off throttle

    // Gearing and drive.
    int gears = 5;                 // forward gears; 1 for a single-speed electric drive
    float gearSpread = 3.5f;       // first-gear ratio over top-gear ratio
    float gearedTopSpeed = 45.0f;  // m/s at maxRPM in top gear, on the driven wheels
    float frontPower = 0.0f;       // drive share of the front axle
    float rearPower = 1.0f;        // drive share of each rear axle
    float brakeTorque = 2500.0f;   // N·m per wheel

    // Wheels and suspension.
    int axles = 2;                 // 2, or 3 for a tandem rear
    float wheelBase = 2.5f;        // m, front axle to rearmost axle
    float trackWidth = 1.5f;       // m, left to right wheel centres
    float frontRadius = 0.32f;     // m
    float rearRadius = 0.32f;      // m
    float wheelWidth = 0.22f;      // m, for the model only
    float springTravel = 0.25f;    // m
    float restSag = 0.35f;         // share of travel compressed at rest
    float bumpDamping = 0.3f;      // share of critical damping, compressing
    float reboundDamping = 0.35f;  // share of critical damping, extending
    float grip = 1.0f;             // tyre friction coefficient

    // Body.
    float airDrag = 0.02f;  // rigid-body drag, per second
    float angularDrag = 0.1f;
    float comHeight = -0.1f;        // m, centre of mass above the wheel mounts
    float comForward = 0.0f;        // m, centre of mass ahead of the body centre
    Size3 body{1.7f, 0.6f, 4.0f};   // m, lower body box
    float bodyLift = 0.0f;          // m, bottom of the body above the wheel mounts
    Size3 cabin{1.5f, 0.6f, 2.0f};  // m, cabin box on top of the body
    float cabinForward = -0.2f;     // m, cabin centre ahead of the body centre

    // Tank (the battery of an electric car). Full throttle on the ground uses 2 units a second
    // divided by the efficiency, so the defaults last 45 s of full throttle.
    float fuelTank = 30.0f;       // units at fuel grade 0
    float fuelEfficiency = 3.0f;  // at engine grade 0
};

// What twenty grades of each upgradable component make of a car, as factors on its grade-0
// figures (or, for the drive shares and the centre of mass, the grade-20 values themselves).
// The grades in between follow the car's progress curve: `earlyGain` 0 is a straight line, up
// to 1 makes the first grades count more and the last ones less.
struct CarUpgradeSteps {
    CarsEnum car = CarsEnum::Tractor;
    // Engine: peak power, rev limit (and so top speed), fuel efficiency, throttle response time.
    float power = 1.6f;
    float rpm = 1.1f;
    float efficiency = 1.5f;
    float throttle = 0.6f;
    float grip = 1.3f;        // Wheels: tyre friction
    float suspension = 1.3f;  // Suspension: spring and damper forces
    float frontDrive = 0.0f;  // Awd: the front axle's drive share at grade 20
    float rearDrive = 1.0f;   //      and each rear axle's
    float drag = 0.65f;       // Body: air drag
    float flip = 2.0f;        // FlipForce: air control torque
    float tank = 2.0f;        // Fuel: tank size
    float mass = 0.87f;       // Mass: what stays of the car's weight
    float comDrop = 0.12f;    // CenterOfMass: m lower at grade 20
    float earlyGain = 0.3f;
};

// The car's row; null, with an error in the log, for a car the table lacks.
const CarTuning* FindCarTuning(CarsEnum car);
// The car's upgrade row; null, with an error in the log, for a car the table lacks.
const CarUpgradeSteps* FindCarUpgradeSteps(CarsEnum car);

// Figures derived from a row, per wheel where it says so.
struct DerivedTuning {
    float springMaxForce = 0.0f;  // N at full travel, per wheel
    float bumpForce = 0.0f;       // N per m/s, per wheel
    float reboundForce = 0.0f;
    float finalDrive = 1.0f;
    float firstGearRatio = 1.0f;
};
DerivedTuning Derive(const CarTuning& tuning);

// Every row, in CarsEnum order.
std::span<const CarTuning> AllCarTunings();
std::span<const CarUpgradeSteps> AllCarUpgradeSteps();

}  // namespace content
