/*
 * Fits equipment kinds to a simulated car and checks their effect on its wheels, drag, body, boost
 * and pickups. The Equipment fixture spawns the car and adds the systems the kinds work on; Fit
 * then puts a kind on a model under the car, tunes it and runs one step so it can set itself up.
 * After that a test sends pickups through the sensor, pedal triggers through the hub or sightings
 * through the run, steps the world and reads the result. Baselines are read before the change they
 * measure, since most checks compare differences. Rules that need no car, such as the wings' lift
 * or the flaps' swing, are tested on the component alone.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/data/car_properties.h"
#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/vehicle/center_of_mass.h"
#include "platform/vehicle/wheel_controller.h"
#include "tests/support/temp_dir.h"
#include "tests/vehicle/car_run_fixture.h"
#include "vehicle/equipment/boost_equipment.h"
#include "vehicle/equipment/equipment_instantiator.h"
#include "vehicle/equipment/equipment_kinds.h"
#include "vehicle/equipment/equipment_records.h"
#include "vehicle/pickup_point.h"
#include "vehicle/windage_resistance.h"

namespace tw_test {
namespace {

constexpr float kDt = TestWorld::kStep;

// Leaves the curve at its default, which the tests rely on being a straight line: level n gives
// Min + (Max - Min) * n / 10.
EquipmentTuning Straight(float min, float max) {
    EquipmentTuning t;
    t.Min = min;
    t.Max = max;
    return t;
}

// A car on flat ground in a run, with the car systems the one-off kinds change, an event hub,
// a pickup sensor and the game's sound bank on a silent backend.
class Equipment : public CarRun {
protected:
    // The audio system is in the engine before the car is spawned. SpawnAt has to precede the
    // rest, which uses the car's root and its fuel.
    void SetUp() override {
        auto backend = std::make_unique<audio::NullAudioBackend>();
        audio_ = std::make_unique<audio::AudioSystem>(std::move(backend));
        world.engine().AddSubsystem(audio_.get());
        if (auto bank = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sound_bank.json")) audio_->LoadBank(*bank);
        SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
        fuel->Reset();
        drag = &car.root->AddComponent<WindageResistance>();
        // A known starting drag, which the spoiler test expects to find again as baseResist.
        drag->DragMultiplier = {0.0f, 0.02f, 0.04f};
        com = car.root->GetComponent<vehicle_pkg::CenterOfMass>();
        sensor = &car.root->AddComponent<PickupSensor>();
        hub = &engine::GameObject::Create("Hub").AddComponent<EventTriggerCreator>();
    }
    // The engine was given only a raw pointer, and audio_, a member of this derived class, is
    // destroyed before the world in the base. It must be taken out first or the engine would keep
    // a dangling pointer.
    void TearDown() override { world.engine().RemoveSubsystem(audio_.get()); }

    // The kind on a model of its own on the car, set up as a run sets it up.
    template <class Kind>
    Kind& Fit(int level, const EquipmentTuning& tuning) {
        // The model is a child of the car, so the kind can find the car it belongs to. The
        // returned reference lives as long as that model.
        engine::GameObject& model = engine::GameObject::Create("Model", &car.root->transform());
        Kind& kind = model.AddComponent<Kind>();
        kind.ApplyTuning(tuning);
        kind.SetEquipmentLevel(level);
        // The step in which the kind sets itself up. Tuning and level must be in place by now,
        // because one-off kinds apply their value here and don't look at it again.
        world.Step(1);
        return kind;
    }

    std::unique_ptr<audio::AudioSystem> audio_;
    WindageResistance* drag = nullptr;
    vehicle_pkg::CenterOfMass* com = nullptr;
    PickupSensor* sensor = nullptr;
    EventTriggerCreator* hub = nullptr;
};

// ---- the level and the value

TEST_F(Equipment, ValueBlendsTheBoundsByTheCurveAndIgnoresLevelsOutsideTheRange) {
    auto& spikes = Fit<SpikesEquipment>(4, Straight(0.1f, 0.6f));
    // 0.1 + (0.6 - 0.1) * 0.4 = 0.3.
    EXPECT_FLOAT_EQ(spikes.Value(), 0.3f);
    // Neither call is cut to the nearest bound; both are dropped and level 4 stays.
    spikes.SetEquipmentLevel(11);
    spikes.SetEquipmentLevel(-1);
    EXPECT_EQ(spikes.EquipmentLevel(), 4);
    // A curve that overshoots still stops at the bound.
    spikes.ProgressCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.5f);
    // The curve reads 1.5 at level 10. Unclamped, the value would be 0.1 + 0.5 * 1.5 = 0.85.
    spikes.SetEquipmentLevel(10);
    EXPECT_FLOAT_EQ(spikes.Value(), 0.6f);
}

// ---- one-off changes

TEST_F(Equipment, OneOffKindsChangeTheCarOnceByTheirValue) {
    // The car's own values, read before anything is fitted; the checks below are relative to them.
    const float grip = car.wheels.front()->forwardFriction.forceCoefficient;
    const glm::vec3 offset = com->centerOfMassOffset;
    const float flip = car.controller->flipControl->flipForce();

    // Level 5 gives 0.1 + 0.4 * 0.5 = 0.3, added to the grip each wheel already had.
    Fit<SpikesEquipment>(5, Straight(0.1f, 0.5f));
    for (auto* wheel : car.wheels) EXPECT_FLOAT_EQ(wheel->forwardFriction.forceCoefficient, grip + 0.3f);

    auto& ballast = Fit<CenterOfMassEquipment>(5, Straight(0.0f, 1.0f));
    ballast.MaxCenterOfMass = {0.0f, -0.4f, 0.0f};                    // read when it set up: no second change
    EXPECT_NEAR(com->centerOfMassOffset.y, offset.y - 0.15f, 1e-6f);  // the table's (0, -0.3, 0) at g 0.5

    // At level 10 the blend is complete, so the drag equals MaxResist exactly, while baseResist
    // keeps what the car had before.
    auto& spoiler = Fit<SpoilerEquipment>(10, Straight(0.0f, 1.0f));
    EXPECT_EQ(spoiler.baseResist, glm::vec3(0.0f, 0.02f, 0.04f));
    EXPECT_EQ(drag->DragMultiplier, spoiler.MaxResist);

    Fit<FlapEquipmentControl>(10, Straight(20.0f, 150.0f));
    EXPECT_FLOAT_EQ(car.controller->flipControl->flipForce(), flip + 150.0f);

    world.Step(30);  // nothing more happens on later frames
    EXPECT_FLOAT_EQ(car.wheels.front()->forwardFriction.forceCoefficient, grip + 0.3f);
    EXPECT_FLOAT_EQ(car.controller->flipControl->flipForce(), flip + 150.0f);
}

// ---- pushes

struct PushCase {
    float speed;  // m/s forward when the frame starts
    float share;  // of the full push
};
// Adds a parameter to the fixture; the car and its systems are set up anew for each speed.
class EquipmentPush : public Equipment, public testing::WithParamInterface<PushCase> {};

TEST_P(EquipmentPush, FullBelowFiveMetresASecondAFifthFromFive) {
    // In the air, so only gravity and the push act on the body.
    car.body->SetPosition(car.body->position() + glm::vec3(0.0f, 50.0f, 0.0f));
    auto& booster = Fit<LowFuelBoosterEquipment>(10, Straight(0.0f, 60.0f));
    // Set after Fit, because the step inside Fit would already have changed the speed, and the two
    // cases lie close to the limit of 5.
    car.body->SetVelocity({0.0f, 0.0f, GetParam().speed});
    const float before = car.body->velocity().z;
    booster.StartBurst();  // the burst's first push is given as it starts
    world.Step(1);
    // The value, 60 at level 10, is an impulse for a frame of kImpulseFrame. It is scaled to the
    // length of this step, then divided by the mass to get a change of speed. StartBurst and the
    // step after it must add up to one such push, not two.
    const float perFrame = 60.0f * (kDt / AbstractEquipment::kImpulseFrame) / car.body->mass();
    EXPECT_NEAR(car.body->velocity().z - before, perFrame * GetParam().share, 2e-3f);
}

// The limit itself belongs to the weak side: 4.9 still gets the full push, 5.0 gets a fifth.
INSTANTIATE_TEST_SUITE_P(Speeds, EquipmentPush, testing::Values(PushCase{4.9f, 1.0f}, PushCase{5.0f, 0.2f}));

// ---- boost claims: sources never cut each other

TEST_F(Equipment, NitroLetGoMidBurstKeepsTheBurstsBoostAndTheBurstsEndKeepsAHeldNitro) {
    auto& jerrycan = Fit<JerrycanBoostEquipment>(10, [] {
        auto t = Straight(10.0f, 60.0f);
        t.fields["Duration"] = {0.5f};
        return t;
    }());
    auto& nitro = Fit<NitroEquipment>(10, Straight(10.0f, 40.0f));
    // The engine's one flag, shared by both sources. What each source claims for itself is read
    // from bursting() and nitro.boosting().
    const auto boosting = [this] { return car.controller->engine.forcedInduction.useForcedInduction; };
    // Filled by hand, since nitro gives no boost on an empty tank.
    car.controller->engine.forcedInduction.nitroAmount = 100.0f;

    sensor->ItemDetectEvent.Invoke(ConsumableItemsEnum::Jerrycan);
    hub->NitroDownTrigger();
    hub->NitroUpTrigger();  // nitro let go while the burst runs
    EXPECT_TRUE(jerrycan.bursting());
    EXPECT_TRUE(boosting());

    hub->NitroDownTrigger();
    world.StepSeconds(0.6f);  // the burst ends while nitro is held
    // One trigger stands for one frame of holding. None were sent during the 0.6 s above, so the
    // hold is taken up again before the checks.
    for (int i = 0; i < 3; ++i) hub->NitroDownTrigger();
    EXPECT_FALSE(jerrycan.bursting());
    EXPECT_TRUE(nitro.boosting());
    EXPECT_TRUE(boosting());

    // The burst is over by now, so nitro held the last claim and letting go must clear the shared
    // flag.
    hub->NitroUpTrigger();
    EXPECT_FALSE(boosting());
}

TEST_F(Equipment, ABatteryGivesNoBurstAndASecondJerrycanRestartsIt) {
    auto& jerrycan = Fit<JerrycanBoostEquipment>(10, [] {
        auto t = Straight(10.0f, 60.0f);
        t.fields["Duration"] = {0.5f};
        return t;
    }());
    sensor->ItemDetectEvent.Invoke(ConsumableItemsEnum::Battery);
    EXPECT_FALSE(jerrycan.bursting());
    sensor->ItemDetectEvent.Invoke(ConsumableItemsEnum::Jerrycan);
    world.StepSeconds(0.4f);
    sensor->ItemDetectEvent.Invoke(ConsumableItemsEnum::Jerrycan);
    world.StepSeconds(0.4f);  // 0.8 s after the first: still on, the second started afresh
    EXPECT_TRUE(jerrycan.boosting());
    // 0.6 s after the second pickup, past its 0.5 s.
    world.StepSeconds(0.2f);
    EXPECT_FALSE(jerrycan.boosting());
}

// ---- the nitro tank

TEST_F(Equipment, NitroTankFilledByPickupsSpentWhileHeldAndEmptyEndsBoostAndSound) {
    auto& nitro = Fit<NitroEquipment>(10, Straight(10.0f, 40.0f));
    // A reference to the engine's own amount, so it follows the pickups and can be set directly
    // further down.
    float& tank = car.controller->engine.forcedInduction.nitroAmount;
    sensor->ItemDetectEvent.Invoke(ConsumableItemsEnum::Nitro);
    EXPECT_FLOAT_EQ(tank, 50.0f);
    // Four pickups of 50 would make 200.
    for (int i = 0; i < 3; ++i) sensor->ItemDetectEvent.Invoke(ConsumableItemsEnum::Nitro);
    EXPECT_FLOAT_EQ(tank, 100.0f);  // clamped at the tank's size

    world.Step(1);
    hub->NitroDownTrigger();
    // One trigger takes one frame's share of 12 units a second.
    EXPECT_NEAR(tank, 100.0f - 12.0f * kDt, 1e-4f);
    EXPECT_TRUE(nitro.boosting());
    EXPECT_TRUE(nitro.soundPlaying());

    tank = 12.0f * kDt * 0.5f;  // less than one frame's worth left
    car.body->SetVelocity({0.0f, 0.0f, 2.0f});
    // Asks for twice what is left. The tank must stop at 0 and not go negative, and the boost must
    // end with it.
    hub->NitroDownTrigger();
    world.Step(1);
    EXPECT_FLOAT_EQ(tank, 0.0f);
    EXPECT_FALSE(nitro.boosting());
    EXPECT_FALSE(car.controller->engine.forcedInduction.useForcedInduction);
    // The boost ends at once but the sound fades, so it is checked only after more steps.
    world.Step(60);  // the fade-out
    EXPECT_FALSE(nitro.soundPlaying());

    // Held on an empty tank: no boost, no push.
    const float speed = car.body->velocity().z;
    // No step runs between reading the speed and the check, so only a push from this trigger could
    // change it. That is why the speeds can be compared closely.
    hub->NitroDownTrigger();
    EXPECT_FALSE(nitro.boosting());
    EXPECT_FLOAT_EQ(car.body->velocity().z, speed);
}

TEST_F(Equipment, NitroDoesNothingOnceTheRunIsOver) {
    auto& nitro = Fit<NitroEquipment>(10, Straight(10.0f, 40.0f));
    car.controller->engine.forcedInduction.nitroAmount = 50.0f;
    run->GameRunning = false;
    hub->NitroDownTrigger();
    EXPECT_FALSE(nitro.boosting());
    EXPECT_FLOAT_EQ(car.controller->engine.forcedInduction.nitroAmount, 50.0f);
}

// ---- wings

struct LiftCase {
    glm::vec3 velocity;
    float up;  // m/s² at wings power 5
};
class WingsLift : public testing::TestWithParam<LiftCase> {};

TEST_P(WingsLift, OnlyWhileFallingFasterThanTwoAndFullFromTenForward) {
    // Made without a game object: Lift needs only the velocity and wingsPower.
    WingsEquipment wings;
    wings.wingsPower = 5.0f;
    const glm::vec3 lift = wings.Lift(GetParam().velocity);
    EXPECT_NEAR(lift.y, GetParam().up, 1e-5f);
    // The lift also pulls forward, by half of its upward part. Falling at 6 with 5 forward gives 5
    // * 5 / 10 = 2.5 up and 1.25 forward.
    EXPECT_NEAR(lift.z, GetParam().up * 0.5f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Falls, WingsLift,
                         testing::Values(LiftCase{{0, 3, 15}, 0.0f},   // climbing
                                         LiftCase{{0, -2, 15}, 0.0f},  // falling at exactly 2
                                         LiftCase{{0, -6, 0}, 0.0f},   // no forward speed
                                         LiftCase{{0, -6, 5}, 2.5f},   // half lift at 5 forward
                                         LiftCase{{0, -6, 10}, 5.0f},  // full at 10
                                         LiftCase{{0, -6, 25}, 5.0f}));

TEST_F(Equipment, WingsAtTheTopLevelHalveTheSteepnessOfAFallAtSpeed) {
    const auto fall = [this](bool wings) {
        // Each fall gets a world of its own, so the two differ only in the wings.
        CarRunWorld other;
        other.SpawnAt({TestWorld::kFlatLaneX, 80.0f, 0.0f});
        if (wings) {
            engine::GameObject& model = engine::GameObject::Create("Wings", &other.car.root->transform());
            auto& kind = model.AddComponent<WingsEquipment>();
            kind.ApplyTuning([] {
                auto t = Straight(1.0f, 5.0f);
                return t;
            }());
            kind.SetEquipmentLevel(10);
        }
        other.world.Step(1);
        // Set after the step that sets up the wings, so both falls start with the same speed. It
        // falls faster than 2 and flies faster than 10 forward, which is where the lift is full.
        other.car.body->SetVelocity({0.0f, -3.0f, 15.0f});
        const glm::vec3 start = other.car.body->position();
        other.world.StepSeconds(1.0f);
        const glm::vec3 moved = other.car.body->position() - start;
        // Metres lost per metre forward; the sign is turned because the car moves down.
        return -moved.y / moved.z;
    };
    const float plain = fall(false), winged = fall(true);
    EXPECT_LT(winged, plain * 0.65f);
    EXPECT_GT(winged, plain * 0.35f);
}

// ---- flaps

TEST(Flaps, RestAtTheMiddleFollowThePedalInTheAirAndSettleBack) {
    engine::Engine engine;
    engine::GameObject& object = engine::GameObject::Create("Flap");
    // Swing is called directly with the pedal, whether the car is grounded, and the time passed,
    // so no run is needed. The value runs from 0 to 1 and rests at 0.5.
    auto& flap = object.AddComponent<FlapEquipmentControl>();  // AnimSpeed 2
    // Pedal up in the air, or any pedal on the ground: stays at the middle.
    flap.Swing(0.0f, false, 0.1f);
    flap.Swing(1.0f, true, 0.1f);
    EXPECT_FLOAT_EQ(flap.value, 0.5f);
    // Throttle in the air: 1 after 0.5 / AnimSpeed s, and no further.
    for (int i = 0; i < 25; ++i) flap.Swing(1.0f, false, 0.01f);
    EXPECT_NEAR(flap.value, 1.0f, 1e-5f);
    flap.Swing(1.0f, false, 0.1f);
    EXPECT_FLOAT_EQ(flap.value, 1.0f);
    // A value of 1 is the flap turned all the way to To.
    EXPECT_NEAR(object.transform().localEulerAngles().x, flap.To.x, 1e-3f);
    // Landed: eases back, stopping at the middle.
    for (int i = 0; i < 100; ++i) flap.Swing(1.0f, true, 0.01f);
    // The throttle was still pressed, so being on the ground outweighs the pedal. One second at
    // speed 2 would carry the flap far past the middle if it didn't stop there.
    EXPECT_FLOAT_EQ(flap.value, 0.5f);
    // Brake in the air goes the other way, to 0.
    for (int i = 0; i < 40; ++i) flap.Swing(-1.0f, false, 0.01f);
    // 0.4 s at speed 2 would cover 0.8, more than the 0.5 there is to go, so this also checks the
    // lower stop.
    EXPECT_FLOAT_EQ(flap.value, 0.0f);
}

// ---- the low-fuel booster

struct LowFuelCase {
    const char* name;
    float amount;
    bool engineOn, running, fires;
};
class LowFuel : public Equipment, public testing::WithParamInterface<LowFuelCase> {};

TEST_P(LowFuel, FiresOnlyOnALowTankThatIsNotEmptyWithTheEngineRunningInARun) {
    const LowFuelCase c = GetParam();
    auto& booster = Fit<LowFuelBoosterEquipment>(10, [] {
        auto t = Straight(20.0f, 100.0f);
        t.fields["TrasholdToActivate"] = {2.0f};
        return t;
    }());
    // Lowered only after Fit, whose own step could otherwise start a burst before the case is in
    // place.
    fuel->amount = c.amount;
    if (!c.engineOn) car.controller->StopEngine();
    run->GameRunning = c.running;
    // The condition is read before the step and the burst after it, because it is the step that
    // starts the burst.
    EXPECT_EQ(booster.ShouldFire(), c.fires);
    world.Step(1);
    EXPECT_EQ(booster.bursting(), c.fires);
}

// The threshold counts as low: 2.0 fires and 2.5 doesn't. The last four cases each break one
// condition and keep the others.
INSTANTIATE_TEST_SUITE_P(Conditions, LowFuel,
                         testing::Values(LowFuelCase{"Low", 1.5f, true, true, true},
                                         LowFuelCase{"AtTheThreshold", 2.0f, true, true, true},
                                         LowFuelCase{"AboveIt", 2.5f, true, true, false},
                                         LowFuelCase{"Empty", 0.0f, true, true, false},
                                         LowFuelCase{"EngineOff", 1.0f, false, true, false},
                                         LowFuelCase{"RunOver", 1.0f, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Equipment, LowFuelBurstsFollowOneAnotherWhileTheTankStaysLow) {
    auto& booster = Fit<LowFuelBoosterEquipment>(10, [] {
        auto t = Straight(20.0f, 100.0f);
        t.fields["Duration"] = {0.2f};
        return t;
    }());
    // Needs a name: an unnamed temporary would be gone at the end of the statement, before the
    // loop.
    vehicle_pkg::FuelPause keep(*car.controller);  // the tank stays as set
    fuel->amount = 1.0f;
    int starts = 0, idle = 0;
    bool was = false;
    for (int i = 0; i < 50; ++i) {
        world.Step(1);
        // A start is counted when a burst runs that didn't run the step before, so two bursts with
        // no idle step between them would count as one.
        if (booster.bursting() && !was) ++starts;
        if (!booster.bursting()) ++idle;
        was = booster.bursting();
    }
    // 0.2 s bursts over a second, each the frame after the last one ended.
    EXPECT_GE(starts, 4);
    // At most one idle step for each burst.
    EXPECT_LE(idle, starts);
}

// ---- magnets

// A spawn point with an item shown at it.
struct Point {
    // Puts the point in the state it has after a spawn, by hand. The item is a separate object,
    // not a child, so a pull moves it while the point stays put.
    Point(ConsumableItemsEnum kind, glm::vec3 at) {
        engine::GameObject& object = engine::GameObject::Create("Point");
        object.transform().SetPosition(at);
        point = &object.AddComponent<PickupPoint>();
        point->ItemTypeEnum = kind;
        item = &engine::GameObject::Create("Item");
        item->transform().SetPosition(at);
        point->SpawnedObjDetails.IsSpawned = true;
        point->SpawnedObjDetails.SpawnedObjLink = item;
    }
    PickupPoint* point = nullptr;
    engine::GameObject* item = nullptr;
};

TEST_F(Equipment, MagnetCatchesWithinItsReachPullsAndNeverTakesNitro) {
    auto& magnet = Fit<MagnetEquipment>(10, Straight(4.0f, 12.0f));
    ASSERT_FLOAT_EQ(magnet.magnetPowerDistance, 12.0f);
    const glm::vec3 at = magnet.transform().position();
    // Exactly at the reach counts as inside; the next point, 0.05 further out, doesn't.
    Point edge(ConsumableItemsEnum::CoinGold, at + glm::vec3(0.0f, 0.0f, 12.0f));
    Point beyond(ConsumableItemsEnum::CoinGold, at + glm::vec3(0.0f, 0.0f, 12.05f));
    Point nitro(ConsumableItemsEnum::Nitro, at + glm::vec3(0.0f, 0.0f, 3.0f));
    Point fuelCan(ConsumableItemsEnum::Jerrycan, at + glm::vec3(0.0f, 0.0f, 3.0f));
    // The edge point is reported twice to show that a point already caught isn't added again.
    for (Point* p : {&edge, &beyond, &nitro, &fuelCan, &edge}) run->ItemVisibleByCameraEvent.Invoke(*p->point);
    EXPECT_EQ(magnet.pull().count(), 2);  // the edge once, and the jerrycan

    world.Step(1);
    // Measured to where the magnet is now, since the car may have moved during the step.
    const float pulled = 12.0f - glm::length(edge.item->transform().position() - magnet.transform().position());
    EXPECT_NEAR(pulled, PickupPull::kPullSpeed * kDt, 0.05f);
    EXPECT_EQ(beyond.item->transform().position(), beyond.point->transform().position());
}

TEST(PickupPullList, APointDroppedFromTheListDoesNotSkipTheNext) {
    engine::Engine engine;
    Point first(ConsumableItemsEnum::CoinGold, {0.0f, 0.0f, 5.0f});
    Point second(ConsumableItemsEnum::CoinGold, {0.0f, 0.0f, 6.0f});
    PickupPull pull;
    pull.Catch(*first.point);
    pull.Catch(*second.point);
    // The first point is marked as picked up, so this pull drops it while going through the list.
    // The second must still move in the same pull, from 6.0 to 4.5 in 0.1 s.
    first.point->SpawnedObjDetails.IsPickedUp = true;
    pull.Pull({0.0f, 0.0f, 0.0f}, 0.1f);
    EXPECT_EQ(pull.count(), 1);
    EXPECT_NEAR(second.item->transform().position().z, 4.5f, 1e-5f);
}

TEST_F(Equipment, StandAloneMagnetHasAFixedReachAndLeavesFuelAndNitro) {
    engine::GameObject& object = engine::GameObject::Create("Magnet", &car.root->transform());
    auto& magnet = object.AddComponent<Magnet>();
    world.Step(1);
    // This magnet measures from its position shifted by correction, so the distances below start
    // there.
    const glm::vec3 centre = object.transform().position() + magnet.correction;
    Point coin(ConsumableItemsEnum::CoinSilver, centre + glm::vec3(0.0f, 0.0f, 2.9f));
    Point far(ConsumableItemsEnum::CoinSilver, centre + glm::vec3(0.0f, 0.0f, 3.0f));
    Point can(ConsumableItemsEnum::Jerrycan, centre + glm::vec3(0.0f, 0.0f, 1.0f));
    Point nitro(ConsumableItemsEnum::Nitro, centre + glm::vec3(0.0f, 0.0f, 1.0f));
    for (Point* p : {&coin, &far, &can, &nitro}) run->ItemVisibleByCameraEvent.Invoke(*p->point);
    // Only the coin at 2.9 is caught. The one at 3.0 is out of reach, and the jerrycan, which
    // MagnetEquipment does take, is left along with the nitro.
    EXPECT_EQ(magnet.pull().count(), 1);
}

}  // namespace
}  // namespace tw_test
