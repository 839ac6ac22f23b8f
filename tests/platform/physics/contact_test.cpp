/*
 * Tests what happens when colliders meet: enter, stay and exit callbacks, triggers, ignored
 * layers, sleep, surface materials and fast bodies. ContactLog sits on an object and writes down
 * the callbacks it gets; a test then runs steps and compares the counts with what the motion
 * should have caused. Most tests drive the world directly with Steps(). A few go through the
 * engine's frame loop instead, to check how fixed steps, time scale and manual simulation work
 * together.
 */
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "tests/platform/physics/physics_fixture.h"

using namespace physics;
using physics_test::PhysicsTest;

namespace {

// Writes down every contact callback its object receives.
class ContactLog : public engine::Component {
public:
    // In order of arrival; the names of trigger events start with "t" to keep them apart from
    // collisions.
    std::vector<std::string> events;
    float lastImpulse = 0.0f;
    glm::vec3 lastNormal{0.0f};
    glm::vec3 lastRelativeVelocity{0.0f};
    // Set by collisions and triggers alike, exits included, so it holds the partner of the latest
    // event of either kind.
    Collider* lastOther = nullptr;
    engine::GameObject* lastObject = nullptr;

    void OnCollisionEnter(const Collision& c) override { Note("enter", c); }
    void OnCollisionStay(const Collision& c) override { Note("stay", c); }
    void OnCollisionExit(const Collision& c) override { Note("exit", c); }
    void OnTriggerEnter(Collider& c) override { NoteTrigger("tenter", c); }
    void OnTriggerStay(Collider& c) override { NoteTrigger("tstay", c); }
    void OnTriggerExit(Collider& c) override { NoteTrigger("texit", c); }

    // Compares whole names, so "enter" does not count "tenter".
    int Count(const std::string& what) const { return int(std::count(events.begin(), events.end(), what)); }

private:
    void Note(const char* what, const Collision& c) {
        events.emplace_back(what);
        lastOther = c.collider;
        lastObject = c.gameObject();
        // These values are kept from the enter event alone. The stays that follow would overwrite
        // the impact with the small values of a body at rest.
        if (std::string(what) == "enter") {
            lastImpulse = glm::length(c.impulse);
            lastRelativeVelocity = c.relativeVelocity;
            // Without contact points the normal keeps its earlier value, zero at first.
            if (!c.contacts.empty()) lastNormal = c.contacts.front().normal;
        }
    }
    void NoteTrigger(const char* what, Collider& c) {
        events.emplace_back(what);
        lastOther = &c;
    }
};

// Destroys its own object on the first contact.
class SelfDestruct : public engine::Component {
public:
    // The component is destroyed together with its object, so nothing may touch its members after
    // this call.
    void OnCollisionEnter(const Collision&) override { engine::Engine::Current()->DestroyImmediate(&gameObject()); }
};

using Contacts = PhysicsTest;

TEST_F(Contacts, LandingGivesEnterThenStayEachStepThenExitWhenLifted) {
    engine::GameObject& ground = Ground();
    auto& groundLog = ground.AddComponent<ContactLog>();
    Rigidbody& box = Box("box", {0, 2, 0}, 10.0f);
    auto& boxLog = box.gameObject().AddComponent<ContactLog>();
    // The fall takes about 0.55 s of these 1.2 s, which leaves some thirty steps of resting
    // contact for the stay count.
    Steps(60);
    ASSERT_EQ(boxLog.Count("enter"), 1);
    EXPECT_EQ(groundLog.Count("enter"), 1);
    EXPECT_GT(boxLog.Count("stay"), 10);
    EXPECT_EQ(boxLog.lastOther, ground.GetComponent<Collider>());
    EXPECT_EQ(boxLog.lastObject, &ground);
    // Fell 1.5 m: about 5.4 m/s into the ground, 10 kg, so roughly 54 N·s to stop it.
    EXPECT_NEAR(boxLog.lastImpulse, 54.0f, 12.0f);
    EXPECT_GT(boxLog.lastNormal.y, 0.99f);           // from the ground toward the box
    // The velocity is the other object's minus one's own: 0 - (-5.4) = +5.4 m/s as seen from the
    // box.
    EXPECT_GT(boxLog.lastRelativeVelocity.y, 4.5f);  // the ground rises toward the box
    const int stays = boxLog.Count("stay");
    Steps(1);
    EXPECT_EQ(boxLog.Count("stay"), stays + 1);

    // Gravity goes off before the lift, so the box hovers and cannot land again and add an enter.
    box.SetUseGravity(false);
    box.Teleport({0, 5, 0}, glm::quat(1, 0, 0, 0));
    Steps(1);
    EXPECT_EQ(boxLog.Count("exit"), 1);
    EXPECT_EQ(groundLog.Count("exit"), 1);
}

// Sleep does not end a contact: the stays go on, one per step, and no exit is sent.
TEST_F(Contacts, ABodyAsleepOnTheGroundStillTouchesItAndMovedGroundIsMetWhereItIs) {
    engine::GameObject& ground = Ground();
    Rigidbody& box = Box("box", {0, 0.5f, 0}, 1.0f);
    auto& boxLog = box.gameObject().AddComponent<ContactLog>();
    Steps(150);
    ASSERT_TRUE(box.IsSleeping());
    const int stays = boxLog.Count("stay");
    Steps(5);
    EXPECT_EQ(boxLog.Count("stay"), stays + 5);
    EXPECT_EQ(boxLog.Count("exit"), 0);

    // The ground moved away under the sleeper: the box, woken, falls to where the ground is now
    // and lands on it there.
    ground.transform().SetPosition({0, -5.5f, 0});
    box.WakeUp();
    // The drop is 5 m and takes about 1 s, so 90 steps, 1.8 s, leave time to land and settle.
    Steps(90);
    EXPECT_EQ(boxLog.Count("enter"), 2);
    // The height shows which ground was met: 1 m above the ground's new position of -5.5, just as
    // the box stood at 0.5 before the move.
    EXPECT_NEAR(box.transform().position().y, -4.5f, 0.1f);
}

// Both sides get trigger events although only the ball has a body. The volume must record no
// collision event, and the ball's height of less than 2 shows that nothing held it up.
TEST_F(Contacts, TriggerReportsOverlapWithoutStoppingTheBody) {
    engine::GameObject& volume = engine::GameObject::Create("volume");
    volume.transform().SetPosition({0, 5, 0});
    auto& box = volume.AddComponent<BoxCollider>();
    box.SetSize({4, 1, 4});
    box.SetIsTrigger(true);
    auto& volumeLog = volume.AddComponent<ContactLog>();
    Rigidbody& ball = Box("ball", {0, 7, 0}, 1.0f, glm::vec3(0.5f));
    auto& ballLog = ball.gameObject().AddComponent<ContactLog>();
    Steps(60);  // falls straight through
    EXPECT_LT(ball.transform().position().y, 2.0f);
    EXPECT_EQ(volumeLog.Count("tenter"), 1);
    EXPECT_EQ(volumeLog.Count("texit"), 1);
    EXPECT_GE(volumeLog.Count("tstay"), 1);
    EXPECT_EQ(ballLog.Count("tenter"), 1);
    EXPECT_EQ(volumeLog.lastOther, ball.GetComponent<Collider>());
    EXPECT_EQ(volumeLog.Count("enter"), 0);
}

// The sensor is a child of the car and becomes part of its body. It overlaps the car's own box all
// the time, yet its single enter comes from the pickup. In 60 steps at 20 m/s the car covers 24 m,
// enough to pass the pickup at 20 m and leave it again.
TEST_F(Contacts, TriggerOnAMovingBodyFollowsItAndIgnoresItsOwnBody) {
    Rigidbody& car = Box("car", {0, 10, 0}, 100.0f);
    car.SetUseGravity(false);
    engine::GameObject& detector = engine::GameObject::Create("detector", &car.transform());
    auto& sensor = detector.AddComponent<SphereCollider>();
    sensor.SetRadius(1.0f);
    sensor.SetIsTrigger(true);
    auto& log = detector.AddComponent<ContactLog>();
    engine::GameObject& pickup = engine::GameObject::Create("pickup");
    pickup.transform().SetPosition({0, 10, 20});
    pickup.AddComponent<BoxCollider>().SetIsTrigger(true);
    auto& pickupLog = pickup.AddComponent<ContactLog>();
    EXPECT_EQ(sensor.attachedRigidbody(), &car);
    car.SetVelocity({0, 0, 20});
    Steps(60);
    EXPECT_EQ(log.Count("tenter"), 1);
    EXPECT_EQ(log.Count("texit"), 1);
    // The pickup meets both of the car's colliders: its body box and its sensor.
    EXPECT_EQ(pickupLog.Count("tenter"), 2);
    EXPECT_EQ(pickupLog.Count("texit"), 2);
    // Meeting triggers costs the car no speed.
    EXPECT_NEAR(car.velocity().z, 20.0f, 1e-3f);
}

TEST_F(Contacts, IgnoredLayersPassThroughAndARuntimeLayerChangeIsPickedUp) {
    Physics::IgnoreLayerCollision(8, 9);
    engine::GameObject& ground = Ground();
    ground.layer = 8;
    Rigidbody& ghost = Box("ghost", {-3, 1, 0}, 1.0f);
    ghost.gameObject().layer = 9;
    Rigidbody& solid = Box("solid", {3, 1, 0}, 1.0f);
    Steps(50);
    EXPECT_LT(ghost.transform().position().y, -1.0f);
    EXPECT_NEAR(solid.transform().position().y, 0.5f, 0.02f);
    // The pair was set as (8, 9) and is asked for as (9, 8): the order of the layers does not
    // matter.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));

    // The box is already resting on the ground here, so the new layer has to end a contact that
    // exists, not just prevent later ones.
    solid.gameObject().layer = 9;  // now it falls through as well
    Steps(30);
    EXPECT_LT(solid.transform().position().y, 0.0f);
}

// The reference a is dead once its first contact has run, so the test looks at the Ref, which
// turns false with the object. The second box must still get its enter, and it is the one body
// left.
TEST_F(Contacts, ObjectDestroyedInsideItsCallbackIsSafe) {
    Ground();
    Rigidbody& a = Box("a", {0, 1, 0}, 1.0f);
    a.gameObject().AddComponent<SelfDestruct>();
    engine::Ref<engine::GameObject> ref(a.gameObject());
    Rigidbody& b = Box("b", {3, 1, 0}, 1.0f);
    auto& bLog = b.gameObject().AddComponent<ContactLog>();
    Steps(60);
    EXPECT_FALSE(ref);
    EXPECT_EQ(bLog.Count("enter"), 1);
    EXPECT_EQ(world.bodyCount(), 1);
}

TEST_F(Contacts, CallbacksRunInsideTheEnginesFixedStep) {
    Ground();
    Rigidbody& box = Box("box", {0, 1, 0}, 1.0f);
    auto& log = box.gameObject().AddComponent<ContactLog>();
    engine.StepSeconds(1.0f, 1.0f / 60.0f);
    EXPECT_EQ(log.Count("enter"), 1);
    // 60 frames of 1/60 s make one second, which holds 50 fixed steps of 0.02 s: physics follows
    // the fixed step, not the frame rate.
    EXPECT_EQ(world.stepCount(), 50);
}

// With a time scale of zero, frames pass without a single physics step. A fixed step of zero is
// raised to a minimum, and the steps within one frame are capped, so a single frame cannot loop
// without end.
TEST_F(Contacts, ZeroTimeScaleAndTinyFixedStepNeverHang) {
    Rigidbody& box = Box("box", {0, 10, 0}, 1.0f);
    engine.time().timeScale = 0.0f;
    engine.StepSeconds(1.0f, 1.0f / 60.0f);
    EXPECT_EQ(world.stepCount(), 0);
    EXPECT_FLOAT_EQ(box.transform().position().y, 10.0f);

    engine.time().timeScale = 1.0f;
    engine::Time::SetFixedDeltaTime(0.0f);  // floored to the minimum step
    engine.Step(1.0f / 60.0f);
    EXPECT_GT(world.stepCount(), 0);
    EXPECT_LE(world.stepCount(), engine::Time::kMaxFixedStepsPerFrame);

    engine::LogCapture log;
    // Zero and negative steps are both refused, each with its own warning.
    world.Simulate(0.0f);
    world.Simulate(-1.0f);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "refused"), 2);
}

// With automatic simulation off, half a second of frames leaves the box where it was. The manual
// call then advances by exactly the time given: 9.81 · 0.1 = 0.981 m/s.
TEST_F(Contacts, ManualSimulationWhenAutomaticIsOff) {
    Rigidbody& box = Box("box", {0, 10, 0}, 1.0f);
    Physics::SetAutoSimulation(false);
    engine.StepSeconds(0.5f, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(box.transform().position().y, 10.0f);
    Physics::Simulate(0.1f);
    EXPECT_NEAR(box.velocity().y, -0.981f, 1e-3f);
}

}  // namespace

namespace {

using Surfaces = PhysicsTest;

TEST_F(Surfaces, BouncinessAndFrictionOfTheColliders) {
    Ground();
    Rigidbody& dull = Box("dull", {-3, 3, 0}, 1.0f, glm::vec3(0.5f));
    Rigidbody& lively = Box("lively", {3, 3, 0}, 1.0f, glm::vec3(0.5f));
    lively.GetComponent<Collider>()->SetBounciness(1.0f);
    float dullPeak = 0.0f, livelyPeak = 0.0f;
    // The drop of 2.75 m takes about 0.75 s and these steps 0.8 s, so the peaks measured below are
    // those after the bounce and not the starting height.
    Steps(40);  // both have landed once
    for (int i = 0; i < 40; ++i) {
        Steps(1);
        dullPeak = std::max(dullPeak, dull.transform().position().y);
        livelyPeak = std::max(livelyPeak, lively.transform().position().y);
    }
    // The box is 0.5 high and rests at 0.25, so a peak below 0.3 means that it hardly bounced.
    EXPECT_LT(dullPeak, 0.3f);
    EXPECT_GT(livelyPeak, 1.0f);

    // Sliding at 5 m/s: no friction keeps going, friction 1 on ground 0.6 stops in v²/(2 µ g).
    Rigidbody& slick = Box("slick", {-3, 0.25f, 10}, 1.0f, glm::vec3(0.5f));
    slick.GetComponent<Collider>()->SetFriction(0.0f);
    Rigidbody& grippy = Box("grippy", {3, 0.25f, 10}, 1.0f, glm::vec3(0.5f));
    grippy.GetComponent<Collider>()->SetFriction(1.0f);
    // Lets both boxes settle on the ground before they are pushed.
    Steps(10);
    slick.SetVelocity({0, 0, 5});
    grippy.SetVelocity({0, 0, 5});
    Steps(100);
    EXPECT_NEAR(slick.velocity().z, 5.0f, 0.05f);
    // 25 / 11.77 = 2.12 m. Braking at 0.6 · 9.81 = 5.89 m/s² takes about 0.85 s, so the box has
    // long stopped within the 100 steps.
    EXPECT_NEAR(grippy.transform().position().z - 10.0f, 25.0f / (2.0f * 0.6f * 9.81f), 0.3f);
}

// At 4 m per step the discrete body is at z = 20 and then at 24, so the thin wall at 22 overlaps
// it in neither position and it flies on to about 40. The continuous one is tested along its path
// and stays in front of the wall.
TEST_F(Surfaces, ContinuousDetectionStopsAFastBodyThatDiscreteLetsThrough) {
    for (float x : {-5.0f, 5.0f}) {
        engine::GameObject& wall = engine::GameObject::Create("wall");
        wall.transform().SetPosition({x, 10, 22});  // between two of the discrete body's steps
        wall.AddComponent<BoxCollider>().SetSize({2, 2, 0.1f});
    }
    Rigidbody& discrete = Box("discrete", {-5, 10, 0}, 1.0f, glm::vec3(0.2f));
    Rigidbody& continuous = Box("continuous", {5, 10, 0}, 1.0f, glm::vec3(0.2f));
    continuous.SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    for (Rigidbody* b : {&discrete, &continuous}) {
        b->SetUseGravity(false);
        b->SetVelocity({0, 0, 200});  // 4 m per step
    }
    Steps(10);
    EXPECT_GT(discrete.transform().position().z, 30.0f);
    EXPECT_LT(continuous.transform().position().z, 22.0f);
}

// The box is made before gravity changes, so the new value has to reach bodies that are already in
// the world. After 1 s its speed equals the acceleration.
TEST_F(Surfaces, WorldGravityCanBeChanged) {
    Rigidbody& box = Box("box", {0, 10, 0}, 1.0f);
    Physics::SetGravity({0, -1.62f, 0});
    Steps(50);
    EXPECT_NEAR(box.velocity().y, -1.62f, 1e-3f);
    EXPECT_NEAR(Physics::gravity().y, -1.62f, 1e-6f);
}

}  // namespace
