/*
 * Exercises a jointed driver that ManSpawner seats in a car: its pose, its ride, and what becomes
 * of it when the run ends. A template built in code supplies the body parts, and the fixture
 * registers it, spawns the car, switches off collisions between driver and car, and activates the
 * seat, which creates the driver. Tests then drive the car or end the run through the manager, and
 * judge the outcome by the driver's parent, layers, joints to the car body and distance from the
 * car. Parts are looked up by name, so the names in the template and in the tests must agree.
 */
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/engine/templates.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/vehicle/run_fixture.h"
#include "vehicle/driver_ragdoll.h"
#include "vehicle/game_over_detectors.h"

namespace {

using tw_test::kGroundMask;
using tw_test::RunFixture;

// Has to differ from ManSpawner::kLayerAfterGameOver, or the tests could not see a part change
// layers.
constexpr int kDriverLayer = 9;

// Compares components, not rotations: a quaternion and its negative turn an object the same way,
// yet lie 2 apart here. It suits values expected back with the sign they were set with.
float QuatDistance(glm::quat a, glm::quat b) {
    const glm::quat d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
}
constexpr const char* kDriverTemplate = "Test/Driver";

// A small driver: a pelvis fixed to the seat, a head on a spring to the car and a ball joint to
// the pelvis, and leg parts without bodies whose names test the leg hiding.
void RegisterDriver(engine::Engine& e) {
    e.templates().Register(kDriverTemplate, [](engine::GameObject& root) {
        root.layer = kDriverLayer;
        engine::GameObject& pelvis = engine::GameObject::Create("Pelvis", &root.transform());
        pelvis.layer = kDriverLayer;
        pelvis.AddComponent<physics::BoxCollider>().SetSize(glm::vec3(0.3f));
        auto& pelvisBody = pelvis.AddComponent<physics::Rigidbody>();
        pelvisBody.SetMass(30.0f);
        // Left without a connected body, like the head's spring below, for the seating to tie to
        // the car. The neck already has the pelvis and must keep it.
        pelvis.AddComponent<physics::FixedJoint>();

        engine::GameObject& head = engine::GameObject::Create("Head", &root.transform());
        head.layer = kDriverLayer;
        head.transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
        head.AddComponent<physics::SphereCollider>().SetRadius(0.12f);
        head.AddComponent<physics::Rigidbody>().SetMass(5.0f);
        auto& neck = head.AddComponent<physics::CharacterJoint>();
        neck.SetConnectedBody(&pelvisBody);
        // Switched on here so that the stabiliser switching it off at start can be observed.
        neck.enableProjection = true;
        auto& spring = head.AddComponent<physics::SpringJoint>();
        spring.spring = 2000.0f;
        spring.damper = 50.0f;
        head.AddComponent<GameOverManTrigger>().ScanLayers = kGroundMask;

        auto& stabiliser = root.AddComponent<HumanJointsStabilization>();
        stabiliser.rootBone = &pelvisBody;
        // shin_l against Shin_R, and knee_down against Down, differ in the case of the leg word,
        // which shows whether the match respects case.
        for (const char* leg : {"thigh_l", "shin_l", "Shin_R", "foot_l", "Down", "knee_down"}) {
            engine::GameObject::Create(leg, &root.transform()).layer = kDriverLayer;
        }
    });
}

struct DriverRun : RunFixture {
    ManSpawner* seat = nullptr;

    // Seats a driver in a freshly spawned car; `configure` sets the spawner's fields before the
    // driver is made, as the car's template would.
    template <class F>
    void SeatDriver(glm::vec3 groundPoint, glm::quat rotation, F configure) {
        // The spawner finds its template by name, so registration has to come before the seat is
        // activated.
        RegisterDriver(world.engine());
        Spawn(groundPoint, rotation);
        physics::Physics::IgnoreLayerCollision(kDriverLayer, tw_test::kCarLayer);
        // The driver may change to this layer while still seated; without this pair it would then
        // start colliding with its own car.
        physics::Physics::IgnoreLayerCollision(ManSpawner::kLayerAfterGameOver, tw_test::kCarLayer);
        engine::GameObject& s = engine::GameObject::Create("Seat", &car.root->transform());
        s.transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
        // Keeps the spawner from waking when it is added. Its fields can then be filled in, and
        // the activation at the end makes the driver from them.
        s.SetActive(false);
        seat = &s.AddComponent<ManSpawner>();
        seat->manPrefab = kDriverTemplate;
        configure(*seat);
        s.SetActive(true);
    }

    // Searches the driver's direct children, hidden ones included. An unknown name records a
    // failure and yields the driver's root, so the caller still holds a valid reference. A driver
    // must exist.
    engine::GameObject& Part(const char* name) const {
        for (engine::Transform* t : seat->Man()->children()) {
            if (t->gameObject().Name() == name) return t->gameObject();
        }
        ADD_FAILURE() << "no driver part " << name;
        return seat->Man()->gameObject();
    }
    GameOverManTrigger* Head() const { return Part("Head").GetComponent<GameOverManTrigger>(); }
    int SeatJointCount() const {
        int n = 0;
        // Starts from the driver itself and includes inactive parts, so the count also works once
        // the driver has left the seat. Each comparison adds 0 or 1.
        for (auto* j : seat->Man()->gameObject().GetComponentsInChildren<physics::Joint>(true)) {
            n += j->connectedBody() == car.body;
        }
        return n;
    }
};

TEST(Driver, IsSeatedJointedPosedAndFollowedByTheRun) {
    DriverRun run;
    const glm::quat nod = glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0));
    run.SeatDriver({0, 0, 0}, glm::quat(1, 0, 0, 0), [&](ManSpawner& s) {
        s.hideLegs = true;
        s.humanPose = {{"Head", nod}};
    });
    ASSERT_NE(run.seat->Man(), nullptr);
    EXPECT_EQ(run.seat->Man()->parent(), &run.seat->transform());
    EXPECT_EQ(run.seat->ManRigidbody(), run.Part("Pelvis").GetComponent<physics::Rigidbody>());
    EXPECT_EQ(run.manager->ManTransform.Get(), &run.Part("Pelvis").transform());
    EXPECT_EQ(run.SeatJointCount(), 2);  // the fixed and the spring joint; the neck stays on the pelvis
    EXPECT_LT(QuatDistance(run.Part("Head").transform().localRotation(), nod), 1e-5f);
    // Leg words hide a part only in lower case.
    for (const char* hidden : {"thigh_l", "shin_l", "foot_l", "knee_down"})
        EXPECT_FALSE(run.Part(hidden).activeSelf()) << hidden;
    for (const char* shown : {"Shin_R", "Down", "Pelvis", "Head"}) EXPECT_TRUE(run.Part(shown).activeSelf()) << shown;
    // The joints are calmed at start.
    run.world.Step();
    EXPECT_FALSE(run.Part("Head").GetComponent<physics::CharacterJoint>()->enableProjection);
    EXPECT_EQ(run.seat->ManRigidbody()->maxDepenetrationVelocity, HumanJointsStabilization::kDepenetrationVelocity);

    // The driver rides along with the car.
    run.car.controller->input->vertical = 1.0f;
    run.world.StepSeconds(3.0f);
    const glm::vec3 offset = run.seat->ManRigidbody()->position() - run.car.position();
    EXPECT_GT(run.car.position().z, 8.0f);
    // The seat sits one unit above the car's origin; the margin leaves room for the joints to give
    // and the car to pitch.
    EXPECT_LT(glm::length(offset - glm::vec3(0, 1, 0)), 0.3f);
}

TEST(Driver, TheHeadCanEndTheRunOnlyWhenTheCarSaysSo) {
    for (bool headEnds : {false, true}) {
        DriverRun run;
        run.SeatDriver({0, 0, 0}, glm::quat(1, 0, 0, 0), [&](ManSpawner& s) { s.headGameOverCollider = headEnds; });
        EXPECT_EQ(run.Head()->enabled(), headEnds);
        // With the head able to end the run, the pelvis is already on the other layer after
        // seating, before any game over.
        EXPECT_EQ(run.Part("Pelvis").layer, headEnds ? ManSpawner::kLayerAfterGameOver : kDriverLayer);
    }
}

// One way for the run to end. The cause and detach go in, the last two fields are expected: the
// layer change follows detach alone, while falling free takes both detach and DriverDown.
struct GameOverCase {
    const char* name;
    GameOverCasesEnum cause;
    bool detach;
    bool movesLayer, fallsFree;
};
class DriverAtGameOver : public testing::TestWithParam<GameOverCase> {};

TEST_P(DriverAtGameOver, LeavesTheCarOnlyWhenItsHeadEndedTheRun) {
    const GameOverCase& c = GetParam();
    DriverRun run;
    run.SeatDriver({0, 0, 0}, glm::quat(1, 0, 0, 0), [&](ManSpawner& s) { s.detachFromCarAfterGameOver = c.detach; });
    run.world.StepSeconds(0.5f);
    run.manager->GameOver(c.cause);
    EXPECT_EQ(run.Part("Head").layer, c.movesLayer ? ManSpawner::kLayerAfterGameOver : kDriverLayer);
    EXPECT_EQ(run.seat->Man()->parent() == nullptr, c.fallsFree);
    EXPECT_EQ(run.SeatJointCount(), c.fallsFree ? 0 : 2);

    // The car drives off; a free driver stays behind.
    run.car.controller->StartEngine();
    run.car.controller->input->vertical = 1.0f;
    run.world.StepSeconds(3.0f);
    // The car faces along z, so this is how far the driver trails: over 5 units when free, under
    // half a unit when still jointed.
    const float behind = run.car.position().z - run.seat->ManRigidbody()->position().z;
    EXPECT_GT(run.car.position().z, 8.0f);
    if (c.fallsFree) {
        EXPECT_GT(behind, 5.0f);
    } else {
        EXPECT_LT(std::fabs(behind), 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Driver, DriverAtGameOver,
    testing::Values(GameOverCase{"RolledOverKeepsTheSeat", GameOverCasesEnum::RolledOver, true, true, false},
                    GameOverCase{"DriverDownFallsFree", GameOverCasesEnum::DriverDown, true, true, true},
                    GameOverCase{"NotDetachingLeavesItAlone", GameOverCasesEnum::DriverDown, false, false, false}),
    [](const testing::TestParamInfo<GameOverCase>& info) { return std::string(info.param.name); });

TEST(Driver, ACarLandingOnItsRoofEndsTheRunByTheDriversHead) {
    DriverRun run;
    const glm::quat onRoof = glm::angleAxis(glm::radians(180.0f), glm::vec3(1, 0, 0));
    run.SeatDriver({0, 3.5f, 0}, onRoof, [&](ManSpawner& s) {
        s.headGameOverCollider = true;
        s.detachFromCarAfterGameOver = true;
    });
    // A rival for ending the run. The head sits at 1.0 + 0.5 = 1.5 above the car's origin and this
    // detector at 0.7, so upside down the head hangs 0.8 lower and meets the ground first.
    engine::GameObject& d = engine::GameObject::Create("RoofDetector", &run.car.root->transform());
    d.transform().SetLocalPosition({0.0f, 0.7f, 0.0f});
    d.AddComponent<GameOverDetector>().ScanLayers = kGroundMask;
    run.StepUntilOver(5.0f);
    ASSERT_EQ(run.gameOvers.size(), 1u);
    EXPECT_EQ(run.gameOvers[0], GameOverCasesEnum::DriverDown);
    EXPECT_EQ(run.seat->Man()->parent(), nullptr);
}

TEST(Driver, SavedPoseComesBackOnLoadAndIsApproachedStepByStep) {
    DriverRun run;
    run.SeatDriver({0, 0, 0}, glm::quat(1, 0, 0, 0), [](ManSpawner&) {});
    engine::Transform& head = run.Part("Head").transform();
    const glm::quat seated = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    head.SetLocalRotation(seated);
    run.seat->SavePose();
    EXPECT_EQ(run.seat->humanPose.count("Head"), 1u);
    EXPECT_EQ(run.seat->humanPose.count("Seat"), 0u);  // the spawner's own object is not posed
    // The world is never stepped in this test, so nothing but these calls turns the head.
    head.SetLocalRotation(glm::quat(1, 0, 0, 0));
    run.seat->TargetToStartPose();
    // The angle of a rotation is twice the arc cosine of w. Clamping keeps a w rounded slightly
    // past 1 from giving NaN. One call covers a tenth of the way: 30 degrees saved, about 3
    // reached.
    const float tenth = glm::degrees(2.0f * std::acos(glm::clamp(head.localRotation().w, -1.0f, 1.0f)));
    EXPECT_NEAR(tenth, 3.0f, 0.2f);
    run.seat->LoadPose();
    EXPECT_LT(QuatDistance(head.localRotation(), seated), 1e-5f);
}

TEST(Driver, AMissingTemplateLeavesACarWithoutADriver) {
    DriverRun run;
    // Works because configure runs after the default template name is set and before the seat is
    // activated. Part and Head must not be used here, as they go through the driver.
    run.SeatDriver({0, 0, 0}, glm::quat(1, 0, 0, 0), [](ManSpawner& s) { s.manPrefab = "Test/NoSuchDriver"; });
    EXPECT_EQ(run.seat->Man(), nullptr);
    run.manager->GameOver(GameOverCasesEnum::DriverDown);  // nothing to let go of
    run.world.StepSeconds(0.5f);
    EXPECT_FALSE(run.manager->GameRunning);
}

}  // namespace
