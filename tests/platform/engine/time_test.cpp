/*
 * Checks the engine's clocks and its fixed-step loop by stepping frames of known length. Each
 * frame's time is scaled and accumulated, and FixedUpdate runs once for every whole fixed step it
 * holds.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"

using namespace engine;

namespace {

class FixedCounter : public Component {
public:
    int steps = 0;
    float seenDelta = -1.0f;
    void FixedUpdate() override {
        ++steps;
        // Inside FixedUpdate deltaTime is the fixed step, not the length of the frame.
        seenDelta = Time::deltaTime();
    }
};

struct FixedCase {
    float frame;
    float scale;
    int frames;
    int expectedSteps;
};

class FixedLoop : public testing::TestWithParam<FixedCase> {};

// Sixty frames of 1/60 s make 1 s, or 50 steps of 0.02 s. The 5 s frame counts as 1/3 s, which
// holds 16 whole steps.
TEST_P(FixedLoop, RunsWholeStepsOfAccumulatedScaledTime) {
    const FixedCase c = GetParam();
    Engine engine;
    auto& counter = GameObject::Create("c").AddComponent<FixedCounter>();
    Time::SetTimeScale(c.scale);
    for (int i = 0; i < c.frames; ++i) engine.Step(c.frame);
    EXPECT_EQ(counter.steps, c.expectedSteps);
    if (c.expectedSteps > 0) {
        EXPECT_FLOAT_EQ(counter.seenDelta, 0.02f);
    }
}

INSTANTIATE_TEST_SUITE_P(Time, FixedLoop,
                         testing::Values(FixedCase{1.0f / 60, 1.0f, 60, 50},  // one second of frames
                                         FixedCase{0.02f, 0.5f, 100, 50},     // slow motion
                                         FixedCase{0.02f, 0.0f, 100, 0},      // paused
                                         FixedCase{5.0f, 1.0f, 1, 16}));      // a long frame is cut to 1/3 s

TEST(Time, ATinyFixedStepIsFlooredAndNeverSpins) {
    Engine engine;
    auto& counter = GameObject::Create("c").AddComponent<FixedCounter>();
    // Zero would never use up the accumulated time, so the setter raises it to the minimum, and
    // the step count per frame is capped as well.
    Time::SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), Time::kMinFixedDeltaTime);
    engine.Step(1.0f);
    EXPECT_EQ(counter.steps, Time::kMaxFixedStepsPerFrame);
    // A negative scale is clamped to 0, so time cannot run backwards.
    Time::SetTimeScale(-3.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST(Time, ClocksAdvanceScaledAndUnscaled) {
    Engine engine;
    Time::SetTimeScale(0.5f);
    for (int i = 0; i < 10; ++i) engine.Step(0.1f);
    EXPECT_NEAR(Time::time(), 0.5f, 1e-5f);
    EXPECT_NEAR(Time::unscaledTime(), 1.0f, 1e-5f);
    EXPECT_EQ(Time::frameCount(), 10u);
    EXPECT_NEAR(Time::deltaTime(), 0.05f, 1e-6f);
}

}  // namespace
