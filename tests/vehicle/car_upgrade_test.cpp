/*
 * Exercises the blending of integer upgrade grades into physical values on a live car, then the
 * air drag component. The fixture spawns a car, adds both components and runs one physics step,
 * during which the car's own values are recorded as the lower end of the blends. Tests then call
 * grade setters and read the outcome from the controller, wheels, body, fuel and flip modules,
 * while announcements collect in a shared list. Grade 0 means the recorded values and grade 20 the
 * ones from TestBounds, so bounds, curve or component list must be changed before the call they
 * should shape. The drag test builds a fresh world for each measurement instead.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/vehicle/center_of_mass.h"
#include "platform/vehicle/wheel_controller.h"
#include "tests/vehicle/car_run_fixture.h"
#include "vehicle/car_upgrade.h"
#include "vehicle/windage_resistance.h"

namespace tw_test {
namespace {

// Fills in the component of each entry and leaves the prices at their defaults. Duplicates are
// kept, so a component passed twice gives two entries, which the level sum relies on to count it
// twice.
CarProperties PropertiesListing(std::vector<CarComponentsEnum> components) {
    CarProperties props;
    props.type = CarsEnum::Tractor;
    for (CarComponentsEnum c : components) {
        VehicleUpgradePrices entry;
        entry.CarComponent = c;
        props.ComponentsPrices.push_back(entry);
    }
    return props;
}

// Full-grade values well away from the test car's own.
UpgradeTreshold TestBounds() {
    UpgradeTreshold b;
    // These initialisers are positional: the numbers follow the field order of the group structs,
    // and reordering fields of the same type there would shift values without a compile error.
    b.engineGroup = {200.0f, 8000.0f, 5.0f, 1.4f, 0.1f, {0.5f, 3.0f}};
    b.suspensionGroup = {5000.0f, 6000.0f, 40000.0f};
    b.wheelGroup = {2.0f};
    b.fuelGroup = {30.0f};
    // The x value of 0.9 must never reach the car. It differs from the 0.3 the fixture gives the
    // drag component, so a blend that touched x would show.
    b.bodyGroup = {glm::vec3(0.9f, 0.1f, 0.2f)};
    b.massGroup = {900.0f};
    b.flipForceGroup = {500.0f};
    b.centerOfMassGroup = {glm::vec3(0.0f, -0.3f, 0.4f)};
    // Front and rear differ, so swapped axles would fail the full-grade test.
    b.awdGroup = {0.5f, 2.0f};
    return b;
}

class Upgrades : public CarRun {
protected:
    void SetUp() override {
        SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
        drag = &car.root->AddComponent<WindageResistance>();
        // Must be set before the first step, so the snapshot holds these numbers and grade 0 can
        // bring them back. Three different values let a mix-up of axes show.
        drag->DragMultiplier = {0.3f, 0.4f, 0.5f};
        upgrade = &car.root->AddComponent<CarUpgrade>();
        upgrade->Bounds = TestBounds();
        // The component gets a pointer to the fixture's member, so a test changes the list by
        // assigning to props and need not set the pointer again.
        upgrade->carProperties = &props;
        // Subscribed before the first step, so a grade announced while the car starts would land
        // in the list too.
        upgrade->CarUpgradeEvent.Add([this](CarComponentsEnum c, int g) { events.emplace_back(c, g); });
        // Opened just before the step, so earlier messages are not counted. The capture ends with
        // this method, hence the count is copied into a field.
        engine::LogCapture log;
        world.Step(1);  // the car starts and takes its snapshot
        noDataWarnings = log.Count(engine::LogLevel::Warning, "DataController == null");
    }

    // Walks through pointers to the nine setters, which must share one signature for the list to
    // compile. The order matters: engine first and flip last is what the check of the first and
    // last event expects.
    void AllGrades(int g) {
        for (auto set : {&CarUpgrade::SetEngineGrade, &CarUpgrade::SetWheelGrade, &CarUpgrade::SetSuspensionGrade,
                         &CarUpgrade::SetAwdGrade, &CarUpgrade::SetBodyGrade, &CarUpgrade::SetMassGrade,
                         &CarUpgrade::SetCenterOfMassGrade, &CarUpgrade::SetFuelGrade, &CarUpgrade::SetFlipGrade}) {
            (upgrade->*set)(g);
        }
    }

    // Every graded value of the car, flattened, to compare whole states.
    std::vector<float> Values() const {
        // The order of the numbers is free, since results are compared only with other results of
        // this method. Comparison is exact, so grade 0 has to restore the very same floats. The
        // fuel left in the tank is not included.
        const auto* vc = car.controller;
        std::vector<float> v{vc->engine.maxPower,
                             vc->engine.throttleSmoothing,
                             vc->engine.maxRPM,
                             vc->transmission.gearMultiplier,
                             fuel->efficiency,
                             fuel->capacity,
                             vc->engine.forcedInduction.maxPowerGainMultiplier,
                             vc->engine.forcedInduction.spoolUpTime,
                             vc->axles[0].powerCoefficient,
                             vc->axles[1].powerCoefficient,
                             drag->DragMultiplier.x,
                             drag->DragMultiplier.y,
                             drag->DragMultiplier.z,
                             car.body->mass(),
                             flip->FlipForce};
        const glm::vec3 com = car.root->GetComponent<vehicle_pkg::CenterOfMass>()->centerOfMassOffset;
        v.insert(v.end(), {com.x, com.y, com.z});
        for (const auto* w : car.wheels) {
            v.insert(v.end(), {w->forwardFriction.forceCoefficient, w->damper.bumpForce, w->damper.reboundForce,
                               w->spring.maxForce});
        }
        return v;
    }

    // Four listed components match the fixed divisor of the level: with all four at the same
    // grade, the level equals that grade.
    CarProperties props = PropertiesListing(
        {CarComponentsEnum::Engine, CarComponentsEnum::Wheels, CarComponentsEnum::Suspension, CarComponentsEnum::Fuel});
    WindageResistance* drag = nullptr;
    CarUpgrade* upgrade = nullptr;
    std::vector<std::pair<CarComponentsEnum, int>> events;
    int noDataWarnings = 0;
};

TEST_F(Upgrades, WithoutSavedGradesTheCarKeepsItsOwnValuesAndAnEmptyTank) {
    EXPECT_EQ(noDataWarnings, 1);
    EXPECT_TRUE(events.empty());
    // Filling the tank and starting the engine come with a fuel grade, and none has been set here.
    EXPECT_EQ(fuel->amount, 0.0f);
    EXPECT_FALSE(car.controller->engine.running());
    EXPECT_EQ(upgrade->CurrentCarLevel, 0);
    EXPECT_FLOAT_EQ(upgrade->basicParams.MaxEnginePower, car.setup.maxPower);
    EXPECT_FLOAT_EQ(upgrade->basicParams.Mass, car.setup.mass);
    ASSERT_EQ(upgrade->basicParams.Suspension.size(), 4u);
    EXPECT_FLOAT_EQ(upgrade->basicParams.Suspension[2].SpringForce, car.setup.springMaxForce);
}

TEST_F(Upgrades, FullGradeGivesTheBoundsAndGradeZeroTheSnapshot) {
    // Has to be read before the first grade is set; afterwards the car's own values could no
    // longer be taken from the car.
    const std::vector<float> own = Values();
    AllGrades(20);
    const UpgradeTreshold b = TestBounds();
    const auto* vc = car.controller;
    EXPECT_FLOAT_EQ(vc->engine.maxPower, b.engineGroup.MaxEnginePower);
    EXPECT_FLOAT_EQ(vc->engine.throttleSmoothing, b.engineGroup.ThrottleSmoothing);
    EXPECT_FLOAT_EQ(vc->engine.maxRPM, b.engineGroup.MaxEngineRpm);
    EXPECT_FLOAT_EQ(vc->transmission.gearMultiplier, b.engineGroup.GearMultiplier);
    EXPECT_FLOAT_EQ(fuel->efficiency, b.engineGroup.FuelEfficiency);
    EXPECT_FLOAT_EQ(vc->engine.forcedInduction.maxPowerGainMultiplier, b.engineGroup.Nitro.MaxPowerGainMultiplier);
    EXPECT_FLOAT_EQ(vc->engine.forcedInduction.spoolUpTime, b.engineGroup.Nitro.SpoolUpTime);
    for (const auto* w : car.wheels) {
        EXPECT_FLOAT_EQ(w->forwardFriction.forceCoefficient, b.wheelGroup.FrictionForce);
        EXPECT_FLOAT_EQ(w->damper.bumpForce, b.suspensionGroup.Bump);
        EXPECT_FLOAT_EQ(w->damper.reboundForce, b.suspensionGroup.Rebound);
        EXPECT_FLOAT_EQ(w->spring.maxForce, b.suspensionGroup.SpringForce);
    }
    EXPECT_FLOAT_EQ(vc->axles[0].powerCoefficient, b.awdGroup.AwdFrontPowerCoeff);  // front: wheels at +z
    EXPECT_FLOAT_EQ(vc->axles[1].powerCoefficient, b.awdGroup.AwdRearPowerCoeff);
    EXPECT_FLOAT_EQ(drag->DragMultiplier.x, 0.3f);  // across the car: not part of the body
    EXPECT_FLOAT_EQ(drag->DragMultiplier.y, b.bodyGroup.WindResist.y);
    EXPECT_FLOAT_EQ(drag->DragMultiplier.z, b.bodyGroup.WindResist.z);
    EXPECT_FLOAT_EQ(car.body->mass(), b.massGroup.Mass);
    EXPECT_EQ(car.root->GetComponent<vehicle_pkg::CenterOfMass>()->centerOfMassOffset,
              b.centerOfMassGroup.CenterOfMassOffset);
    EXPECT_FLOAT_EQ(flip->FlipForce, b.flipForceGroup.FlipForce);
    // The fuel grade fills the bigger tank and starts the engine.
    EXPECT_FLOAT_EQ(fuel->capacity, b.fuelGroup.MaxFuelAmount);
    EXPECT_FLOAT_EQ(fuel->amount, fuel->capacity);
    EXPECT_TRUE(vc->engine.running());

    AllGrades(0);  // blends from the snapshot, not from the last grade
    EXPECT_EQ(Values(), own);
    // Two rounds of nine setters give 9 + 9 = 18 announcements; going back to grade 0 is announced
    // like any other grade.
    ASSERT_EQ(events.size(), 18u);
    EXPECT_EQ(events.front(), std::make_pair(CarComponentsEnum::Engine, 20));
    EXPECT_EQ(events.back(), std::make_pair(CarComponentsEnum::FlipForce, 0));
}

TEST_F(Upgrades, GradesOutsideTheRangeChangeNothing) {
    upgrade->SetEngineGrade(10);
    events.clear();
    const std::vector<float> before = Values();
    // 21 and -1 lie one step outside the range of 0 to 20. The engine must still read 10: clamping
    // would have made it 20 or 0, and so would show.
    for (int bad : {21, -1, 1000}) {
        AllGrades(bad);
        EXPECT_EQ(upgrade->EngineGrade(), 10);
        EXPECT_EQ(upgrade->GetGradeByEnum(CarComponentsEnum::Mass), 0);
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Values(), before);
    // A number cast to the enum with no component behind it reads as grade 0.
    EXPECT_EQ(upgrade->GetGradeByEnum(static_cast<CarComponentsEnum>(42)), 0);
}

TEST_F(Upgrades, TheCurveShapesTheBlendAndAnOvershootStopsAtTheBound) {
    upgrade->SetMassGrade(10);
    EXPECT_FLOAT_EQ(car.body->mass(), (car.setup.mass + 900.0f) / 2);  // linear curve: halfway

    // Grade 20 reads 1.5 from this curve. Unlimited, the mass would run past 900 by half the
    // distance between the car's own mass and 900.
    upgrade->progressCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.5f);
    upgrade->SetMassGrade(20);
    EXPECT_FLOAT_EQ(car.body->mass(), 900.0f);
    // The same at the lower end: grade 0 reads -0.5, yet the mass may not leave the span on the
    // side of the car's own value.
    upgrade->progressCurve = engine::AnimationCurve::Linear(0.0f, -0.5f, 1.0f, 1.0f);
    upgrade->SetMassGrade(0);
    EXPECT_FLOAT_EQ(car.body->mass(), car.setup.mass);
}

TEST_F(Upgrades, PlaceholderBoundsOfZeroKeepTheCarDrivable) {
    upgrade->Bounds = UpgradeTreshold{};  // engine efficiency 0, the rest placeholders
    upgrade->Bounds.massGroup.Mass = 0.0f;
    AllGrades(20);
    EXPECT_GT(fuel->efficiency, 0.0f);
    EXPECT_GE(car.body->mass(), CarUpgrade::kMinMass);
    // The fuel bound of 0 leaves a tank of no size: the bar reads empty instead of dividing by 0.
    EXPECT_EQ(fuel->capacity, 0.0f);
    EXPECT_EQ(fuel->FuelPercentage(), 0.0f);
    // Driving with the pedal down makes the physics use the floored values; a division by zero on
    // the way would surface as an infinite or NaN position or fuel amount.
    SetPedal(1.0f);
    world.Step(10);
    EXPECT_TRUE(std::isfinite(car.body->position().y));
    EXPECT_TRUE(std::isfinite(fuel->amount));
}

struct LevelCase {
    const char* name;
    std::vector<CarComponentsEnum> listed;
    // Read by index, so a case needs all five numbers, in this order.
    std::vector<int> grades;  // engine, wheels, suspension, fuel, mass
    int level;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base next to the one the fixture already has.
class CarLevel : public Upgrades, public testing::WithParamInterface<LevelCase> {};

TEST_P(CarLevel, SumsTheListedGradesOverFour) {
    const LevelCase c = GetParam();
    // Replaced before the setters run; the grades of components missing from the list are still
    // set but do not count.
    props = PropertiesListing(c.listed);
    upgrade->SetEngineGrade(c.grades[0]);
    upgrade->SetWheelGrade(c.grades[1]);
    upgrade->SetSuspensionGrade(c.grades[2]);
    upgrade->SetFuelGrade(c.grades[3]);
    upgrade->SetMassGrade(c.grades[4]);
    EXPECT_EQ(upgrade->GetCurrentLevel(), c.level);
}

using C = CarComponentsEnum;
// The divisor stays 4 however long the list is: three at 20 give 60 / 4 = 15, and 3 + 3 + 3 + 2 =
// 11 gives 2 after rounding down, with the unlisted mass grade of 20 ignored. Engine listed twice
// at 8 plus mass at 4 gives 20 / 4 = 5.
INSTANTIATE_TEST_SUITE_P(
    Upgrades, CarLevel,
    testing::Values(
        LevelCase{"FourListedAtFull", {C::Engine, C::Wheels, C::Suspension, C::Fuel}, {20, 20, 20, 20, 7}, 20},
        LevelCase{"ThreeListedAtFull", {C::Engine, C::Wheels, C::Suspension}, {20, 20, 20, 20, 20}, 15},
        LevelCase{"RoundsDown", {C::Engine, C::Wheels, C::Suspension, C::Fuel}, {3, 3, 3, 2, 20}, 2},
        LevelCase{"ListedTwiceCountsTwice", {C::Engine, C::Engine, C::Mass}, {8, 0, 0, 0, 4}, 5},
        LevelCase{"NoList", {}, {20, 20, 20, 20, 20}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Upgrades, ApplyComponentsGradeSetsTheListedComponentsAndZeroesTheRest) {
    // Starting from 12 everywhere makes the fall to 0 of the unlisted components visible.
    AllGrades(12);
    props = PropertiesListing({CarComponentsEnum::Engine, CarComponentsEnum::Wheels});
    int applied = 0;
    upgrade->UpgradeApplyEvent.Add([&] { ++applied; });
    upgrade->ApplyComponentsGrade(5);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(upgrade->EngineGrade(), 5);
    EXPECT_EQ(upgrade->WheelGrade(), 5);
    for (C other : {C::Suspension, C::Awd, C::Body, C::FlipForce, C::Fuel, C::Mass, C::CenterOfMass}) {
        EXPECT_EQ(upgrade->GetGradeByEnum(other), 0) << int(other);
    }
    EXPECT_EQ(upgrade->CurrentCarLevel, 2);  // 10 / 4
    // The unlisted grade is applied to the body as well, not merely stored as 0.
    EXPECT_FLOAT_EQ(car.body->mass(), car.setup.mass);
}

TEST_F(Upgrades, SavedRecordAppliesEveryGradeInUse) {
    CarsData saved;
    saved.EngineGrade.CurrentLevel = Security::SafeInt(4);
    saved.FuelGrade.CurrentLevel = Security::SafeInt(20);
    saved.COMGrade.CurrentLevel = Security::SafeInt(10);
    saved.FlipGrade.PurchasedLevel = Security::SafeInt(20);  // bought but not in use
    upgrade->SetCarData(&saved);
    EXPECT_EQ(upgrade->EngineGrade(), 4);
    EXPECT_EQ(upgrade->FuelGrade(), 20);
    EXPECT_EQ(upgrade->CenterOfMassGrade(), 10);
    EXPECT_EQ(upgrade->FlipGrade(), 0);
    EXPECT_TRUE(car.controller->engine.running());
    // All nine components are announced, including those whose saved grade is 0.
    EXPECT_EQ(events.size(), 9u);

    events.clear();
    upgrade->SetCarData(nullptr);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tw_test

namespace tw_test {
namespace {

// Air drag grows with the square of the speed along each of the car's axes.
TEST(AirDrag, SlowsAFlyingCarByTheSquareOfItsSpeed) {
    // Returns the speed lost in one step. Subtracting a run without the component cancels the
    // losses both runs share, leaving its own share.
    auto speedLoss = [](float speed, bool drag) {
        CarRunWorld r;
        r.SpawnAt({TestWorld::kFlatLaneX, 40.0f, 0.0f});
        auto& air = r.car.root->AddComponent<WindageResistance>();
        air.DragMultiplier = {0.0f, 0.0f, 0.5f};
        air.UseWindResist = drag;
        r.car.body->drag = 0.0f;
        // Lets the components start first, so the measured step begins at exactly the given speed.
        r.world.Step(1);
        r.car.body->SetVelocity({0.0f, 0.0f, speed});
        r.world.Step(1);
        return speed - r.car.body->velocity().z;
    };
    // Two speeds tell a square law from a linear one: doubling the speed from 10 to 20 must
    // quadruple the extra loss, from 50 to 200 times the squared step.
    for (float speed : {10.0f, 20.0f}) {
        const float extra = speedLoss(speed, true) - speedLoss(speed, false);
        // 0.5·v² per unit of mass over a step, as a force over the step.
        EXPECT_NEAR(extra, 0.5f * speed * speed * TestWorld::kStep * TestWorld::kStep, 2e-3f) << speed;
    }
}

}  // namespace
}  // namespace tw_test
