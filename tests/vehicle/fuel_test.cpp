/*
 * Runs a simulated car against its fuel tank to check how fast fuel drains, when the tank lets the
 * engine run, and how running dry ends a run. The usual order is to spawn the car, set the
 * capacity, call Reset, hold a pedal and step the world. Reset fills to the capacity of that
 * moment, so a capacity set later would leave the tank part full. Results are read from the tank,
 * the engine state and the recorded game overs.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "tests/vehicle/car_run_fixture.h"

namespace tw_test {
namespace {

class Fuel : public CarRun {};

// StartEngine answers false while the tank is dry. Reset both fills the tank and starts the
// engine, so no second StartEngine call follows it.
TEST_F(Fuel, EmptyTankKeepsTheEngineOffUntilFilled) {
    SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
    EXPECT_FALSE(car.controller->engine.running());
    EXPECT_FALSE(fuel->HasFuel());
    EXPECT_FALSE(car.controller->StartEngine());
    EXPECT_FALSE(car.controller->engine.running());

    fuel->Reset();
    EXPECT_FLOAT_EQ(fuel->amount, fuel->capacity);
    EXPECT_TRUE(car.controller->engine.running());
    EXPECT_FLOAT_EQ(fuel->FuelPercentage(), 1.0f);
}

// Until accelPressed is set not even the idle rate applies, so ten steps leave the amount at full
// capacity.
TEST_F(Fuel, NothingIsUsedBeforeThePedalIsFirstTouchedEvenInTheAir) {
    SpawnAt({TestWorld::kFlatLaneX, 30.0f, 0.0f});
    fuel->Reset();
    world.Step(10);
    EXPECT_FLOAT_EQ(fuel->amount, fuel->capacity);
    EXPECT_FALSE(fuel->accelPressed);
}

// The expected rates follow twice the size of the pedal with a floor of 1 per second: 0.5 gives 1,
// 0.25 would give 0.5 but is raised to 1, and -1 gives 2. With no pedal, or with no wheel on the
// ground, the rate is 0.2.
struct RateCase {
    const char* name;
    float pedal;
    bool airborne;
    float perSecond;
};

class FuelRate : public CarRun, public testing::WithParamInterface<RateCase> {};

TEST_P(FuelRate, DrainsAtTheRateOfThePedalAndTheGround) {
    const RateCase c = GetParam();
    SpawnAt({TestWorld::kFlatLaneX, c.airborne ? 30.0f : 0.0f, 0.0f});
    world.Step(c.airborne ? 1 : 50);  // settled on the springs, or just let go in the air
    // Ten steps at the highest rate are a small part of 100 units, so the tank cannot run dry and
    // cut the measured use short.
    fuel->capacity = 100.0f;
    fuel->Reset();
    // Without this the cases with no pedal would burn nothing at all instead of idling at 0.2.
    fuel->accelPressed = true;  // the pedal was touched earlier in the run
    SetPedal(c.pedal);
    constexpr int kSteps = 10;
    world.Step(kSteps);
    // Confirms that the car is still in the state the case asks for after the measured steps; a
    // landing would have changed the rate.
    ASSERT_EQ(run->WheelsGroundedCount() == 0, c.airborne);
    EXPECT_NEAR(fuel->capacity - fuel->amount, c.perSecond * kSteps * TestWorld::kStep, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Tank, FuelRate,
                         testing::Values(RateCase{"FullThrottle", 1.0f, false, 2.0f},
                                         RateCase{"HalfThrottleHasAFloorOfOne", 0.5f, false, 1.0f},
                                         RateCase{"QuarterThrottle", 0.25f, false, 1.0f},
                                         RateCase{"FullBrake", -1.0f, false, 2.0f},
                                         RateCase{"NoPedalIdles", 0.0f, false, 0.2f},
                                         RateCase{"ThrottleInTheAirIdles", 1.0f, true, 0.2f},
                                         RateCase{"NoPedalInTheAir", 0.0f, true, 0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fuel, EfficiencyDividesTheUseAndAZeroEfficiencyStaysFinite) {
    SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
    world.Step(50);
    fuel->capacity = 100.0f;
    // Efficiency is a divisor: at 4, full throttle burns 2 / 4 = 0.5 per second instead of 2.
    fuel->efficiency = 4.0f;
    fuel->Reset();
    SetPedal(1.0f);
    world.Step(10);
    EXPECT_NEAR(fuel->capacity - fuel->amount, 2.0f * 10 * TestWorld::kStep / 4.0f, 1e-4f);

    // A plain division by zero would turn the amount infinite or NaN, and such a value would spoil
    // later sums and comparisons.
    fuel->efficiency = 0.0f;
    world.Step(1);
    EXPECT_TRUE(std::isfinite(fuel->amount));
    EXPECT_GE(fuel->amount, 0.0f);
}

// Running dry and ending the run are two separate events. The engine stops in the step that
// empties the tank, but the game over waits until the car has slowed to kStoppedSpeed.
TEST_F(Fuel, EmptyAtSpeedCoastsAndTheRunEndsOnceOnlyWhenStopped) {
    SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
    fuel->capacity = 1000.0f;
    fuel->Reset();
    SetPedal(1.0f);
    world.StepSeconds(4.0f);
    ASSERT_GT(car.body->velocity().z, 5.0f);

    // Less than one step of full throttle burns, so the next step empties the tank; the exact
    // comparison with 0 shows that the amount does not go negative.
    fuel->amount = 0.001f;
    world.Step(1);
    EXPECT_EQ(fuel->amount, 0.0f);
    EXPECT_FALSE(car.controller->engine.running());
    EXPECT_TRUE(run->GameRunning);
    EXPECT_EQ(gameOvers, 0);

    // Braking to a stop: the game over comes in the first step at crawling speed.
    SetPedal(-1.0f);
    bool endedWhileFast = false;
    for (int i = 0; i < 500 && run->GameRunning; ++i) {
        // The speed is taken before the step because the ending is decided inside it; an end that
        // started from above 2 would mean the run was cut off while still coasting.
        const float before = car.body->velocity().z;
        world.Step(1);
        if (!run->GameRunning && before > 2.0f) endedWhileFast = true;
    }
    EXPECT_FALSE(endedWhileFast);
    EXPECT_FALSE(run->GameRunning);
    EXPECT_LE(car.body->velocity().z, FuelByTime::kStoppedSpeed);
    EXPECT_EQ(gameOvers, 1);
    EXPECT_EQ(lastCause, GameOverCasesEnum::OutOfFuel);
    EXPECT_FALSE(fuel->UseFuel());
    // Once the out-of-fuel ending has switched use off, HasFuel answers true even though the tank
    // was run dry.
    EXPECT_TRUE(fuel->HasFuel());

    world.StepSeconds(1.0f);
    EXPECT_EQ(gameOvers, 1);
}

TEST_F(Fuel, RefuelWhileCoastingOnAnEmptyTankRestartsTheEngine) {
    SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
    fuel->capacity = 1000.0f;
    fuel->Reset();
    SetPedal(1.0f);
    world.StepSeconds(3.0f);
    // Three seconds at 2 per second take only about 6 of the 1000 units, so the tank is set nearly
    // dry by hand while the car is still rolling.
    fuel->amount = 0.001f;
    world.Step(1);
    ASSERT_FALSE(car.controller->engine.running());

    fuel->Reset();
    EXPECT_TRUE(car.controller->engine.running());
    world.Step(5);
    EXPECT_TRUE(run->GameRunning);
    EXPECT_LT(fuel->amount, fuel->capacity);
}

TEST_F(Fuel, NoUseOnceTheRunIsOverAndUseAgainAfterARevive) {
    SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
    world.Step(50);
    // At full brake the 0.1 units last 0.1 / 2 = 0.05 seconds. The car is already standing, so the
    // game over falls well within the one-second wait.
    fuel->capacity = 0.1f;
    fuel->Reset();
    SetPedal(-1.0f);  // held against a wall of brakes: the car stays put
    world.StepSeconds(1.0f);
    ASSERT_EQ(gameOvers, 1);
    ASSERT_EQ(lastCause, GameOverCasesEnum::OutOfFuel);
    EXPECT_FALSE(car.controller->engine.running());

    // The revived run gets a full tank from a pickup; it drains and can end the run again.
    run->GameRunning = true;
    fuel->Reset();
    // A step with the run going again is taken before the checks, which expect UseFuel to be back
    // on and fuel to be burning.
    world.Step(1);
    EXPECT_TRUE(fuel->UseFuel());
    EXPECT_LT(fuel->amount, fuel->capacity);
    world.StepSeconds(1.0f);
    EXPECT_EQ(gameOvers, 2);
}

// After a cause other than fuel, UseFuel stays true and yet nothing burns, so it is the ended run
// that stops the drain here and not that flag.
TEST_F(Fuel, OtherGameOversStopTheUse) {
    SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
    fuel->Reset();
    SetPedal(1.0f);
    world.Step(5);
    run->GameOver(GameOverCasesEnum::RolledOver);
    const float left = fuel->amount;
    world.Step(20);
    EXPECT_EQ(fuel->amount, left);
    EXPECT_TRUE(fuel->UseFuel());
}

TEST_F(Fuel, PausesNestAndEachHolderLiftsOnlyItsOwn) {
    SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
    fuel->Reset();
    SetPedal(1.0f);
    const float full = fuel->amount;
    // Each FuelPause is one hold on the tank. Fuel burns again only when the last hold is gone,
    // either by Release or by the end of the holder's scope.
    vehicle_pkg::FuelPause launch(*car.controller);
    {
        vehicle_pkg::FuelPause intro(*car.controller);
        world.Step(10);
        launch.Release();
        world.Step(10);
        EXPECT_EQ(fuel->amount, full) << "the intro's pause still holds";
        EXPECT_TRUE(fuel->Paused());
    }
    world.Step(10);
    EXPECT_FALSE(fuel->Paused());
    EXPECT_LT(fuel->amount, full);

    // A paused tank does not gate the engine, empty or not.
    fuel->SetLevel(0.0f);
    car.controller->StopEngine();
    // The tank is at 0, where StartEngine would normally answer false; the pause lifts that
    // condition.
    vehicle_pkg::FuelPause paused(*car.controller);
    EXPECT_TRUE(car.controller->StartEngine());
    // A pause that outlives its car lets go of nothing.
    engine::Engine::Current()->DestroyImmediate(car.root);
    EXPECT_FALSE(paused.holding());
    // The car is already destroyed, so this call, and the destructor after it, must not reach for
    // the tank.
    paused.Release();
}

struct LevelCase {
    float set, level;
};
class FuelLevel : public CarRun, public testing::WithParamInterface<LevelCase> {};

TEST_P(FuelLevel, SetsAShareOfTheTankClampedAndReadsItBack) {
    SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
    fuel->capacity = 40.0f;
    fuel->SetLevel(GetParam().set);
    EXPECT_FLOAT_EQ(fuel->Level(), GetParam().level);
    EXPECT_FLOAT_EQ(fuel->amount, GetParam().level * 40.0f);
}

INSTANTIATE_TEST_SUITE_P(Tank, FuelLevel,
                         testing::Values(LevelCase{0.25f, 0.25f}, LevelCase{1.0f, 1.0f}, LevelCase{3.0f, 1.0f},
                                         LevelCase{-1.0f, 0.0f}, LevelCase{std::nanf(""), 0.0f}));

}  // namespace
}  // namespace tw_test
