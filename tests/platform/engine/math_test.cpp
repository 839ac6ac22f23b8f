/*
 * Pins down the scalar, vector and quaternion helpers with hand-worked values, edge cases such as
 * zero vectors, equal ends and NaN, and properties checked over many frames or random turns.
 * Vectors are compared component by component, rotations by the angle between them, so the sign of
 * a quaternion does not matter. The damping functions keep no state of their own here: the caller
 * holds the velocity and passes it back each frame with the latest value. Many rotation tests
 * build their expected turn with Quat::Euler, so they lean on the test that fixes its axis order.
 */
#include "platform/engine/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "platform/engine/random.h"

using engine::Mathf;
using engine::Quat;
using engine::Quaternion;
using engine::Vec;
using engine::Vector2;
using engine::Vector3;

namespace {

// The tolerance is absolute and applies to each axis alone, not to the distance between the
// points. Above 128 neighbouring floats are already further apart than the default 1e-5, so large
// coordinates need a wider one.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// The same turn (q and -q are one rotation).
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected, float degrees = 1e-2f) {
    // A NaN angle fails here too, because NaN is not less than anything.
    EXPECT_LT(Quat::Angle(actual, expected), degrees);
}

// Angles in [0, 360) compared across the wrap.
float AngleGap(float a, float b) { return std::fabs(Mathf::DeltaAngle(a, b)); }

}  // namespace

TEST(Mathf, ScalarHelpers) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    // The weight 3 is clamped to 1 and gives the far end, while the unclamped form runs on to 2 +
    // 2 * 3 = 8.
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 3.0f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, 3.0f), 8.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.5f), 0.75f);
    // Ends may be given in falling order: (3.5 - 4) / (2 - 4) = 0.25.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(4.0f, 2.0f, 3.5f), 0.25f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    // Equal ends would divide by zero; the answer is 0 whatever the value.
    EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 3.0f), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 7.0f), 0.0f);

    EXPECT_FLOAT_EQ(Mathf::Repeat(7.5f, 3.0f), 1.5f);
    // Negative input wraps up into the range, -0.5 + 3 = 2.5, where std::fmod would keep the sign
    // and give -0.5.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-0.5f, 3.0f), 2.5f);
    EXPECT_EQ(Mathf::Repeat(5.0f, 0.0f), 0.0f);
    // The value folds back at the length: 4 is 1 past 3, so 3 - 1 = 2. A full round trip is 6, so
    // 7 comes out as 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(4.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(7.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(1.0f, 5.0f, 1.5f), 2.5f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(1.0f, 5.0f, 10.0f), 5.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(5.0f, 1.0f, 1.5f), 3.5f);

    // Zero counts as positive, so a direction taken from Sign is never 0.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.001f), -1.0f);
    // In float, 1 + 1e-7 rounds to the very next value above 1, so this is the smallest difference
    // there can be on that side.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Mathf::kDeg2Rad * 180.0f, Mathf::kPi);
    EXPECT_FLOAT_EQ(Mathf::kRad2Deg * Mathf::kPi, 180.0f);
}

TEST(Mathf, Rounding) {
    struct Case {
        float value;
        int round, floor, ceil;
    };
    // Halves round to the even neighbour, not away from zero: 2.5 gives 2, 3.5 gives 4 and -2.5
    // gives -2.
    for (const Case& c : {Case{2.5f, 2, 2, 3}, Case{3.5f, 4, 3, 4}, Case{-2.5f, -2, -3, -2}, Case{-0.4f, 0, -1, 0},
                          Case{1.2f, 1, 1, 2}, Case{7.0f, 7, 7, 7}}) {
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.round) << c.value;
        EXPECT_EQ(Mathf::FloorToInt(c.value), c.floor) << c.value;
        EXPECT_EQ(Mathf::CeilToInt(c.value), c.ceil) << c.value;
    }
    // Out of range saturates rather than being undefined.
    EXPECT_EQ(Mathf::RoundToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(Mathf::FloorToInt(-1e20f), std::numeric_limits<int>::min());
    // NaN lies beyond neither end of the int range, so it has no limit to saturate to and answers
    // 0.
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
}

TEST(Mathf, Angles) {
    struct Case {
        float from, to, delta;
    };
    // The delta is the shortest signed turn: 10 to 350 is 340, which wraps to -20. An exact half
    // turn comes out as +180, also when it is written as 540.
    for (const Case& c : {Case{10, 350, -20}, Case{350, 10, 20}, Case{0, 180, 180}, Case{0, 540, 180},
                          Case{-90, 90, 180}, Case{720, 30, 30}}) {
        EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.from, c.to), c.delta) << c.from << " -> " << c.to;
    }
    // The result is not wrapped back below 360: half of the 20 degree gap added to 350 gives 360,
    // not 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    // A step longer than the gap returns the target as it was passed in, 10 and not 370.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 30.0f), 10.0f);
}

// The spring must settle on the target and never pass it, whatever the frame length.
struct DampCase {
    float start, target, smoothTime, dt;
};
class SmoothDamp : public testing::TestWithParam<DampCase> {};

TEST_P(SmoothDamp, ConvergesWithoutOvershoot) {
    const auto [start, target, smoothTime, dt] = GetParam();
    float value = start;
    float velocity = 0.0f;
    // Multiplying by the direction lets one pair of assertions serve rising and falling runs. From
    // 10 to -5 it is -1, so a value of -4 gives (-4 + 5) * -1 = -1, still short of the target.
    const float direction = Mathf::Sign(target - start);
    float previous = value;
    // The run covers ten simulated seconds whatever the frame length, so a dt of 0.5 gives just 20
    // frames. A new case must be able to settle within that time.
    for (int frame = 0; frame < int(10.0f / dt); ++frame) {
        value = Mathf::SmoothDamp(value, target, velocity, smoothTime, Mathf::kInfinity, dt);
        ASSERT_LE((value - target) * direction, 0.0f) << "passed the target at frame " << frame;
        ASSERT_GE((value - previous) * direction, 0.0f) << "moved backwards at frame " << frame;
        previous = value;
    }
    EXPECT_NEAR(value, target, 1e-3f);
    // The velocity must die away too, since any left over would be fed into the next call and push
    // the value off the target.
    EXPECT_NEAR(velocity, 0.0f, 1e-2f);
}

// The case from 10 to -5 is the one that falls, and so the one that runs the checks with a
// direction of -1.
INSTANTIATE_TEST_SUITE_P(Mathf, SmoothDamp,
                         testing::Values(DampCase{0, 10, 0.3f, 0.02f}, DampCase{10, -5, 1.0f, 1.0f / 60},
                                         DampCase{0, 1, 0.05f, 0.5f},    // frame far longer than the spring
                                         DampCase{5, 6, 0.0f, 0.02f}));  // zero smooth time is floored

TEST(Mathf, SmoothDampLimitsSpeedAndIgnoresZeroStep) {
    float velocity = 0.0f;
    float value = 0.0f;
    for (int i = 0; i < 20; ++i) {
        // With a top speed of 2 and a step of 0.1, a frame may move 0.2 at most. Twenty frames
        // cover about 4 units, so the target at 100 never slows the motion and the limit stays in
        // force.
        const float next = Mathf::SmoothDamp(value, 100.0f, velocity, 0.1f, 2.0f, 0.1f);
        EXPECT_LE(next - value, 2.0f * 0.1f + 1e-4f);
        value = next;
    }
    // The velocity starts at 1 so that a call which reset it, or worked out a new one by dividing
    // by the zero step, would show.
    velocity = 1.0f;
    EXPECT_EQ(Mathf::SmoothDamp(3.0f, 3.0f, velocity, 0.3f, Mathf::kInfinity, 0.0f), 3.0f);
    EXPECT_EQ(velocity, 1.0f);
}

TEST(Vec, LengthsAndDirections) {
    EXPECT_FLOAT_EQ(Vec::Magnitude(Vector3(3, 4, 0)), 5.0f);
    EXPECT_FLOAT_EQ(Vec::SqrMagnitude(Vector2(3, 4)), 25.0f);
    EXPECT_FLOAT_EQ(Vec::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
    ExpectNear(Vec::Normalized(Vector3(0, 0, 2)), Vector3(0, 0, 1));
    // A zero vector stays zero, never NaN.
    EXPECT_EQ(Vec::Normalized(Vector3(0.0f)), Vector3(0.0f));
    EXPECT_EQ(Vec::Normalized(Vector2(0.0f)), Vector2(0.0f));
    // The length is 10, so clamping to 5 halves each component. The next vector is about 1.41 long
    // and passes through unchanged.
    ExpectNear(Vec::ClampMagnitude(Vector3(0, 6, 8), 5.0f), Vector3(0, 3, 4));
    ExpectNear(Vec::ClampMagnitude(Vector3(0, 1, 1), 5.0f), Vector3(0, 1, 1));
    ExpectNear(Vec::MoveTowards(Vector3(0.0f), Vector3(0, 0, 10), 4.0f), Vector3(0, 0, 4));
    ExpectNear(Vec::MoveTowards(Vector3(0.0f), Vector3(0, 0, 10), 40.0f), Vector3(0, 0, 10));
    ExpectNear(Vec::Lerp(Vector3(0.0f), Vector3(2, 4, 6), 2.0f), Vector3(2, 4, 6));

    // The axis need not be unit length: the dot product 8 over the squared length 4 gives 2, and 2
    // * (0, 2, 0) is (0, 4, 0). ProjectOnPlane gives what remains, (3, 0, 5).
    ExpectNear(Vec::Project(Vector3(3, 4, 5), Vector3(0, 2, 0)), Vector3(0, 4, 0));
    ExpectNear(Vec::ProjectOnPlane(Vector3(3, 4, 5), Vector3(0, 2, 0)), Vector3(3, 0, 5));
    ExpectNear(Vec::Project(Vector3(3, 4, 5), Vector3(0.0f)), Vector3(0.0f));
}

TEST(Vec, AnglesAndSlerp) {
    EXPECT_NEAR(Vec::Angle(Vec::Forward(), Vec::Right()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vec::Angle(Vec::Forward(), Vec::Back()), 180.0f, 1e-4f);
    // Guards small angles. The cosine of 1e-4 radians is about 1 - 5e-9, which rounds to 1 in
    // float, so an arc cosine of the dot product would answer 0 instead of about 0.0057 degrees.
    EXPECT_NEAR(Vec::Angle(Vector3(1, 0, 0), Vector3(1, 1e-4f, 0)), 1e-4f * Mathf::kRad2Deg, 1e-6f);
    EXPECT_EQ(Vec::Angle(Vector3(0.0f), Vec::Up()), 0.0f);
    // The sign follows the rotation AngleAxis would make about the same axis.
    const Vector3 turned = Quat::AngleAxis(40.0f, Vec::Up()) * Vec::Forward();
    EXPECT_NEAR(Vec::SignedAngle(Vec::Forward(), turned, Vec::Up()), 40.0f, 1e-4f);
    EXPECT_NEAR(Vec::SignedAngle(turned, Vec::Forward(), Vec::Up()), -40.0f, 1e-4f);
    EXPECT_NEAR(Vec::SignedAngle(Vector2(1, 0), Vector2(0, 1)), 90.0f, 1e-4f);

    const float h = std::sqrt(0.5f);
    // Direction and length are blended separately: halfway in angle is (h, 0, h), and halfway from
    // length 1 to 3 is 2.
    ExpectNear(Vec::Slerp(Vector3(1, 0, 0), Vector3(0, 0, 3), 0.5f), Vector3(h, 0, h) * 2.0f);
    // Between opposite vectors the path may go round any side, so only the length and the right
    // angle to the start are checked, not a particular direction.
    const Vector3 across = Vec::Slerp(Vector3(1, 0, 0), Vector3(-1, 0, 0), 0.5f);
    EXPECT_NEAR(Vec::Magnitude(across), 1.0f, 1e-5f);
    EXPECT_NEAR(across.x, 0.0f, 1e-5f);
}

TEST(Vec, SmoothDampReachesTargetWithoutPassingIt) {
    const Vector3 target(10, 0, -4);
    Vector3 position(0.0f);
    Vector3 velocity(0.0f);
    for (int frame = 0; frame < 300; ++frame) {
        position = Vec::SmoothDamp(position, target, velocity, 0.4f, Mathf::kInfinity, 0.02f);
        // Still on the near side of the target, seen from the start.
        ASSERT_GE(glm::dot(target - position, target), -1e-4f) << "passed the target at frame " << frame;
    }
    ExpectNear(position, target, 1e-3f);
}

// Euler(x, y, z) turns about z, then x, then y, by the ordinary right-hand formulas.
TEST(Quat, EulerOrderIsZThenXThenY) {
    struct Case {
        Vector3 euler, input, expected;
    };
    const Case cases[] = {
        {{0, 90, 0}, Vec::Forward(), Vec::Right()},   // a right turn
        {{90, 0, 0}, Vec::Forward(), Vec::Down()},    // nose down
        {{0, 0, 90}, Vec::Right(), Vec::Up()},        // roll
        {{90, 90, 0}, Vec::Up(), Vec::Right()},       // x first, then y
        {{0, 90, 90}, Vec::Right(), Vec::Up()},       // z first, then y (y first would give back)
        {{90, 0, 90}, Vec::Right(), Vec::Forward()},  // z first, then x (x first would give up)
    };
    // The first three cases fix the sign of the turn about each axis. The last three each combine
    // two axes so that the wrong order would give a different vector.
    for (const Case& c : cases) {
        ExpectNear(Quat::Euler(c.euler) * c.input, c.expected);
    }
    // In a product the rightmost quaternion acts first, so this reads z by 10, then x by 20, then
    // y by 30.
    const Quaternion composed = Quat::AngleAxis(30.0f, Vec::Up()) * Quat::AngleAxis(20.0f, Vec::Right()) *
                                Quat::AngleAxis(10.0f, Vec::Forward());
    ExpectSameRotation(Quat::Euler(20.0f, 30.0f, 10.0f), composed, 1e-3f);
}

TEST(Quat, MinusNinetyAboutXTakesFToXZMinusY) {
    for (const Vector3& f : {Vector3(1, 2, 3), Vector3(0, 0, 1), Vector3(-4, 0.5f, -2)}) {
        // For example (1, 2, 3) becomes (1, 3, -2).
        const Vector3 expected(f.x, f.z, -f.y);
        ExpectNear(Quat::AngleAxis(-90.0f, Vec::Right()) * f, expected);
        ExpectNear(Quat::Euler(-90.0f, 0.0f, 0.0f) * f, expected);
    }
}

TEST(Quat, EulerAnglesInvertsEuler) {
    struct Case {
        Vector3 in, out;
    };
    const Case cases[] = {
        {{30, 45, 60}, {30, 45, 60}}, {{-30, 200, -10}, {330, 200, 350}}, {{0, 0, 0}, {0, 0, 0}},
        {{10, -90, 0}, {10, 270, 0}}, {{89, 10, 20}, {89, 10, 20}},       {{0, 359.5f, 0}, {0, 359.5f, 0}},
        {{90, 30, 0}, {90, 30, 0}},   {{-90, 75, 0}, {270, 75, 0}},
    };
    for (const Case& c : cases) {
        const Vector3 e = Quat::EulerAngles(Quat::Euler(c.in));
        for (int i = 0; i < 3; ++i) {
            // The range is checked apart from the value because AngleGap compares across the wrap
            // and would accept 360 or -0.01 in place of 0.
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            EXPECT_LT(AngleGap(e[i], c.out[i]), 0.02f)
                << "axis " << i << " of " << c.in.x << "," << c.in.y << "," << c.in.z << " gave " << e[i];
        }
    }
    // Looking straight up only y - z is defined; the angles still rebuild the same turn.
    ExpectSameRotation(Quat::Euler(Quat::EulerAngles(Quat::Euler(90, 30, 20))), Quat::Euler(90, 10, 0));
    // At x = -90 it is the sum of y and z that survives: 30 + 20 = 50.
    ExpectSameRotation(Quat::Euler(Quat::EulerAngles(Quat::Euler(-90, 30, 20))), Quat::Euler(-90, 50, 0));

    engine::Rng rng(7);
    for (int i = 0; i < 200; ++i) {
        const Quaternion q =
            Quat::Euler(rng.Range(-720.0f, 720.0f), rng.Range(-720.0f, 720.0f), rng.Range(-720.0f, 720.0f));
        // Turns are compared rather than angles, since inputs of up to two full turns come back as
        // a different triple for the same rotation.
        ExpectSameRotation(Quat::Euler(Quat::EulerAngles(q)), q);
    }
}

TEST(Quat, LookRotation) {
    ExpectSameRotation(Quat::LookRotation(Vec::Forward()), Quat::Identity());
    ExpectSameRotation(Quat::LookRotation(Vec::Right()), Quat::Euler(0, 90, 0));
    ExpectSameRotation(Quat::LookRotation(Vector3(0.0f)), Quat::Identity());

    // These are neither unit length nor at right angles, their dot product being 0.2 - 2 = -1.8,
    // so both the scaling and the straightening of up are put to the test.
    const Vector3 forward(1, -2, 3);
    const Vector3 up(0.2f, 1, 0);
    const Quaternion q = Quat::LookRotation(forward, up);
    ExpectNear(q * Vec::Forward(), Vec::Normalized(forward));
    const Vector3 newUp = q * Vec::Up();
    EXPECT_NEAR(glm::dot(newUp, Vec::Normalized(forward)), 0.0f, 1e-5f);
    // Up lies in the plane of forward and the hint, on the hint's side.
    EXPECT_NEAR(glm::dot(newUp, glm::cross(forward, up)), 0.0f, 1e-5f);
    EXPECT_GT(glm::dot(newUp, up), 0.0f);

    // An up along forward still points +z at forward.
    ExpectNear(Quat::LookRotation(Vec::Up(), Vec::Up()) * Vec::Forward(), Vec::Up());
}

TEST(Quat, FromToRotationAndTurns) {
    // The opposite pair has a zero cross product and so no axis of its own. Only the mapped
    // direction is checked, which leaves the choice of axis free.
    for (const auto& [from, to] :
         {std::pair{Vector3(1, 0, 0), Vector3(0, 3, 0)}, std::pair{Vector3(1, 2, 3), Vector3(-1, 2, 3)},
          std::pair{Vector3(0, 0, 2), Vector3(0, 0, -5)},  // opposite
          std::pair{Vector3(0, 1, 0), Vector3(0, 7, 0)}}) {
        ExpectNear(Quat::FromToRotation(from, to) * Vec::Normalized(from), Vec::Normalized(to));
    }
    ExpectSameRotation(Quat::FromToRotation(Vector3(0.0f), Vec::Up()), Quat::Identity());

    const Quaternion a = Quat::Euler(0, 10, 0);
    const Quaternion b = Quat::Euler(0, 100, 0);
    EXPECT_NEAR(Quat::Angle(a, b), 90.0f, 1e-3f);
    EXPECT_NEAR(Quat::Angle(a, -a), 0.0f, 1e-3f);
    ExpectSameRotation(Quat::Slerp(a, b, 0.5f), Quat::Euler(0, 55, 0));
    ExpectSameRotation(Quat::Slerp(a, b, 2.0f), b);
    // Thirty of the 90 degrees between them are used: 10 + 30 = 40. A step of 300 stops at b.
    ExpectSameRotation(Quat::RotateTowards(a, b, 30.0f), Quat::Euler(0, 40, 0));
    ExpectSameRotation(Quat::RotateTowards(a, b, 300.0f), b);
    ExpectSameRotation(Quat::Inverse(b) * b, Quat::Identity());
    ExpectNear(Quat::Inverse(Quat::Euler(0, 90, 0)) * Vec::Right(), Vec::Forward());
}
