#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "tests/support/test_world.h"
#include "vehicle/game_manager.h"
#include "vehicle/time_warp.h"

namespace tw_test {
namespace {

// Counts the physics steps of each frame.
class StepCounter : public engine::Component {
public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

class TimeWarpRun : public testing::Test {
protected:
    TimeWarpRun() {
        auto& runObject = engine::GameObject::Create("Run");
        run = &runObject.AddComponent<GameManager>();
        warp = &runObject.AddComponent<TimeWarp>();
        counter = &runObject.AddComponent<StepCounter>();
        run->ReleasePause.Add([this] { ++releases; });
        warp->NormalTimeEvent.Add([this] { ++normalEvents; });
        warp->SlowDownTimeEvent.Add([this] { ++slowEvents; });
        world.Step(1);  // the time warp starts and takes the engine's step
    }

    // Frames until the change ends (its mark clears), at most `limit`; the steps of each frame.
    int RunChange(const std::shared_ptr<Wrapper<bool>>& mark, int limit = 400) {
        int frames = 0;
        while (mark && mark->Value && frames < limit) {
            counter->steps = 0;
            const float scale = engine::Time::timeScale();
            world.Step(1);
            // Below the step floor the loop runs no steps; that is the standstill, not a hitch.
            if (scale >= 2.0f * TimeWarp::kMinStepShare) stepsPerFrame.push_back(counter->steps);
            ++frames;
        }
        return frames;
    }

    TestWorld world;
    GameManager* run = nullptr;
    TimeWarp* warp = nullptr;
    StepCounter* counter = nullptr;
    std::vector<int> stepsPerFrame;
    int releases = 0, normalEvents = 0, slowEvents = 0;
};

TEST_F(TimeWarpRun, PausesToAStandstillAndResumesWithoutAHitch) {
    ASSERT_FLOAT_EQ(warp->stockFixedDeltaTime, TestWorld::kStep);
    warp->StopTime();
    const int stopFrames = RunChange(warp->stopTimeInProgress);
    EXPECT_GT(stopFrames, 10);
    EXPECT_LT(stopFrames, 400);
    EXPECT_EQ(engine::Time::timeScale(), TimeWarp::kStoppedScale);
    EXPECT_GT(engine::Time::timeScale(), 0.0f);
    EXPECT_GT(engine::Time::fixedDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), warp->PhysicsStepFor(TimeWarp::kStoppedScale));
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(normalEvents, 0);

    // Stood still: no physics steps at all.
    counter->steps = 0;
    world.Step(50);
    EXPECT_EQ(counter->steps, 0);

    stepsPerFrame.clear();
    warp->StartTime();
    EXPECT_EQ(normalEvents, 1);  // at once, when the resume starts
    RunChange(warp->startTimeInProgress);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), warp->stockFixedDeltaTime);
    EXPECT_EQ(releases, 1);
    // Above the floor every frame runs exactly one physics step: the step shrinks with the
    // scale, so the loop neither skips nor doubles.
    ASSERT_GT(stepsPerFrame.size(), 10u);
    for (size_t i = 0; i < stepsPerFrame.size(); ++i) EXPECT_EQ(stepsPerFrame[i], 1) << "frame " << i;
}

TEST_F(TimeWarpRun, SlowMotionKeepsOneStepPerFrameAndReleasesThePause) {
    warp->SlowDown();
    EXPECT_EQ(slowEvents, 1);
    RunChange(warp->slowdownTimeInProgress);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), TimeWarp::kSlowScale);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), TimeWarp::kSlowScale * warp->stockFixedDeltaTime);
    EXPECT_EQ(releases, 1);
    for (size_t i = 0; i < stepsPerFrame.size(); ++i) EXPECT_EQ(stepsPerFrame[i], 1) << "frame " << i;

    // Slowed, a second slow-down or a stop-free request at normal speed does nothing.
    warp->SlowDown();
    EXPECT_EQ(slowEvents, 1);
    EXPECT_FALSE(warp->slowdownTimeInProgress->Value);

    warp->StartTime();
    RunChange(warp->startTimeInProgress);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(normalEvents, 1);
    EXPECT_EQ(releases, 2);
}

TEST_F(TimeWarpRun, RequestsThatDoNothing) {
    warp->StartTime();  // already at normal speed
    EXPECT_EQ(normalEvents, 0);
    EXPECT_FALSE(warp->startTimeInProgress && warp->startTimeInProgress->Value);

    warp->StopTime();
    world.Step(10);
    const float partial = engine::Time::timeScale();
    ASSERT_LT(partial, 1.0f);
    warp->SlowDown();  // paused: refused
    EXPECT_EQ(slowEvents, 0);
    warp->StopTime();  // a stop is under way: refused, the easing goes on from where it is
    world.Step(1);
    EXPECT_LT(engine::Time::timeScale(), partial);
}

TEST_F(TimeWarpRun, AQuickResumeStartsFromThePartScaleAndALaterPauseStopsAgain) {
    warp->StopTime();
    world.StepSeconds(0.4f);
    const float partial = engine::Time::timeScale();
    ASSERT_LT(partial, 1.0f);
    ASSERT_GT(partial, 0.05f);

    warp->StartTime();
    EXPECT_FALSE(warp->stopTimeInProgress->Value);  // the replaced stop is no longer running
    world.Step(1);
    EXPECT_GE(engine::Time::timeScale(), partial);
    EXPECT_LT(engine::Time::timeScale(), 1.0f);
    RunChange(warp->startTimeInProgress);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);

    warp->StopTime();
    RunChange(warp->stopTimeInProgress);
    EXPECT_EQ(engine::Time::timeScale(), TimeWarp::kStoppedScale);
}

TEST_F(TimeWarpRun, ResetToNormalAfterStoppingEveryChange) {
    warp->StopTime();
    world.Step(20);
    // The restart button stops every routine of the time warp, then resets it.
    warp->StopAllCoroutines();
    warp->ResetToNormal();
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), warp->stockFixedDeltaTime);
    world.Step(1);
    EXPECT_FALSE(warp->stopTimeInProgress->Value);
    warp->StopTime();  // not refused by a stale mark
    world.Step(5);
    EXPECT_LT(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(normalEvents, 0);
    EXPECT_EQ(releases, 0);
}

}  // namespace
}  // namespace tw_test
