/*
 * Drives physics joints through short simulated scenes and compares the bodies' poses with figures
 * worked out by hand. A test makes boxes with the fixture's helpers, adds a joint component to one
 * of them, sets its fields, and then advances time, mostly with Steps at 0.02 s a step. A joint
 * with no connected body ties its box to the world; SetConnectedBody ties it to another body.
 * Where a joint may be destroyed on the way, the test watches it through an engine::Ref, since a
 * plain C++ reference would dangle.
 */
#include "tests/platform/physics/physics_fixture.h"

using namespace physics;
using physics_test::PhysicsTest;

namespace {

using Joints = PhysicsTest;

TEST_F(Joints, FixedJointToTheWorldHoldsABodyUp) {
    Rigidbody& hung = Box("hung", {0, 10, 0}, 5.0f);
    hung.gameObject().AddComponent<FixedJoint>();  // no connected body: the world
    // 100 steps are 2 s, in which an unheld box would fall about 19.6 m, so the 0.02 m tolerance
    // leaves no doubt that the joint carries it.
    Steps(100);
    EXPECT_NEAR(hung.transform().position().y, 10.0f, 0.02f);
}

TEST_F(Joints, FixedJointCarriesTheConnectedBodyAlong) {
    Rigidbody& car = Box("car", {0, 10, 0}, 100.0f);
    car.SetIsKinematic(true);
    // The half-size box has its underside at 10.75 while the car's top is at 10.5, so they do not
    // touch and the joint alone has to move the driver.
    Rigidbody& driver = Box("driver", {0, 11, 0}, 5.0f, glm::vec3(0.5f));
    auto& seat = driver.gameObject().AddComponent<FixedJoint>();
    seat.SetConnectedBody(&car);  // set after creation
    // Counting from 1 to 50 makes the last target 0.1 * 50 = 5 m. Each target is followed by one
    // step, which gives a steady 5 m/s.
    for (int i = 1; i <= 50; ++i) {
        car.MovePosition({0, 10, 0.1f * float(i)});
        Steps(1);
    }
    EXPECT_NEAR(car.transform().position().z, 5.0f, 1e-4f);
    EXPECT_NEAR(driver.transform().position().z - car.transform().position().z, 0.0f, 0.05f);
    EXPECT_NEAR(driver.transform().position().y - car.transform().position().y, 1.0f, 0.05f);
}

TEST_F(Joints, WeakJointBreaksAndIsDestroyedStrongOneHolds) {
    Rigidbody& weakBox = Box("weak", {-3, 10, 0}, 10.0f);
    auto& weak = weakBox.gameObject().AddComponent<FixedJoint>();
    weak.breakForce = 50.0f;  // less than the box's 98 N weight
    // Starts below any real force, so the check for at least 50 N fails if the event is never
    // raised.
    float reported = -1.0f;
    weak.jointBroken.Add([&](float f) { reported = f; });
    // The step below destroys the weak joint, so from then on it is looked at through this Ref,
    // which turns false, and not through the reference weak.
    engine::Ref<Joint> weakRef(&weak);
    Rigidbody& strongBox = Box("strong", {3, 10, 0}, 10.0f);
    auto& strong = strongBox.gameObject().AddComponent<FixedJoint>();
    strong.breakForce = 500.0f;
    engine.StepSeconds(1.0f, 0.02f);
    EXPECT_FALSE(weakRef);
    EXPECT_GE(reported, 50.0f);
    // A second of free fall is about 4.9 m; having dropped more than 2 m shows that the joint let
    // go early on.
    EXPECT_LT(weakBox.transform().position().y, 8.0f);
    EXPECT_NEAR(strongBox.transform().position().y, 10.0f, 0.05f);
    EXPECT_FALSE(strong.broken());
}

TEST_F(Joints, DestroyingAJointAtRunTimeFreesTheBody) {
    Rigidbody& box = Box("box", {0, 10, 0}, 1.0f);
    auto& joint = box.gameObject().AddComponent<FixedJoint>();
    Steps(10);
    EXPECT_NEAR(box.transform().position().y, 10.0f, 0.01f);
    engine.DestroyImmediate(&joint);
    Steps(25);
    // 25 steps are 0.5 s, enough to fall about 1.2 m from 10, which is past the 9 m mark.
    EXPECT_LT(box.transform().position().y, 9.0f);
}

TEST_F(Joints, DestroyingTheConnectedBodyLeavesTheJointSafe) {
    Rigidbody& anchor = Box("anchor", {0, 10, 0}, 1.0f);
    anchor.SetIsKinematic(true);
    // The box's top is at 8.5 and the anchor's underside at 9.5, so no contact between them can
    // affect the result.
    Rigidbody& box = Box("box", {0, 8, 0}, 1.0f);
    box.gameObject().AddComponent<FixedJoint>().SetConnectedBody(&anchor);
    Steps(10);
    EXPECT_NEAR(box.transform().position().y, 8.0f, 0.02f);
    // Destroys the whole object, body and collider included, so the reference anchor must not be
    // used after this line.
    engine.DestroyImmediate(&anchor.gameObject());
    Steps(10);  // the joint now holds to nothing and must not touch freed memory
    EXPECT_NE(box.gameObject().GetComponent<FixedJoint>(), nullptr);
}

TEST_F(Joints, HingeTurnsAboutItsAxisOnlyAndRespectsLimits) {
    Rigidbody& door = Box("door", {0, 10, 0}, 1.0f, {0.1f, 2.0f, 1.0f});
    door.SetUseGravity(false);
    auto& hinge = door.gameObject().AddComponent<HingeJoint>();
    hinge.axis = {0, 1, 0};
    hinge.useLimits = true;
    hinge.limits = {-30.0f, 30.0f};
    // The spin has an x part as well as a y part. The hinge must cancel the x part and keep the y
    // part, which is what the two checks at the end tell apart.
    door.SetAngularVelocity({2, 2, 0});
    float widest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        // Keeps the largest angle seen, because the door can swing back from a limit and its final
        // angle would then say nothing about where it was stopped.
        widest = std::max(widest, std::abs(hinge.angle()));
    }
    EXPECT_NEAR(widest, 30.0f, 3.0f);
    EXPECT_GT(glm::dot(door.transform().up(), glm::vec3(0, 1, 0)), 0.999f);  // no tilt about x
}

TEST_F(Joints, SpringJointPullsTowardItsAnchorAndSettles) {
    Rigidbody& weight = Box("weight", {0, 10, 0}, 1.0f, glm::vec3(0.2f));
    auto& spring = weight.gameObject().AddComponent<SpringJoint>();
    spring.spring = 100.0f;
    spring.damper = 5.0f;
    // With m = 1, k = 100 and a damper of 5 the swing dies away roughly as e^(-2.5 t), so after 6
    // s only the static stretch of 0.098 m is left.
    Steps(300);
    // Hangs below the anchor by m g / k.
    EXPECT_NEAR(weight.transform().position().y, 10.0f - 9.81f / 100.0f, 0.02f);
}

TEST_F(Joints, CharacterJointKeepsTheAnchorsTogetherWithinSwingLimits) {
    Rigidbody& torso = Box("torso", {0, 10, 0}, 10.0f);
    torso.SetIsKinematic(true);
    Rigidbody& arm = Box("arm", {1.0f, 10, 0}, 1.0f, {1.0f, 0.2f, 0.2f});
    auto& shoulder = arm.gameObject().AddComponent<CharacterJoint>();
    // The arm is 1 m long and centred at x = 1, so this local point lies at x = 0.5 in the world,
    // on the torso's right face.
    shoulder.SetAnchor({-0.5f, 0, 0});
    shoulder.SetConnectedBody(&torso);
    shoulder.axis = {1, 0, 0};
    // Both swing limits have the same value, so the expected droop is 20 degrees whichever of the
    // two swing directions gravity works in.
    shoulder.swing1Limit = 20.0f;
    shoulder.swing2Limit = 20.0f;
    Steps(100);  // gravity swings the arm down until the limit stops it
    // Takes the anchor through the arm's present pose; if the joint held, it is still at its
    // starting place (0.5, 10, 0).
    const glm::vec3 shoulderPoint = arm.transform().TransformPoint({-0.5f, 0, 0});
    EXPECT_NEAR(glm::length(shoulderPoint - glm::vec3(0.5f, 10, 0)), 0.0f, 0.02f);
    // The arm starts unrotated with its right along world x, so the angle between the two is the
    // droop. The clamp matters because rounding can push the dot product of unit vectors just past
    // 1, where acos gives NaN.
    const float droop =
        glm::degrees(std::acos(glm::clamp(glm::dot(arm.transform().right(), glm::vec3(1, 0, 0)), -1.0f, 1.0f)));
    EXPECT_NEAR(droop, 20.0f, 3.0f);
}

}  // namespace

namespace {

TEST_F(Joints, SpringJointIsSlackInsideItsRangeAndBreaksWhenOverloaded) {
    Rigidbody& anchor = Box("anchor", {0, 10, 0}, 1.0f);
    anchor.SetIsKinematic(true);
    Rigidbody& weight = Box("weight", {0, 9, 0}, 1.0f, glm::vec3(0.2f));
    // Without gravity the starting velocity alone moves the weight, so any pull from the spring
    // inside its range would show in the drift: 0.1 m/s for 1 s takes it from 9 to 8.9.
    weight.SetUseGravity(false);
    auto& spring = weight.gameObject().AddComponent<SpringJoint>();
    spring.SetConnectedBody(&anchor);
    spring.spring = 50.0f;
    spring.damper = 2.0f;
    spring.minDistance = 0.0f;
    spring.maxDistance = 0.5f;
    spring.SetAnchor({0, 0, 0});
    spring.SetConnectedAnchor({0, -1, 0});  // at the weight: slack
    weight.SetVelocity({0, -0.1f, 0});
    Steps(50);  // drifts freely 0.1 m, inside the range
    EXPECT_NEAR(weight.transform().position().y, 8.9f, 0.01f);
    // Far outside the range the pull is more than the break force.
    spring.breakForce = 20.0f;
    weight.Teleport({0, 8.0f, 0}, glm::quat(1, 0, 0, 0));  // stretch 0.5 m: 25 N
    engine::Ref<Joint> ref(&spring);
    // A single step is enough: the stretch is there from the start, and the joint must break and
    // be gone by the end of it.
    engine.Step(0.02f);
    EXPECT_FALSE(ref);
}

TEST_F(Joints, HingeSpringReturnsToItsTarget) {
    Rigidbody& flap = Box("flap", {0, 10, 0}, 1.0f, {0.1f, 1.0f, 1.0f});
    flap.SetUseGravity(false);
    auto& hinge = flap.gameObject().AddComponent<HingeJoint>();
    hinge.axis = {0, 1, 0};
    hinge.useSpring = true;
    hinge.spring = {0.05f, 0.01f, 0.0f};
    flap.SetAngularVelocity({0, 3, 0});
    float widest = 0.0f;
    for (int i = 0; i < 400; ++i) {
        Steps(1);
        // This is after the fourth step, 0.08 s in. At 3 rad/s the flap can have turned at most
        // about 13.8 degrees, so 5 leaves room for the spring's braking.
        if (i == 3) {
            EXPECT_GT(hinge.angle(), 5.0f);  // turning about +axis counts positive
        }
        widest = std::max(widest, std::abs(hinge.angle()));
    }
    // Proves that the flap really swung out; a hinge that never moved would also pass the final
    // check for an angle near 0.
    EXPECT_GT(widest, 10.0f);
    EXPECT_NEAR(hinge.angle(), 0.0f, 2.0f);
}

TEST_F(Joints, CharacterJointProjectionPullsAStretchedLimbBack) {
    Rigidbody& torso = Box("torso", {0, 10, 0}, 10.0f);
    torso.SetIsKinematic(true);
    Rigidbody& arm = Box("arm", {1.0f, 10, 0}, 1.0f, {1.0f, 0.2f, 0.2f});
    arm.SetUseGravity(false);
    auto& shoulder = arm.gameObject().AddComponent<CharacterJoint>();
    shoulder.SetAnchor({-0.5f, 0, 0});
    shoulder.SetConnectedBody(&torso);
    shoulder.enableProjection = true;
    shoulder.projectionDistance = 0.05f;
    // Runs the joint once with the limb in its proper place, so that the teleport tears a joint
    // already at work.
    Steps(1);
    arm.Teleport({3.0f, 10, 0}, glm::quat(1, 0, 0, 0));  // torn 2 m away
    Steps(1);
    // The limit is the projection distance of 0.05 plus 0.01 of slack, reached in one step from a
    // gap of 2 m.
    EXPECT_LT(glm::length(arm.transform().TransformPoint({-0.5f, 0, 0}) - glm::vec3(0.5f, 10, 0)), 0.06f);
}

}  // namespace
