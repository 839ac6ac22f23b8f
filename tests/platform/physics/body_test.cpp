/*
 * Tests how a Rigidbody moves: forces and torques, centre of mass, inertia, constraints, sleep,
 * drag, teleports and bodies made of several colliders. The tests share a pattern: Box() makes a
 * body, its settings are changed, Steps(n) advances the world by n fixed steps of 0.02 s, and the
 * result is compared with a value worked out by hand. Gravity is switched off where it would blur
 * that value. Forces are gathered between steps and used up by the next one, so velocities are
 * read after a step.
 */
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/log.h"
#include "tests/platform/physics/physics_fixture.h"

using namespace physics;
using physics_test::PhysicsTest;

namespace {

using Bodies = PhysicsTest;

// Velocity is updated before position, so after n steps the fall is g·h²·n(n+1)/2. With n = 50 and
// h = 0.02 that is 9.81 · 0.0004 · 1275 = 5.003 m, the factor 1.02 in the check, where the exact
// curve gives 4.905 m.
TEST_F(Bodies, FreeFallFollowsGravityAndUseGravityOffFloats) {
    Rigidbody& falling = Box("falling", {0, 100, 0});
    Rigidbody& floating = Box("floating", {10, 100, 0});
    floating.SetUseGravity(false);
    Steps(50);  // 1 s
    EXPECT_NEAR(falling.velocity().y, -9.81f, 1e-3f);
    // Semi-implicit Euler: a little more than g/2 t² after 50 steps.
    EXPECT_NEAR(falling.transform().position().y, 100.0f - 0.5f * 9.81f * 1.02f, 0.01f);
    EXPECT_FLOAT_EQ(floating.transform().position().y, 100.0f);
}

struct ModeCase {
    ForceMode mode;
    float expectedDeltaV;  // after one 0.02 s step, mass 2, input 10 along x
};

// Takes WithParamInterface rather than TestWithParam, because PhysicsTest already brings the
// testing::Test base and a second one would be ambiguous.
class ForceModes : public PhysicsTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ForceModes, ChangeVelocityByTheirContract) {
    Rigidbody& body = Box("b", {0, 10, 0}, 2.0f);
    body.SetUseGravity(false);
    body.AddForce({10, 0, 0}, GetParam().mode);
    Steps(1);
    EXPECT_NEAR(body.velocity().x, GetParam().expectedDeltaV, 1e-4f);
    Steps(1);  // forces were used up by the step
    EXPECT_NEAR(body.velocity().x, GetParam().expectedDeltaV, 1e-4f);
}

// The expected changes are 0.1, 0.2, 5 and 10 m/s. Force and Acceleration are multiplied by the
// step length, the other two are not; Force and Impulse are divided by the mass of 2, the other
// two are not.
INSTANTIATE_TEST_SUITE_P(Physics, ForceModes,
                         testing::Values(ModeCase{ForceMode::Force, 10.0f / 2.0f * 0.02f},
                                         ModeCase{ForceMode::Acceleration, 10.0f * 0.02f},
                                         ModeCase{ForceMode::Impulse, 10.0f / 2.0f},
                                         ModeCase{ForceMode::VelocityChange, 10.0f}));

// Modes may be mixed within one step: 1 + 2 = 3 m/s along x, and 3 N·s on 1 kg gives 3 m/s along
// z.
TEST_F(Bodies, ForcesAddedBetweenStepsAccumulate) {
    Rigidbody& body = Box("b", {0, 10, 0}, 1.0f);
    body.SetUseGravity(false);
    body.AddForce({1, 0, 0}, ForceMode::VelocityChange);
    body.AddForce({2, 0, 0}, ForceMode::VelocityChange);
    body.AddForce({0, 0, 3}, ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(body.velocity().x, 3.0f, 1e-5f);
    EXPECT_NEAR(body.velocity().z, 3.0f, 1e-5f);
}

TEST_F(Bodies, TorqueAccelerationIsMassFreeAndRelativeTorqueUsesLocalAxes) {
    Rigidbody& light = Box("light", {0, 10, 0}, 1.0f);
    Rigidbody& heavy = Box("heavy", {5, 10, 0}, 50.0f);
    for (Rigidbody* b : {&light, &heavy}) {
        b->SetUseGravity(false);
        // Without this, drag would take a little off the expected 2 · 0.02 = 0.04 rad/s.
        b->angularDrag = 0.0f;
        b->AddTorque({0, 2, 0}, ForceMode::Acceleration);
    }
    Steps(1);
    EXPECT_NEAR(light.angularVelocity().y, 0.04f, 1e-4f);
    EXPECT_NEAR(heavy.angularVelocity().y, 0.04f, 1e-4f);

    Rigidbody& turned = Box("turned", {10, 10, 0}, 1.0f);
    turned.SetUseGravity(false);
    turned.angularDrag = 0.0f;
    turned.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));  // local x is world y
    // The body is turned by 90 degrees about z, so a torque about its own x has to show up as spin
    // about world y, and none about world x.
    turned.AddRelativeTorque({1, 0, 0}, ForceMode::VelocityChange);
    Steps(1);
    EXPECT_NEAR(turned.angularVelocity().y, 1.0f, 1e-3f);
    EXPECT_NEAR(turned.angularVelocity().x, 0.0f, 1e-3f);
}

// The first push goes through the centre and leaves no spin, so the second one starts from rest
// and its result can be read directly.
TEST_F(Bodies, ForceAtPositionOffTheCentreSpinsAndThroughTheCentreDoesNot) {
    Rigidbody& body = Box("b", {0, 10, 0}, 1.0f);
    body.SetUseGravity(false);
    body.AddForceAtPosition({0, 0, 1}, body.worldCenterOfMass(), ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(glm::length(body.angularVelocity()), 0.0f, 1e-5f);
    // A push at +x along +z turns about -y... with x right, y up, z forward: (1,0,0)x(0,0,1) = (0,-1,0).
    body.AddForceAtPosition({0, 0, 1}, body.worldCenterOfMass() + glm::vec3(0.5f, 0, 0), ForceMode::Impulse);
    Steps(1);
    // Unit cube of 1 kg: I = 1/6, so |Δω| = 0.5 / (1/6) = 3.
    EXPECT_NEAR(body.angularVelocity().y, -3.0f, 0.05f);
}

TEST_F(Bodies, CentreOfMassOffsetChangesWhereAForceTurnsTheBody) {
    Rigidbody& body = Box("b", {0, 10, 0}, 1.0f);
    body.SetUseGravity(false);
    EXPECT_NEAR(glm::length(body.centerOfMass()), 0.0f, 1e-6f);
    body.SetCenterOfMass({0.25f, 0, 0});
    Steps(1);
    EXPECT_NEAR(body.worldCenterOfMass().x, 0.25f, 1e-5f);
    EXPECT_NEAR(body.transform().position().x, 0.0f, 1e-5f);  // the object does not jump
    // A push through the object's origin is now off the centre: it turns the body.
    body.AddForceAtPosition({0, 0, 1}, body.transform().position(), ForceMode::Impulse);
    Steps(1);
    // The origin now lies 0.25 to the left of the centre: (-0.25,0,0) x (0,0,1) = (0,0.25,0),
    // hence a positive turn about y.
    EXPECT_GT(body.angularVelocity().y, 0.5f);
    // Spinning about the new centre carries the object origin around it.
    body.SetVelocity({0, 0, 0});
    // The linear velocity was cleared just above, so the centre stays at x = 0.25. Half a turn
    // carries the origin from 0.25 left of it to 0.25 right of it, which is x = 0.5.
    body.SetAngularVelocity({0, 3.14159f, 0});
    body.angularDrag = 0.0f;
    Steps(50);  // half a turn
    EXPECT_NEAR(body.transform().position().x, 0.5f, 0.02f);
    EXPECT_NEAR(body.worldCenterOfMass().x, 0.25f, 0.02f);
}

TEST_F(Bodies, OffsetCentreOfMassMakesABoxTipOver) {
    Ground();
    // A tall box stands on its base; with the centre of mass moved past the base edge it falls.
    Rigidbody& upright = Box("upright", {-3, 1.0f, 0}, 1.0f, {0.5f, 2.0f, 0.5f});
    Rigidbody& tipping = Box("tipping", {3, 1.0f, 0}, 1.0f, {0.5f, 2.0f, 0.5f});
    // The base reaches 0.25 to each side, so an offset of 0.4 puts the weight outside it.
    tipping.SetCenterOfMass({0.4f, 0.0f, 0.0f});
    Steps(150);
    EXPECT_GT(glm::dot(upright.transform().up(), glm::vec3(0, 1, 0)), 0.99f);
    // The dot product is the cosine of the tilt: below 0.3 means more than about 72 degrees, while
    // 0.99 above allows about 8.
    EXPECT_LT(glm::dot(tipping.transform().up(), glm::vec3(0, 1, 0)), 0.3f);
}

// For a solid box I_x = m (y² + z²) / 12, here 13/12 = 1.083 for 1 kg and ten times that for 10
// kg. A mass of zero is refused: the old mass stays and one warning is logged.
TEST_F(Bodies, InertiaFollowsMass) {
    Rigidbody& body = Box("b", {0, 10, 0}, 1.0f, {1, 2, 3});
    const glm::vec3 unit = body.inertiaTensor();
    EXPECT_NEAR(unit.x, (4.0f + 9.0f) / 12.0f, 1e-4f);
    body.SetMass(10.0f);
    EXPECT_NEAR(body.inertiaTensor().x, unit.x * 10.0f, 1e-3f);
    engine::LogCapture log;
    body.SetMass(0.0f);
    EXPECT_FLOAT_EQ(body.mass(), 10.0f);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "mass"), 1);
}

// In 25 steps, half a second, the 3 m/s along x make 1.5 m, while the push along y, gravity and
// the torque have no effect.
TEST_F(Bodies, FrozenAxesHoldWhileFreeAxesMove) {
    Rigidbody& body = Box("b", {0, 10, 0}, 1.0f);
    body.SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    body.AddForce({3, 5, 0}, ForceMode::VelocityChange);
    body.AddTorque({1, 1, 1}, ForceMode::VelocityChange);
    Steps(25);
    EXPECT_FLOAT_EQ(body.transform().position().y, 10.0f);
    EXPECT_NEAR(body.transform().position().x, 1.5f, 0.01f);
    EXPECT_NEAR(glm::length(body.angularVelocity()), 0.0f, 1e-6f);

    body.SetConstraints(RigidbodyConstraints::None);
    Steps(5);
    // The blocked push of 5 m/s was not stored up. Otherwise the body would first rise after the
    // release and still be above 10 m five steps later.
    EXPECT_LT(body.transform().position().y, 10.0f);
}

TEST_F(Bodies, KinematicBodyIgnoresForcesAndPushesDynamicOnes) {
    Ground();
    Rigidbody& pusher = Box("pusher", {0, 0.5f, 0}, 1.0f);
    pusher.SetIsKinematic(true);
    Rigidbody& crate = Box("crate", {1.2f, 0.5f, 0}, 1.0f);
    pusher.AddForce({100, 0, 0}, ForceMode::VelocityChange);
    Steps(5);
    EXPECT_NEAR(pusher.transform().position().x, 0.0f, 1e-5f);
    for (int i = 1; i <= 50; ++i) {
        pusher.MovePosition({0.04f * float(i), 0.5f, 0});
        Steps(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 2.0f, 1e-4f);
    EXPECT_GT(crate.transform().position().x, 2.9f);
}

TEST_F(Bodies, SleepingBodyStaysUntilWokenOrHit) {
    Rigidbody& body = Box("b", {0, 10, 0}, 1.0f);
    // Put to sleep in mid-air, the body hangs there: gravity alone does not wake it.
    body.Sleep();
    EXPECT_TRUE(body.IsSleeping());
    Steps(20);
    EXPECT_FLOAT_EQ(body.transform().position().y, 10.0f);
    body.WakeUp();
    EXPECT_FALSE(body.IsSleeping());
    Steps(5);
    EXPECT_LT(body.transform().position().y, 10.0f);
    // A force wakes a sleeper too.
    body.Sleep();
    body.AddForce({0, 0, 1}, ForceMode::VelocityChange);
    Steps(1);
    EXPECT_FALSE(body.IsSleeping());
}

TEST_F(Bodies, RestingBodyFallsAsleep) {
    Ground();
    Rigidbody& body = Box("b", {0, 0.5f, 0}, 1.0f);
    Steps(150);
    EXPECT_TRUE(body.IsSleeping());
}

TEST_F(Bodies, TeleportIsSeenByQueriesAtOnceAndTransformEditsAtTheNextStep) {
    Rigidbody& body = Box("b", {0, 10, 0}, 1.0f);
    body.SetUseGravity(false);
    Steps(1);
    body.Teleport({50, 10, 0}, glm::quat(1, 0, 0, 0));
    RaycastHit hit;
    // No step has run since the teleport, so a hit proves that queries see the new place at once.
    ASSERT_TRUE(Physics::Raycast({50, 20, 0}, {0, -1, 0}, hit, 20.0f));
    EXPECT_EQ(hit.rigidbody(), &body);

    body.SetVelocity({1, 0, 0});
    body.transform().SetPosition({-50, 10, 0});
    // The step first takes over the edited position and then moves the body on by 1 m/s · 0.02 s,
    // which gives -49.98.
    Steps(1);
    EXPECT_NEAR(body.transform().position().x, -50.0f + 0.02f, 1e-4f);  // velocity kept
}

// Disabling takes the body out of the count but leaves its collider in the world, without a body
// and still hit by rays. Enabling attaches the same collider again, and the fall resumes.
TEST_F(Bodies, DisabledBodyLeavesTheWorldAndItsCollidersBecomeStatic) {
    Rigidbody& body = Box("b", {0, 10, 0}, 1.0f);
    EXPECT_EQ(world.bodyCount(), 1);
    body.SetEnabled(false);
    EXPECT_EQ(world.bodyCount(), 0);
    Steps(10);
    EXPECT_FLOAT_EQ(body.transform().position().y, 10.0f);
    auto* collider = body.GetComponent<BoxCollider>();
    EXPECT_EQ(collider->attachedRigidbody(), nullptr);
    EXPECT_TRUE(Physics::Raycast({0, 20, 0}, {0, -1, 0}, 20.0f));
    body.SetEnabled(true);
    EXPECT_EQ(collider->attachedRigidbody(), &body);
    Steps(10);
    EXPECT_LT(body.transform().position().y, 10.0f);
}

TEST_F(Bodies, DragSlowsByOnePlusDragTimesStep) {
    Rigidbody& body = Box("b", {0, 10, 0}, 1.0f);
    body.SetUseGravity(false);
    body.drag = 1.0f;
    body.SetVelocity({10, 0, 0});
    Steps(1);
    // 10 / 1.02 = 9.8039, whereas multiplying by 1 - 0.02 would give 9.8. The tolerance is tight
    // enough to tell the two formulas apart.
    EXPECT_NEAR(body.velocity().x, 10.0f / 1.02f, 1e-4f);
}

TEST_F(Bodies, DepenetrationIsCappedByTheBody) {
    Ground();
    // Two boxes sunk half a metre into the ground: the capped one climbs out slowly.
    Rigidbody& free = Box("free", {-3, 0.0f, 0}, 1.0f);
    Rigidbody& capped = Box("capped", {3, 0.0f, 0}, 1.0f);
    // At 0.1 m/s the ten steps, 0.2 s in all, allow about 0.02 m of climb, well below the limit of
    // 0.1.
    capped.maxDepenetrationVelocity = 0.1f;
    Steps(10);
    EXPECT_GT(free.transform().position().y, 0.2f);
    EXPECT_LT(capped.transform().position().y, 0.1f);
}

TEST_F(Bodies, ChildCollidersFormOneCompoundBody) {
    engine::GameObject& root = engine::GameObject::Create("dumbbell");
    root.transform().SetPosition({0, 10, 0});
    for (float x : {-1.0f, 1.0f}) {
        engine::GameObject& end = engine::GameObject::Create("end", &root.transform());
        end.transform().SetLocalPosition({x, 0, 0});
        end.AddComponent<SphereCollider>().SetRadius(0.5f);
    }
    // The body is added after its children on purpose: it has to collect colliders that already
    // exist below it.
    auto& body = root.AddComponent<Rigidbody>();
    body.SetMass(2.0f);
    for (auto* c : root.GetComponentsInChildren<Collider>()) EXPECT_EQ(c->attachedRigidbody(), &body);
    // Two 1 kg spheres at ±1 m: I_y = 2 (2/5 · 1 · 0.25 + 1) = 2.2.
    EXPECT_NEAR(body.inertiaTensor().y, 2.2f, 1e-3f);
    // Both spheres lie on the x axis, so the distance term drops out: 2 · (2/5 · 1 · 0.25) = 0.2.
    EXPECT_NEAR(body.inertiaTensor().x, 0.2f, 1e-3f);
    Steps(10);
    EXPECT_LT(root.transform().position().y, 10.0f);
}

}  // namespace

namespace {

// A child with a Rigidbody of its own is moved by physics and not by its parent's transform. Both
// orders of adding the bodies are tried. When the car's body comes first, the seat's collider is
// already below it and has to go over to the driver's body.
TEST_F(Bodies, BodyBelowAMovingBodyIsNotDraggedByTheHierarchy) {
    for (bool childFirst : {false, true}) {
        engine::GameObject& car = engine::GameObject::Create("car");
        // The first pair stays in the world, so the second one is placed 50 m away from it.
        car.transform().SetPosition({0, 10, childFirst ? 50.0f : 0.0f});
        engine::GameObject& seat = engine::GameObject::Create("seat", &car.transform());
        seat.transform().SetLocalPosition({0, 3, 0});
        seat.AddComponent<SphereCollider>().SetRadius(0.3f);
        Rigidbody* driver = nullptr;
        if (childFirst) {
            driver = &seat.AddComponent<Rigidbody>();
            car.AddComponent<BoxCollider>();
        } else {
            car.AddComponent<BoxCollider>();
        }
        auto& carBody = car.AddComponent<Rigidbody>();
        if (!childFirst) driver = &seat.AddComponent<Rigidbody>();
        carBody.SetUseGravity(false);
        driver->SetUseGravity(false);
        const glm::vec3 start = seat.transform().position();
        carBody.SetVelocity({0, 0, 10});
        Steps(25);
        // The seat has no z offset from the car, so start.z is also the car's starting z: 10 m/s
        // for 0.5 s makes 5 m.
        EXPECT_NEAR(car.transform().position().z - start.z, 5.0f, 0.01f) << childFirst;
        EXPECT_LT(glm::length(seat.transform().position() - start), 1e-3f) << childFirst;
        EXPECT_EQ(seat.GetComponent<Collider>()->attachedRigidbody(), driver);
    }
}

}  // namespace
