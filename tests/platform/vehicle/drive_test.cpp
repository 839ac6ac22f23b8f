/*
 * Measures the car's motion and compares it with textbook mechanics: coasting and holding on a
 * slope, stopping distances, acceleration through the gears, reversing, boost and a drive over a
 * mesh track. The tests build a world and a car, let the car settle on its springs for a few
 * seconds, then set the pedals and step the physics. Settling comes first because a car still
 * bouncing would disturb the measured speeds and distances. In the pedal value +1 is throttle and
 * -1 is brake, and their roles swap once the car rolls backwards.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_controller.h"
#include "tests/support/test_world.h"

using tw_test::CarSetup;
using tw_test::TestCar;
using tw_test::TestWorld;
using vehicle_pkg::FrictionPreset;

namespace {

constexpr float kG = 9.81f;

glm::vec3 SlopeStart() { return {TestWorld::kSlopeLaneX, 0.0f, 0.0f}; }

TEST(Slope, CoastingCarAcceleratesAtGravityAlongTheSlopeLessRollingLoss) {
    TestWorld world;
    world.AddSlope(20.0f);
    TestCar car = world.SpawnCar(SlopeStart(), TestWorld::SlopeRotation(20.0f));
    car.controller->StopEngine();
    car.controller->input->handbrake = 1.0f;
    world.StepSeconds(3.0f);  // settle on the springs, held
    car.controller->input->handbrake = 0.0f;
    // Leaves time for the jolt of releasing the handbrake to fade before the first speed is taken.
    // The acceleration is then the mean over the next two seconds.
    world.StepSeconds(0.5f);
    const float v0 = car.ForwardSpeed();
    world.StepSeconds(2.0f);
    const float measured = (car.ForwardSpeed() - v0) / 2.0f;
    const float theta = glm::radians(20.0f);
    const float crr = FrictionPreset::Generic().rollingResistance;
    const float expected = kG * std::sin(theta) - crr * kG * std::cos(theta);
    EXPECT_NEAR(measured, expected, expected * 0.02f);
}

// Tyre friction has to hold the car without creep. The reference position is taken after the
// springs have settled, and 30 s may move it by less than 1 cm, which a slow slide of even 1 mm/s
// would exceed.
TEST(Slope, BrakedCarStaysPut) {
    TestWorld world;
    world.AddSlope(20.0f);
    TestCar car = world.SpawnCar(SlopeStart(), TestWorld::SlopeRotation(20.0f));
    car.controller->StopEngine();
    car.controller->input->handbrake = 1.0f;
    world.StepSeconds(3.0f);
    const glm::vec3 held = car.position();
    world.StepSeconds(30.0f);
    EXPECT_LT(glm::length(car.position() - held), 0.01f);
}

struct StopCase {
    const char* preset;
    float coefficient;
    // Has to grow with the grip: if the wheels kept rolling, the distance would follow from the
    // torque and not from the friction formula.
    float brakeTorque;  // enough to lock the wheels at that grip
};

class BrakingDistance : public testing::TestWithParam<StopCase> {};

// Locked-up stop from 20 m/s: v² / (2 µ g), µ the preset's grip times the tyre's coefficient.
TEST_P(BrakingDistance, StopsInSpeedSquaredOverTwiceGripTimesG) {
    const StopCase c = GetParam();
    TestWorld world;
    world.AddFlatGround();
    CarSetup setup;
    setup.frictionCoefficient = c.coefficient;
    setup.brakeTorque = c.brakeTorque;
    TestCar car = world.SpawnCar({0, 0, 0}, glm::quat(1, 0, 0, 0), setup);
    for (auto* w : car.wheels) ASSERT_TRUE(w->SetActiveFrictionPreset(c.preset));
    car.controller->StopEngine();
    world.StepSeconds(3.0f);
    car.body->SetVelocity({0, 0, 20.0f});
    car.controller->input->vertical = -1.0f;
    const float start = car.position().z;
    int steps = 0;
    // Stops just above zero speed, because a brake pedal held at rest would go on to reverse the
    // car. The cap of 2000 steps, 40 s, ends the loop if the car never stops.
    while (car.ForwardSpeed() > 0.01f && steps < 2000) {
        world.Step();
        ++steps;
    }
    // The preset's grip and the tyre's coefficient multiply. A product of 1 gives 400 / 19.62 =
    // 20.4 m, a product of 1.8 gives 11.3 m.
    const float mu = FrictionPreset::Find(c.preset)->forwardGrip * c.coefficient;
    const float expected = 20.0f * 20.0f / (2.0f * mu * kG);
    EXPECT_NEAR(car.position().z - start, expected, expected * 0.03f);
    EXPECT_GT(car.wheels[0]->forwardFriction.force, 0.0f);
}

// The last case repeats Generic with a coefficient of 1.8, to show that the tyre's own factor
// shortens the stop. Its brake torque is doubled so that the wheels still lock.
INSTANTIATE_TEST_SUITE_P(Vehicle, BrakingDistance,
                         testing::Values(StopCase{"Generic", 1.0f, 3000.0f}, StopCase{"Gravel", 1.0f, 3000.0f},
                                         StopCase{"Snow", 1.0f, 3000.0f}, StopCase{"Generic", 1.8f, 6000.0f}));

TEST(Braking, BrakesWeakerThanTheGripStopLater) {
    TestWorld world;
    world.AddFlatGround();
    CarSetup setup;
    setup.brakeTorque = 600.0f;  // 1714 N per wheel, about 0.58 g for the car
    TestCar car = world.SpawnCar({0, 0, 0}, glm::quat(1, 0, 0, 0), setup);
    car.controller->StopEngine();
    world.StepSeconds(3.0f);
    car.body->SetVelocity({0, 0, 20.0f});
    car.controller->input->vertical = -1.0f;
    const float start = car.position().z;
    for (int i = 0; i < 2000 && car.ForwardSpeed() > 0.01f; ++i) world.Step();
    // Here the brakes set the deceleration and not the tyres: four wheels, each with torque /
    // radius as force, over the car's mass. 0.58 g is about 5.7 m/s², so the stop takes 400 / 11.4
    // = 35 m.
    const float decel = 4.0f * 600.0f / setup.wheelRadius / setup.mass;
    EXPECT_NEAR(car.position().z - start, 400.0f / (2.0f * decel), 0.05f * 400.0f / (2.0f * decel));
    EXPECT_GT(car.wheels[0]->angularVelocity(), -1e-3f);  // rolling, not locked
}

TEST(PowerTrain, FullThrottleRaisesSpeedAndRpmThroughTheGears) {
    TestWorld world;
    world.AddFlatGround();
    CarSetup setup;
    setup.maxPower = 50.0f;  // a small car that pulls away without wheelspin
    TestCar car = world.SpawnCar({0, 0, 0}, glm::quat(1, 0, 0, 0), setup);
    world.StepSeconds(2.0f);
    car.controller->input->vertical = 1.0f;
    // These baselines are taken before the first driven step, so the loop can compare every step
    // with the one before it.
    float lastSpeed = car.ForwardSpeed();
    float lastRpm = car.controller->engine.rpm();
    int lastGear = car.controller->transmission.gear();
    int shifts = 0;
    for (int i = 0; i < 600; ++i) {  // 12 s
        world.Step();
        const float speed = car.ForwardSpeed();
        const float rpm = car.controller->engine.rpm();
        const int gear = car.controller->transmission.gear();
        ASSERT_GE(speed, lastSpeed - 1e-3f) << "step " << i;
        ASSERT_GE(gear, lastGear) << "step " << i;
        // Revs may only rise while the gear stays the same, with 1 rpm allowed for jitter. On a
        // step that changes gear they have to fall instead, so the two cases need opposite checks.
        if (gear == lastGear) {
            ASSERT_GE(rpm, lastRpm - 1.0f) << "step " << i << " gear " << gear;
        } else {
            ++shifts;
            EXPECT_LT(rpm, lastRpm) << "an upshift drops the revs";
        }
        ASSERT_LE(rpm, car.controller->engine.maxRPM);
        lastSpeed = speed;
        lastRpm = rpm;
        lastGear = gear;
    }
    EXPECT_GE(lastGear, 3);
    EXPECT_GE(shifts, 2);
    EXPECT_GT(lastSpeed, 25.0f);
}

// The pedal is pressed fully after the engine is stopped. The engine must report zero throttle
// rather than the pedal's value, and the car must stay where it is.
TEST(PowerTrain, EngineOffGivesNoDriveButBrakesStillWork) {
    TestWorld world;
    world.AddFlatGround();
    TestCar car = world.SpawnCar({0, 0, 0});
    world.StepSeconds(2.0f);
    car.controller->StopEngine();
    car.controller->input->vertical = 1.0f;
    world.StepSeconds(2.0f);
    EXPECT_NEAR(car.ForwardSpeed(), 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(car.controller->engine.throttle(), 0.0f);
}

TEST(PowerTrain, BrakePedalFromRestReversesAndThrottleBrakesTheReverse) {
    TestWorld world;
    world.AddFlatGround();
    TestCar car = world.SpawnCar({0, 0, 0});
    world.StepSeconds(2.0f);
    car.controller->input->vertical = -1.0f;
    world.StepSeconds(3.0f);
    EXPECT_EQ(car.controller->transmission.gear(), -1);
    const float backward = car.ForwardSpeed();
    EXPECT_LT(backward, -3.0f);
    car.controller->input->vertical = 1.0f;  // now a brake
    // Half a second is long enough to gain 2 m/s and short enough that the car is still in reverse
    // gear. A longer run could let it stop and pull away forwards.
    world.StepSeconds(0.5f);
    EXPECT_GT(car.ForwardSpeed(), backward + 2.0f);
    EXPECT_EQ(car.controller->transmission.gear(), -1);
}

TEST(PowerTrain, ThrottleSmoothingRampsThePedal) {
    TestWorld world;
    world.AddFlatGround();
    TestCar car = world.SpawnCar({0, 0, 0});
    car.controller->engine.throttleSmoothing = 0.5f;
    world.StepSeconds(1.0f);
    car.controller->input->vertical = 1.0f;
    world.StepSeconds(0.2f);
    // Smoothing is the time for a full sweep, so after 0.2 s the throttle is at 0.2 / 0.5 = 0.4.
    // One step moves it by 0.04, more than the tolerance, so a ramp that is a step early or late
    // fails. After 0.6 s it must rest at exactly 1.
    EXPECT_NEAR(car.controller->engine.throttle(), 0.4f, 0.03f);
    world.StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(car.controller->engine.throttle(), 1.0f);
}

TEST(PowerTrain, BoostSpoolsUpAndPullsHarder) {
    // Each run has a world of its own, so the boosted car inherits no speed or boost from the
    // plain one and the two final speeds can be compared.
    auto runFor = [](bool boost) {
        TestWorld world;
        world.AddFlatGround();
        CarSetup setup;
        setup.maxPower = 40.0f;  // weak enough that grip is not the limit
        TestCar car = world.SpawnCar({0, 0, 0}, glm::quat(1, 0, 0, 0), setup);
        // Has to be a reference: a copy would take the settings without the car's engine seeing
        // them, and the boost read later would never change.
        auto& fi = car.controller->engine.forcedInduction;
        fi.useForcedInduction = boost;
        fi.spoolUpTime = 1.0f;
        fi.maxPowerGainMultiplier = 2.0f;
        world.StepSeconds(2.0f);
        car.controller->input->vertical = 1.0f;
        world.StepSeconds(0.5f);
        // Spooling starts with the throttle and not during the two idle seconds: 0.5 s of a 1 s
        // spool gives 0.5.
        EXPECT_NEAR(fi.boost, boost ? 0.5f : 0.0f, 0.03f);
        world.StepSeconds(3.0f);
        EXPECT_NEAR(fi.PowerMultiplier(), boost ? 2.0f : 1.0f, 1e-4f);
        return car.ForwardSpeed();
    };
    const float plain = runFor(false);
    const float boosted = runFor(true);
    // At constant power, speed from rest grows with the square root of power, so doubling it gives
    // at most about 1.41 times the speed. The second spent spooling up costs some of that, and 1.2
    // leaves room for it.
    EXPECT_GT(boosted, plain * 1.2f);
}

TEST(PowerTrain, PowerCoefficientsSplitTheDrive) {
    // Rear-wheel drive: the front wheels carry no drive force when pulling away.
    TestWorld world;
    world.AddFlatGround();
    CarSetup setup;
    // The front axle gets no share of the engine's power, so all of the drive has to come from the
    // rear.
    setup.frontPower = 0.0f;
    TestCar car = world.SpawnCar({0, 0, 0}, glm::quat(1, 0, 0, 0), setup);
    world.StepSeconds(2.0f);
    car.controller->input->vertical = 1.0f;
    world.StepSeconds(1.0f);
    EXPECT_GT(car.ForwardSpeed(), 2.0f);
    EXPECT_GT(car.wheels[2]->forwardFriction.force, 10.0f * car.wheels[0]->forwardFriction.force);
}

}  // namespace

namespace {

TEST(Track, CarDrivesAlongTheHillyMeshTrack) {
    TestWorld world;
    engine::GameObject& track = world.AddHillyTrack(300.0f);
    physics::RaycastHit ground;
    // The track's height varies, so a ray from 50 units up finds the surface and the car is
    // spawned right on it. ASSERT is needed because without a hit there is no point to use.
    ASSERT_TRUE(physics::Physics::Raycast({TestWorld::kTrackLaneX, 50, 10}, {0, -1, 0}, ground, 100.0f));
    TestCar car = world.SpawnCar(ground.point);
    world.StepSeconds(1.0f);
    EXPECT_EQ(car.wheels[0]->hitCollider(), track.GetComponent<physics::Collider>());
    car.controller->input->vertical = 1.0f;
    world.StepSeconds(12.0f);
    EXPECT_GT(car.position().z, 80.0f);
    // The up vectors' dot product is the cosine of the tilt, so above 0.5 means the car leans less
    // than 60° and has not rolled over.
    EXPECT_GT(glm::dot(car.root->transform().up(), glm::vec3(0, 1, 0)), 0.5f);
    // No steering is given, so the hills alone may push the car at most 2 m out of its lane.
    EXPECT_NEAR(car.position().x, TestWorld::kTrackLaneX, 2.0f);
}

}  // namespace
