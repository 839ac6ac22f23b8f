#include "platform/engine/animation_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::AnimationCurve;
using engine::Keyframe;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
}

TEST(AnimationCurve, EmptyAndSingleKey) {
    EXPECT_EQ(AnimationCurve().Evaluate(0.3f), 0.0f);
    const AnimationCurve one({Keyframe{2.0f, 7.0f, 5.0f, 5.0f}});
    for (float t : {-10.0f, 2.0f, 30.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f);
}

// Tangents are slopes per unit of time, so they are scaled by the segment length (2 here).
TEST(AnimationCurve, HermiteMatchesHandValues) {
    const AnimationCurve curve({Keyframe{2.0f, 1.0f, 0.0f, 0.0f}, Keyframe{0.0f, 0.0f, 0.0f, 2.0f}});
    ASSERT_EQ(curve.Keys().front().time, 0.0f);  // sorted on construction
    // s = 0.5: h10 = 1/8, h01 = 1/2 -> 1/8 * 2 * 2 + 1/2 * 1 = 1.
    EXPECT_NEAR(curve.Evaluate(1.0f), 1.0f, 1e-6f);
    // s = 0.25: h10 = 9/64, h01 = 5/32 -> 9/64 * 4 + 5/32 = 0.71875.
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.71875f, 1e-6f);
    EXPECT_EQ(curve.Evaluate(0.0f), 0.0f);
    EXPECT_EQ(curve.Evaluate(2.0f), 1.0f);
    // Clamped outside the keys.
    EXPECT_EQ(curve.Evaluate(-3.0f), 0.0f);
    EXPECT_EQ(curve.Evaluate(99.0f), 1.0f);
    EXPECT_EQ(curve.Evaluate(std::nanf("")), 0.0f);
}

TEST(AnimationCurve, Factories) {
    const AnimationCurve line = AnimationCurve::Linear(0.0f, 10.0f, 4.0f, 30.0f);
    for (float t : {0.0f, 1.0f, 2.5f, 4.0f}) EXPECT_NEAR(line.Evaluate(t), 10.0f + 5.0f * t, 1e-4f);

    const AnimationCurve ease = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-6f);  // smoothstep
    EXPECT_LT(ease.Evaluate(0.01f), 0.01f);              // starts flat

    const AnimationCurve flat = AnimationCurve::Constant(0.0f, 1.0f, 3.0f);
    EXPECT_EQ(flat.Evaluate(0.7f), 3.0f);
    // A zero-length span gives one key and no division by zero.
    const AnimationCurve point = AnimationCurve::Linear(1.0f, 2.0f, 1.0f, 5.0f);
    EXPECT_EQ(point.Length(), 1);
    EXPECT_EQ(point.Evaluate(1.0f), 2.0f);
}

TEST(AnimationCurve, InfiniteTangentIsAStep) {
    AnimationCurve curve;
    curve.AddKey(Keyframe{0.0f, 1.0f, 0.0f, kInf});
    curve.AddKey(Keyframe{1.0f, 4.0f, 0.0f, 0.0f});
    curve.AddKey(Keyframe{2.0f, 2.0f, -kInf, 0.0f});
    EXPECT_EQ(curve.Evaluate(0.0f), 1.0f);
    EXPECT_EQ(curve.Evaluate(0.999f), 1.0f);
    EXPECT_EQ(curve.Evaluate(1.0f), 4.0f);
    EXPECT_EQ(curve.Evaluate(1.5f), 4.0f);  // the later key's in-tangent makes this a step too
    EXPECT_EQ(curve.Evaluate(2.0f), 2.0f);
}

TEST(AnimationCurve, AddKeyKeepsOrderAndRefusesDuplicates) {
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(1.0f, 10.0f), 0);
    EXPECT_EQ(curve.AddKey(0.0f, 0.0f), 0);
    EXPECT_EQ(curve.AddKey(0.5f, 5.0f), 1);
    EXPECT_EQ(curve.AddKey(0.5f, 99.0f), -1);
    ASSERT_EQ(curve.Length(), 3);
    EXPECT_EQ(curve.Keys()[1].value, 5.0f);
    EXPECT_TRUE(curve.RemoveKey(1));
    EXPECT_FALSE(curve.RemoveKey(5));
    EXPECT_FALSE(curve.RemoveKey(-1));

    // Two keys at one time (from editor data) make a jump, never a division by zero.
    const AnimationCurve jump({Keyframe{0, 0, 0, 0}, Keyframe{1, 1, 0, 0}, Keyframe{1, 5, 0, 0}, Keyframe{2, 5, 0, 0}});
    EXPECT_TRUE(std::isfinite(jump.Evaluate(0.99f)));
    EXPECT_EQ(jump.Evaluate(1.0f), 5.0f);
    EXPECT_EQ(jump.Evaluate(1.5f), 5.0f);
}
