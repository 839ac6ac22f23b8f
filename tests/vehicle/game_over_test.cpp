/*
 * Checks the detectors that end a run: a car lying still on its roof, the driver's head resting on
 * the ground, and a car entering a trap volume. Each test steps the physics world, or hands
 * contacts straight to the detector, and then reads the causes collected in gameOvers. The roof
 * detector adds up time over regular checks, the head counts contact steps, and the trap reacts to
 * layers. Roof and head are also tested after a revive, where counting has to start from nothing.
 */
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/vehicle/run_fixture.h"
#include "vehicle/game_over_detectors.h"

namespace {

using tw_test::kCarLayer;
using tw_test::kGroundMask;
using tw_test::RunFixture;
using tw_test::TestWorld;

// Half a turn about the x axis points the car's up direction at the ground; it also turns its
// forward direction round.
const glm::quat kOnRoof = glm::angleAxis(glm::radians(180.0f), glm::vec3(1, 0, 0));

// Holds the car at a set speed along the track: set after the physics steps, so the roof check
// of the frame reads exactly this speed.
class HoldSpeed : public engine::Component {
public:
    physics::Rigidbody* body = nullptr;
    float speed = 0.0f;
    void Update() override {
        // The body is assigned after the component is created, so until then there is nothing to
        // drive.
        if (body) body->SetVelocity({0.0f, 0.0f, speed});
    }
};

// The detector stays null until SpawnOnRoof, or the test itself, creates it, and StreakAtEnd reads
// it without a check.
struct RoofRun : RunFixture {
    GameOverDetector* detector = nullptr;

    // The car dropped onto its roof, the detector inside the roof panel.
    void SpawnOnRoof() {
        Spawn({0.0f, 2.0f, 10.0f}, kOnRoof);
        // Being a child of the car, the detector turns with it, so the local height of 0.7 ends up
        // on the underside when the car lies on its roof.
        engine::GameObject& d = engine::GameObject::Create("RoofDetector", &car.root->transform());
        d.transform().SetLocalPosition({0.0f, 0.7f, 0.0f});
        d.layer = kCarLayer;
        detector = &d.AddComponent<GameOverDetector>();
        // The mask holds the ground and not the car's layer, so the roof panel around the detector
        // does not count as a touch.
        detector->ScanLayers = kGroundMask;
    }

    // Steps until a game over or `seconds`; the number of qualifying checks in a row the last
    // check completed (the one that ended the run, if any).
    int StreakAtEnd(float seconds) {
        // Starting from the present count lets this be called in the middle of a run, after
        // earlier checks have already been made.
        int checks = detector->checkCount();
        int streak = 0;
        for (float t = 0.0f; t < seconds && manager->GameRunning; t += TestWorld::kStep) {
            const bool running = manager->GameRunning;
            world.Step();
            // Checks are rarer than physics steps, so a step that completed no check says nothing
            // about the streak and is skipped.
            if (detector->checkCount() == checks) continue;
            checks = detector->checkCount();
            // The ending check is added by hand to the last streak read, so the result does not
            // depend on what the timer holds after a game over: 19 before it gives 20.
            if (running && !manager->GameRunning) return streak + 1;
            // The timer grows by one scan interval for each check that counts, so dividing gives
            // their number. Rounding matters because a float sum can land just below a whole
            // number, and 18.9999 must read as 19.
            streak = int(std::lround(detector->gameOverTimer() / detector->ScanFrequency));
        }
        return streak;
    }
};

TEST(RolledOver, EndsAtTheTwentiethStillCheckOnTheRoof) {
    RoofRun run;
    run.SpawnOnRoof();
    EXPECT_EQ(run.StreakAtEnd(8.0f), 20);
    ASSERT_EQ(run.gameOvers.size(), 1u);
    EXPECT_EQ(run.gameOvers[0], GameOverCasesEnum::RolledOver);
    EXPECT_FALSE(run.car.controller->engine.running());
}

// The detector goes on checking with the engine off but adds no time. The check count above 40
// proves that the zero timer is not due to a detector that never ran.
TEST(RolledOver, NeverWithTheEngineOff) {
    RoofRun run;
    run.SpawnOnRoof();
    run.car.controller->StopEngine();
    run.StepUntilOver(6.0f);
    EXPECT_TRUE(run.manager->GameRunning);
    EXPECT_EQ(run.detector->gameOverTimer(), 0.0f);
    EXPECT_GT(run.detector->checkCount(), 40);
}

// The cases close in on the speed limit from both sides: 0.2 still counts as standing and 0.3 does
// not.
struct SpeedCase {
    float speed;
    bool ends;
};
class RolledOverSpeed : public testing::TestWithParam<SpeedCase> {};

TEST_P(RolledOverSpeed, OnlyAStillCarCounts) {
    RoofRun run;
    run.SpawnOnRoof();
    run.world.StepSeconds(1.0f);  // lands on the roof
    auto& hold = engine::GameObject::Create("Hold").AddComponent<HoldSpeed>();
    hold.body = run.car.body;
    hold.speed = GetParam().speed;
    run.StepUntilOver(5.0f);
    EXPECT_EQ(!run.manager->GameRunning, GetParam().ends);
    if (!GetParam().ends) {
        // The car may have gathered time during the first second on its roof, so a timer of
        // exactly 0 means that checks at speed clear it rather than just leave it alone.
        EXPECT_EQ(run.detector->gameOverTimer(), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(GameOver, RolledOverSpeed,
                         testing::Values(SpeedCase{0.0f, true}, SpeedCase{0.2f, true}, SpeedCase{0.3f, false},
                                         SpeedCase{2.0f, false}));

// Losing touch with the ground pauses the count, unlike moving, which clears it. The lift is long
// enough for several checks to run in the air.
TEST(RolledOver, ALiftOffKeepsTheTimeOnTheRoof) {
    RoofRun run;
    run.SpawnOnRoof();
    run.world.StepSeconds(1.0f);
    // Wait for some time on the roof, then lift the car clear of the ground for a while.
    while (run.detector->gameOverTimer() < 0.95f) run.world.Step();
    const float before = run.detector->gameOverTimer();
    const glm::vec3 onGround = run.car.body->position();
    // As a kinematic body the car is not pulled down by gravity, so it hangs clear of the ground
    // until it is put back.
    run.car.body->SetIsKinematic(true);
    run.car.body->Teleport(onGround + glm::vec3(0, 3, 0), run.car.body->rotation());
    const int checks = run.detector->checkCount();
    run.world.StepSeconds(0.6f);
    EXPECT_GE(run.detector->checkCount(), checks + 4);
    // An exact comparison is right here, since the checks in the air should neither add to the
    // timer nor reset it.
    EXPECT_EQ(run.detector->gameOverTimer(), before);
    run.car.body->Teleport(onGround, run.car.body->rotation());
    run.car.body->SetIsKinematic(false);
    // The streak is worked out from the timer, which still holds the time from before the lift, so
    // the total is 20 and not just the checks since landing.
    EXPECT_EQ(run.StreakAtEnd(3.0f), 20);  // the checks before the lift count
    EXPECT_EQ(run.gameOvers.size(), 1u);
}

TEST(RolledOver, ARevivedRunCanEndAgain) {
    RoofRun run;
    run.SpawnOnRoof();
    run.StepUntilOver(8.0f);
    ASSERT_FALSE(run.manager->GameRunning);
    // The revive puts the run back on; the car is still on its roof.
    run.manager->GameRunning = true;
    // The game over stopped the engine, and checks with the engine off do not count, so without
    // this the second ending would never come.
    run.car.controller->StartEngine();
    // Time left over from the first ending would cut this streak short; the full 20 shows that the
    // count began again.
    EXPECT_EQ(run.StreakAtEnd(8.0f), 20);
    EXPECT_EQ(run.gameOvers.size(), 2u);
}

// --- the driver's head ---

struct HeadRun : RunFixture {
    GameOverManTrigger* head = nullptr;
    physics::BoxCollider* ground = nullptr;

    HeadRun() {
        Spawn({0.0f, 0.0f, 0.0f});
        engine::GameObject& h = engine::GameObject::Create("Head");
        h.transform().SetPosition({5.0f, 0.6f, 5.0f});
        h.layer = kCarLayer;
        h.AddComponent<physics::SphereCollider>().SetRadius(0.12f);
        h.AddComponent<physics::Rigidbody>().SetMass(5.0f);
        head = &h.AddComponent<GameOverManTrigger>();
        head->ScanLayers = kGroundMask;
        ground = engine::GameObject::Find("FlatGround")->GetComponent<physics::BoxCollider>();
    }

    // Only the collider is filled in, which is enough for the head to judge the contact by its
    // layer.
    physics::Collision GroundContact() const {
        physics::Collision c;
        c.collider = ground;
        return c;
    }
};

TEST(DriverDown, AHeadRestingOnTheGroundEndsTheRunOnItsThirdContactStep) {
    HeadRun run;
    bool sawTwoStillGoing = false;
    for (int i = 0; i < 200 && run.manager->GameRunning; ++i) {
        run.world.Step();
        // Catches the state in which two contact steps are counted and the run still goes on,
        // which places the ending at the third and not earlier.
        if (run.head->collisionFrameCounter == 2) sawTwoStillGoing = run.manager->GameRunning;
    }
    EXPECT_TRUE(sawTwoStillGoing);
    ASSERT_EQ(run.gameOvers.size(), 1u);
    EXPECT_EQ(run.gameOvers[0], GameOverCasesEnum::DriverDown);
    EXPECT_TRUE(run.head->rolledOver);
}

TEST(DriverDown, AHeadOnAnotherLayerDoesNothing) {
    HeadRun run;
    engine::GameObject& seat = engine::GameObject::Create("Seat");
    // The box is 0.4 high and centred at 0.2, so its top is at 0.4, just below the head, which
    // lands on it instead of the ground.
    seat.transform().SetPosition({5.0f, 0.2f, 5.0f});
    seat.AddComponent<physics::BoxCollider>().SetSize({1.0f, 0.4f, 1.0f});
    seat.layer = kCarLayer;
    run.world.StepSeconds(2.0f);
    EXPECT_TRUE(run.manager->GameRunning);
    EXPECT_EQ(run.head->collisionFrameCounter, 0);
}

// The entering contact counts as well: enter and stay make 2, the exit returns the count to 0,
// enter and stay make 2 again, and one more stay makes 3 and ends the run.
TEST(DriverDown, ABriefTouchThenAnExitCountsFromZeroAgain) {
    HeadRun run;
    run.head->gameObject().transform().SetPosition({5.0f, 20.0f, 5.0f});  // clear of the ground
    const physics::Collision contact = run.GroundContact();
    run.head->OnCollisionEnter(contact);
    run.head->OnCollisionStay(contact);
    run.head->OnCollisionExit(contact);
    run.head->OnCollisionEnter(contact);
    run.head->OnCollisionStay(contact);
    EXPECT_TRUE(run.manager->GameRunning);
    run.head->OnCollisionStay(contact);
    EXPECT_FALSE(run.manager->GameRunning);
    EXPECT_EQ(run.gameOvers, std::vector<GameOverCasesEnum>{GameOverCasesEnum::DriverDown});
}

TEST(DriverDown, ADisabledHeadAndALatchedHeadIgnoreContacts) {
    HeadRun run;
    run.head->gameObject().transform().SetPosition({5.0f, 20.0f, 5.0f});
    const physics::Collision contact = run.GroundContact();
    run.head->SetEnabled(false);
    // The contacts are handed over by direct call, so it is the head's own check of its enabled
    // state that turns them away.
    for (int i = 0; i < 5; ++i) run.head->OnCollisionStay(contact);
    EXPECT_TRUE(run.manager->GameRunning);
    EXPECT_EQ(run.head->collisionFrameCounter, 0);

    // Another cause ended the run: the head latches without a second game over...
    run.head->SetEnabled(true);
    run.manager->GameOver(GameOverCasesEnum::RolledOver);
    // Five contacts are more than the three needed, so the head latches, but the run is already
    // over and no second cause is recorded.
    for (int i = 0; i < 5; ++i) run.head->OnCollisionStay(contact);
    EXPECT_TRUE(run.head->rolledOver);
    EXPECT_EQ(run.gameOvers.size(), 1u);
    // ...and counts afresh once the run is revived.
    run.manager->GameRunning = true;
    // Two contacts are not enough after the revive, which shows that neither the latch nor the old
    // count was carried over.
    for (int i = 0; i < 2; ++i) run.head->OnCollisionStay(contact);
    EXPECT_TRUE(run.manager->GameRunning);
    run.head->OnCollisionStay(contact);
    ASSERT_EQ(run.gameOvers.size(), 2u);
    EXPECT_EQ(run.gameOvers[1], GameOverCasesEnum::DriverDown);
}

// --- traps ---

struct TrapCase {
    uint32_t mask;
    bool ends;
};
class TrapVolume : public testing::TestWithParam<TrapCase> {};

TEST_P(TrapVolume, EndsTheRunForTheLayersItWatches) {
    RunFixture run;
    run.Spawn({0.0f, 0.0f, 0.0f});
    engine::GameObject& trap = engine::GameObject::Create("Trap");
    trap.transform().SetPosition({0.0f, 2.0f, 20.0f});
    auto& volume = trap.AddComponent<physics::BoxCollider>();
    // Centred at z 20 and 2 deep, the volume spans z 19 to 21. It is 10 wide and reaches from the
    // ground to a height of 4, so a car driving straight ahead cannot miss it.
    volume.SetSize({10.0f, 4.0f, 2.0f});
    // As a trigger it reports the overlap without blocking, so in the case that must not end, the
    // car can drive on past z 30.
    volume.SetIsTrigger(true);
    trap.AddComponent<GameOverOnTrigger>().triggerMask = GetParam().mask;
    run.car.controller->input->vertical = 1.0f;
    run.StepUntilOver(8.0f);
    if (GetParam().ends) {
        EXPECT_EQ(run.gameOvers, std::vector<GameOverCasesEnum>{GameOverCasesEnum::Trigerred});
        EXPECT_LT(run.car.position().z, 22.0f);
    } else {
        EXPECT_TRUE(run.gameOvers.empty());
        EXPECT_GT(run.car.position().z, 30.0f);  // drove through the volume
    }
}

INSTANTIATE_TEST_SUITE_P(GameOver, TrapVolume,
                         testing::Values(TrapCase{1u << kCarLayer, true}, TrapCase{kGroundMask | (1u << 9), false}));

// Guards against false alarms: an upright car drives, brakes and stands still with its engine on,
// and the roof detector stays silent because it does not touch the ground.
TEST(GameOverCauses, ADriveOnFlatGroundEndsNothing) {
    RoofRun run;
    run.Spawn({0.0f, 0.0f, 0.0f});
    engine::GameObject& d = engine::GameObject::Create("RoofDetector", &run.car.root->transform());
    d.transform().SetLocalPosition({0.0f, 0.7f, 0.0f});
    run.detector = &d.AddComponent<GameOverDetector>();
    run.detector->ScanLayers = kGroundMask;
    run.car.controller->input->vertical = 1.0f;
    run.world.StepSeconds(4.0f);
    run.car.controller->input->vertical = 0.0f;  // and stop
    run.car.controller->input->handbrake = 1.0f;
    run.world.StepSeconds(4.0f);
    EXPECT_TRUE(run.gameOvers.empty());
    // These two checks give the empty list its meaning: the detector really was checking, and the
    // car really did drive away.
    EXPECT_GT(run.detector->checkCount(), 60);
    EXPECT_GT(run.car.position().z, 20.0f);
}

}  // namespace
