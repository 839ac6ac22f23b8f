/*
 * Drives the real test car on the physics world and checks what the stunt detector records and
 * announces for jumps, flips and balancing on two wheels. Each test builds a run, spawns the car
 * and only then adds the detector; listeners copy the detector's and the hub's events into one
 * log. The jump and balance tests measure the same motion themselves, frame by frame, and compare
 * whole metres. The flip tests set the spin directly, so the expected turns follow from rate and
 * time.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/vehicle/run_fixture.h"
#include "vehicle/stunt_detector.h"

namespace {

using tw_test::RunFixture;
using tw_test::TestWorld;

// What the detector and the hub reported.
struct StuntLog {
    // The lists with a hub prefix hold what the event hub passed on, the others what the detector
    // raised itself, so a test can compare the two.
    std::vector<Flip> flipDetected, flipDone, hubFlipDone;
    std::vector<DistanceDependsStunts> jumps, wheelies, stoppies, hubJumps, hubWheelies, hubStoppies;
    float lastJumpZ = 0.0f;
};

// The listeners capture this, so a run has to stay where it was built; the tests keep it as a
// local and never copy it.
struct StuntRun : RunFixture {
    StuntDetector* detector = nullptr;
    StuntLog log;

    // Meant to be called once per run: a second call would subscribe to the hub again and every
    // hub event would be logged twice.
    void AddDetector() {
        detector = &engine::GameObject::Create("Stunts").AddComponent<StuntDetector>();
        detector->FlipDetectEvent.Add(
            [this](const Flip& f, const localization::LocalizedString&) { log.flipDetected.push_back(f); });
        detector->FlipDoneEvent.Add(
            [this](const Flip& f, const localization::LocalizedString&) { log.flipDone.push_back(f); });
        detector->JumpDetectEvent.Add(
            [this](const DistanceDependsStunts& d, const localization::LocalizedString&) { log.jumps.push_back(d); });
        detector->WheelieDetectEvent.Add([this](const DistanceDependsStunts& d, const localization::LocalizedString&) {
            log.wheelies.push_back(d);
        });
        detector->StoppieDetectEvent.Add([this](const DistanceDependsStunts& d, const localization::LocalizedString&) {
            log.stoppies.push_back(d);
        });
        // The hub's events carry the record alone, without the localized text that the detector's
        // own events add.
        hub->FlipDoneEvent.Add([this](const Flip& f) { log.hubFlipDone.push_back(f); });
        hub->JumpDetectEvent.Add([this](const DistanceDependsStunts& d) { log.hubJumps.push_back(d); });
        hub->WheelieDetectEvent.Add([this](const DistanceDependsStunts& d) { log.hubWheelies.push_back(d); });
        hub->StoppieDetectEvent.Add([this](const DistanceDependsStunts& d) { log.hubStoppies.push_back(d); });
    }

    // Counts the detector's own events only; the hub lists are left out so that nothing is counted
    // twice.
    size_t EventCount() const {
        return log.flipDetected.size() + log.flipDone.size() + log.jumps.size() + log.wheelies.size() +
               log.stoppies.size();
    }
};

// A box ramp on the flat ground: its top face rises at `degrees` from z0 over `length`.
void AddRamp(float z0, float length, float degrees) {
    engine::GameObject& ramp = engine::GameObject::Create("Ramp");
    // A negative angle about x lifts the +z end, so a car driving along +z climbs the ramp.
    const glm::quat pitch = glm::angleAxis(glm::radians(-degrees), glm::vec3(1, 0, 0));
    // With length 8 and 15 degrees the top face climbs 2.07 m over 7.73 m of track; from z0 = 30
    // its centre is at y 1.04, z 33.86.
    const float rise = length * std::sin(glm::radians(degrees));
    const glm::vec3 topCentre{0.0f, rise * 0.5f, z0 + length * std::cos(glm::radians(degrees)) * 0.5f};
    // The box is 1 m thick, so its centre lies half a metre below the top face along the ramp's
    // own normal. This puts the lower edge of the top face at ground height and the car rolls on
    // without a step.
    ramp.transform().SetPositionAndRotation(topCentre - pitch * glm::vec3(0.0f, 0.5f, 0.0f), pitch);
    ramp.AddComponent<physics::BoxCollider>().SetSize({10.0f, 1.0f, length});
}

TEST(StuntDetector, FlatGroundGivesNoStunts) {
    StuntRun run;
    run.Spawn({0.0f, 0.0f, 0.0f});
    run.AddDetector();
    run.car.controller->input->vertical = 1.0f;
    run.world.StepSeconds(6.0f);
    // Proves that the car really drove; a car standing still would pass the checks below for the
    // wrong reason.
    EXPECT_GT(run.car.position().z, 40.0f);
    EXPECT_EQ(run.EventCount(), 0u);
    EXPECT_EQ(run.detector->JumpProps.TotalDistance + run.detector->WheelieProps.TotalDistance +
                  run.detector->StoppieProps.TotalDistance,
              0);
    EXPECT_TRUE(run.detector->SavedFlips.empty());
}

// Measures each flight independently of the detector, then compares the total, the longest flight
// and the events.
TEST(StuntDetector, ARampJumpIsMeasuredAlongTheTrack) {
    StuntRun run;
    run.Spawn({0.0f, 0.0f, 0.0f});
    AddRamp(30.0f, 8.0f, 15.0f);
    run.AddDetector();
    run.car.controller->input->vertical = 1.0f;
    // The flights as the test sees them: where each took off and its last airborne z.
    int total = 0, longest = 0, flights = 0;
    float takeOffZ = 0.0f, lastAirborneZ = 0.0f;
    bool wasAirborne = false;
    for (int i = 0; i < 400; ++i) {
        run.world.Step();
        const bool airborne = run.manager->WheelsGroundedCount() == 0;
        const float z = run.car.position().z;
        // The take-off point is the first airborne frame, not the last grounded one; measuring
        // from the frame before could change the whole-metre result.
        if (airborne && !wasAirborne) takeOffZ = z;
        if (airborne) lastAirborneZ = z;
        if (!airborne && wasAirborne) {
            // Each flight is cut to whole metres before it is added, as the totals are compared as
            // integers: flights of 5.9 m and 1.8 m make 5 + 1 = 6, not 7.
            const int flight = int(std::trunc(lastAirborneZ - takeOffZ));
            total += flight;
            longest = std::max(longest, flight);
            ++flights;
        }
        wasAirborne = airborne;
    }
    const DistanceDependsStunts& jump = run.detector->JumpProps;
    // Without a real flight the equalities below would hold as zero against zero.
    ASSERT_GE(longest, 5) << "the ramp should throw the car several metres";
    EXPECT_EQ(jump.TotalDistance, total);
    EXPECT_EQ(jump.MaxDistance, longest);
    // Needs the car to be down again when the loop ends; a flight still open would also be missing
    // from the test's own total.
    EXPECT_EQ(jump.Distance, 0);
    // Every airborne frame after a take-off, and each landing (Distance 0), raises an event.
    const auto landings = std::count_if(run.log.jumps.begin(), run.log.jumps.end(), [](const DistanceDependsStunts& d) {
        // A total above zero shows that a flight has been banked, which together with a zero
        // distance marks a landing.
        return d.Distance == 0 && d.TotalDistance > 0;
    });
    EXPECT_GE(int(landings), 1);
    EXPECT_EQ(run.log.jumps.back().Distance, 0);
    const auto furthest = std::max_element(run.log.jumps.begin(), run.log.jumps.end(),
                                           [](const auto& a, const auto& b) { return a.Distance < b.Distance; });
    EXPECT_EQ(furthest->Distance, longest);
    EXPECT_EQ(run.log.hubJumps.size(), run.log.jumps.size());
    EXPECT_GE(flights, 1);
    // A zero y marks that no jump is under way, as with the balance points further down.
    EXPECT_EQ(run.detector->JumpPoint.y, 0.0f);
}

// The expected turns are given per direction; a negative x spin lifts the nose and counts as a
// back flip.
struct FlipCase {
    const char* name;
    glm::vec3 spin;  // rad/s
    int backTurns, frontTurns;
};
class FlipSpin : public testing::TestWithParam<FlipCase> {};

// The car spins high above the ground, gravity off, then is set down on its wheels.
TEST_P(FlipSpin, TurnsAreCountedInTheAirAndBankedOnLanding) {
    const FlipCase& c = GetParam();
    StuntRun run;
    run.Spawn({0.0f, 30.0f, 0.0f});
    run.AddDetector();
    // Without gravity and angular drag the spin keeps its rate and the car stays aloft, so the
    // angle is simply rate times time.
    run.car.body->SetUseGravity(false);
    run.car.body->angularDrag = 0.0f;
    // One step lets the detector start with the car at rest, before there is any rotation to
    // count.
    run.world.Step();
    run.car.body->SetAngularVelocity(c.spin);
    run.world.StepSeconds(2.6f);  // 2.6 s at 2.5 rad/s: 372° of spin, per second 143°
    EXPECT_EQ(int(run.log.flipDetected.size()), c.backTurns + c.frontTurns);
    // Turns are announced as detected in the air, but a flip is done only once the car has landed.
    EXPECT_TRUE(run.log.flipDone.empty());

    run.car.body->SetAngularVelocity(glm::vec3(0.0f));
    // The car is set upright just above the ground with its spin already stopped; its velocity is
    // cleared before gravity returns, so it settles on its wheels instead of tumbling.
    run.car.body->Teleport({0.0f, 0.66f, 0.0f}, glm::quat(1, 0, 0, 0));
    run.car.body->SetVelocity(glm::vec3(0.0f));
    run.car.body->SetUseGravity(true);
    run.world.StepSeconds(1.0f);
    // The checks below are about landing and mean nothing if no wheel touches the ground.
    ASSERT_GT(run.manager->WheelsGroundedCount(), 0);

    // Counts directions, not turns: two back turns in one flight give one done event and one saved
    // record whose Count is 2.
    const int landed = (c.backTurns > 0) + (c.frontTurns > 0);
    EXPECT_EQ(int(run.log.flipDone.size()), landed);
    EXPECT_EQ(run.log.hubFlipDone.size(), run.log.flipDone.size());
    ASSERT_EQ(int(run.detector->SavedFlips.size()), landed);
    for (const Flip& f : run.detector->SavedFlips) {
        EXPECT_EQ(f.Count, f.StuntName == StuntEnum::BackFlip ? c.backTurns : c.frontTurns);
    }
    // Fresh records for the next flight.
    EXPECT_EQ(run.detector->BackFlip.Count, 0);
    EXPECT_EQ(run.detector->FrontFlip.Count, 0);
    EXPECT_EQ(run.detector->BackFlip.Progress, 0.0f);
    EXPECT_EQ(run.detector->JumpProps.Distance, 0);
}

// Over 2.6 s, 5 rad/s gives about 745°, two turns. The diagonal case also spins at about 2.5 rad/s
// in all, but its part about x is only 1.77 rad/s, about 264°, and no flip may be counted.
INSTANTIATE_TEST_SUITE_P(Stunts, FlipSpin,
                         testing::Values(FlipCase{"NoseUpIsABackFlip", {-2.5f, 0.0f, 0.0f}, 1, 0},
                                         FlipCase{"NoseDownIsAFrontFlip", {2.5f, 0.0f, 0.0f}, 0, 1},
                                         FlipCase{"TwoTurnsInOneFlight", {-5.0f, 0.0f, 0.0f}, 2, 0},
                                         FlipCase{"ASpinAt45DegreesIsNoFlip", {-1.77f, 1.77f, 0.0f}, 0, 0}),
                         [](const testing::TestParamInfo<FlipCase>& info) { return std::string(info.param.name); });

TEST(StuntDetector, TurningTheOtherWayClearsTheOtherFlip) {
    StuntRun run;
    run.Spawn({0.0f, 30.0f, 0.0f});
    run.AddDetector();
    run.car.body->SetUseGravity(false);
    run.world.Step();
    run.car.body->SetAngularVelocity({-2.5f, 0.0f, 0.0f});
    run.world.StepSeconds(1.0f);
    // One second at 2.5 rad/s is about 143°; angular drag is left on here, so the bound has slack.
    EXPECT_GT(run.detector->BackFlip.Progress, 100.0f);
    run.car.body->SetAngularVelocity({2.5f, 0.0f, 0.0f});
    run.world.Step(2);
    // Reversing the spin drops the unfinished back flip, so two half turns in opposite directions
    // cannot add up to one.
    EXPECT_EQ(run.detector->BackFlip.Progress, 0.0f);
    EXPECT_GT(run.detector->FrontFlip.Progress, 0.0f);
}

TEST(StuntDetector, EditorFlipRecordsStartTheRunAndKeepTheirFirstLanding) {
    StuntRun run;
    run.Spawn({0.0f, 30.0f, 0.0f});
    run.AddDetector();
    Flip easy{StuntEnum::BackFlip};
    easy.AngleThreshold = 90.0f;
    // The list has to be filled before the first step, because the detector picks its current
    // records from it when it starts.
    run.detector->FlipList = {Flip{StuntEnum::BackFlip}, easy, Flip{StuntEnum::FrontFlip}};
    run.car.body->SetUseGravity(false);
    run.world.Step();  // the detector starts: the last back-flip record is the current one
    EXPECT_EQ(run.detector->BackFlip.AngleThreshold, 90.0f);
    run.car.body->SetAngularVelocity({-2.5f, 0.0f, 0.0f});
    run.world.StepSeconds(1.0f);  // 143°: one easy turn
    run.car.body->SetAngularVelocity(glm::vec3(0.0f));
    run.car.body->Teleport({0.0f, 0.66f, 0.0f}, glm::quat(1, 0, 0, 0));
    run.car.body->SetUseGravity(true);
    run.world.StepSeconds(1.0f);
    ASSERT_EQ(run.detector->SavedFlips.size(), 1u);
    // The landing is written to the list record that was in use, the second one; the other
    // back-flip record stays untouched.
    EXPECT_EQ(run.detector->FlipList[1].Count, 1);
    EXPECT_EQ(run.detector->FlipList[0].Count, 0);
    // After the landing the current record is a fresh one with the 320° threshold, no longer the
    // easy 90° one from the list.
    EXPECT_EQ(run.detector->BackFlip.AngleThreshold, 320.0f);
}

// Holds the car's pitch at a set angle with a torque, as a rider would with the throttle and
// brakes: nose up lifts the front wheels, nose down the rear ones.
class HoldPitch : public engine::Component {
public:
    // Borrowed from the car; until it is set, the component applies no torque.
    physics::Rigidbody* body = nullptr;
    float degrees = 0.0f;  // nose up is positive
    void FixedUpdate() override {
        if (!body) return;
        const glm::vec3 f = body->rotation() * glm::vec3(0, 0, 1);
        // Taken from the forward vector's y and z, so it reads as pitch while the car heads along
        // +z.
        const float pitch = std::atan2(f.y, f.z);
        // A positive turn about x lowers the nose, hence the minus sign; the torque below is
        // negated for the same reason.
        const float noseUpRate = -body->angularVelocity().x;
        // A spring towards the target with damping on the pitch rate: 12° away and at rest gives
        // about 84000, and the second term shrinks this as the nose rises, which keeps the car
        // from swinging past.
        const float torque = 400000.0f * (glm::radians(degrees) - pitch) - 50000.0f * noseUpRate;
        body->AddTorque({-torque, 0.0f, 0.0f});
    }
};

struct BalanceCase {
    const char* name;
    float pitch;  // degrees, nose up positive
    float push;   // m/s along the track once balanced
    bool wheelie;
};
class TwoWheels : public testing::TestWithParam<BalanceCase> {};

TEST_P(TwoWheels, AreMeasuredLikeJumps) {
    const BalanceCase& c = GetParam();
    StuntRun run;
    run.Spawn({0.0f, 0.0f, 0.0f});
    run.AddDetector();
    auto& hold = engine::GameObject::Create("Rider").AddComponent<HoldPitch>();
    hold.body = run.car.body;
    hold.degrees = c.pitch;
    run.world.StepSeconds(1.0f);  // up on two wheels
    run.car.body->SetVelocity({0.0f, 0.0f, c.push});
    // References, not copies: the loop and the checks after it must see the detector's values
    // change.
    const glm::vec2& point = c.wheelie ? run.detector->WheeliePoint : run.detector->StoppiePoint;
    const DistanceDependsStunts& props = c.wheelie ? run.detector->WheelieProps : run.detector->StoppieProps;
    float startZ = 0.0f, lastZ = 0.0f;
    for (int i = 0; i < 50; ++i) {
        run.world.Step();
        // While the balance lasts, y is non-zero and x holds the z where it began. Copying both
        // only then keeps the last valid pair.
        if (point.y != 0.0f) {
            startZ = point.x;
            lastZ = run.car.position().z;
        }
    }
    ASSERT_NE(point.y, 0.0f) << "the car should still balance on two wheels";
    // The stoppie case rolls backwards, so the span is negative and its size is what counts: from
    // 0 to -3.6 gives 3.
    const int expected = int(std::trunc(std::fabs(lastZ - startZ)));
    ASSERT_GE(expected, 1);
    EXPECT_EQ(props.Distance, expected);
    const auto& events = c.wheelie ? run.log.wheelies : run.log.stoppies;
    const auto& hubEvents = c.wheelie ? run.log.hubWheelies : run.log.hubStoppies;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Distance, expected);
    EXPECT_EQ(hubEvents.size(), events.size());
    // Balancing on one pair of wheels must not raise a single event of the other kind.
    EXPECT_TRUE((c.wheelie ? run.log.stoppies : run.log.wheelies).empty());

    // Back on four wheels: the distance is banked.
    hold.degrees = 0.0f;
    run.world.StepSeconds(1.5f);
    EXPECT_EQ(point.y, 0.0f);
    EXPECT_GE(props.TotalDistance, expected);
    // There was one balance in this run, so the longest and the total are the same.
    EXPECT_EQ(props.MaxDistance, props.TotalDistance);
    EXPECT_EQ(events.back().Distance, 0);
}

INSTANTIATE_TEST_SUITE_P(Stunts, TwoWheels,
                         testing::Values(BalanceCase{"Wheelie", 12.0f, 4.0f, true},
                                         BalanceCase{"StoppieRollingBack", -12.0f, -4.0f, false}),
                         [](const testing::TestParamInfo<BalanceCase>& info) { return std::string(info.param.name); });

// Ending the run silences the hub only: the detector goes on raising its own events and adding up
// distance.
TEST(StuntDetector, NoHubEventsAfterTheGameOver) {
    StuntRun run;
    run.Spawn({0.0f, 0.0f, 0.0f});
    AddRamp(30.0f, 8.0f, 15.0f);
    run.AddDetector();
    run.manager->GameOver(GameOverCasesEnum::Trigerred);
    run.car.controller->StartEngine();  // keeps driving so it still jumps
    run.car.controller->input->vertical = 1.0f;
    run.world.StepSeconds(6.0f);
    EXPECT_FALSE(run.log.jumps.empty());
    EXPECT_TRUE(run.log.hubJumps.empty());
    EXPECT_GT(run.detector->JumpProps.TotalDistance, 0);
}

}  // namespace
