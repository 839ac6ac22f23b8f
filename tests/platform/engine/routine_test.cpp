/*
 * Steps an engine by hand and checks on which frame each kind of wait lets a coroutine go on. A
 * routine started on a component runs to its first co_await inside StartCoroutine, then moves only
 * when the engine steps. Routines append to the fixture's journal, so its contents and order show
 * how far each one got. Besides waits on frames, time, conditions, operations and other routines,
 * the tests cover how a routine ends: by returning, being stopped, losing its object or throwing.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tests/platform/engine/recorder.h"

using namespace engine;
using engine_test::Journal;

namespace {

class Host : public Component {};

class Routines : public testing::Test {
protected:
    // Must come before host: members are built in this order, and host's initialiser already calls
    // GameObject::Create, which is handed no engine.
    Engine engine;
    Journal journal;
    Host& host = GameObject::Create("host").AddComponent<Host>();

    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
};

// The coroutine keeps only a reference to the journal between waits, so the journal must outlive
// the routine.
Routine Steps(Journal& j) {
    j.push_back("begin");
    co_await NextFrame{};
    j.push_back("frame");
    co_await WaitForSeconds{0.25f};
    j.push_back("seconds");
}

TEST_F(Routines, RunsToTheFirstWaitAtOnceThenOnLaterFrames) {
    Coroutine c = host.StartCoroutine(Steps(journal));
    EXPECT_EQ(journal, (Journal{"begin"}));
    EXPECT_TRUE(engine.routines().IsRunning(c));
    Frames(1);
    EXPECT_EQ(journal, (Journal{"begin", "frame"}));
    Frames(2);  // 0.2 s of the 0.25 s
    EXPECT_EQ(journal.size(), 2u);
    // The third frame brings the wait to 0.3 s, the first frame time past 0.25 s.
    Frames(1);
    EXPECT_EQ(journal.back(), "seconds");
    EXPECT_FALSE(engine.routines().IsRunning(c));
    EXPECT_EQ(engine.routines().Count(), 0u);
}

Routine Scaled(Journal& j) {
    co_await WaitForSeconds{1.0f};
    j.push_back("scaled");
}
Routine Unscaled(Journal& j) {
    co_await WaitForSecondsRealtime{1.0f};
    j.push_back("unscaled");
}

TEST_F(Routines, ScaledWaitsStopWithTimeScaleZeroAndRealtimeWaitsDoNot) {
    host.StartCoroutine(Scaled(journal));
    host.StartCoroutine(Unscaled(journal));
    Time::SetTimeScale(0.0f);
    // Twenty frames are 2 s of real time but no scaled time, so only the realtime wait can end.
    // The scaled one still needs its full second, ten more frames of 0.1 s.
    Frames(20);
    EXPECT_EQ(journal, (Journal{"unscaled"}));
    Time::SetTimeScale(1.0f);
    Frames(10);
    EXPECT_EQ(journal, (Journal{"unscaled", "scaled"}));
}

// The flag is a reference so that the suspended conditions see the test change it; a copy would
// stay false.
Routine Conditions(Journal& j, const bool& flag) {
    co_await WaitUntil{[&] { return flag; }};
    j.push_back("until");
    co_await WaitWhile{[&] { return flag; }};
    j.push_back("while");
}

TEST_F(Routines, UntilAndWhileAreCheckedEachFrame) {
    bool flag = false;
    host.StartCoroutine(Conditions(journal, flag));
    Frames(3);
    EXPECT_TRUE(journal.empty());
    flag = true;
    // The first frame ends WaitUntil and reaches WaitWhile; the second finds the flag still true
    // and must leave the routine waiting.
    Frames(2);
    EXPECT_EQ(journal, (Journal{"until"}));
    flag = false;
    Frames(1);
    EXPECT_EQ(journal, (Journal{"until", "while"}));
}

Routine Inner(Journal& j, int depth) {
    j.push_back("inner" + std::to_string(depth) + " start");
    co_await NextFrame{};
    // Awaiting a Routine starts it in the same frame, and its end resumes the awaiter in that
    // frame too. From depth 2, frame 1 starts inner1, and frame 2 ends inner1, inner2 and Outer in
    // turn.
    if (depth > 1) co_await Inner(j, depth - 1);
    j.push_back("inner" + std::to_string(depth) + " end");
}
Routine Outer(Journal& j) {
    co_await Inner(j, 2);
    j.push_back("outer end");
}

TEST_F(Routines, NestedRoutinesRunAtOnceAndTheParentContinuesWhenTheyEnd) {
    host.StartCoroutine(Outer(journal));
    EXPECT_EQ(journal, (Journal{"inner2 start"}));
    Frames(1);
    EXPECT_EQ(journal, (Journal{"inner2 start", "inner1 start"}));
    Frames(1);
    EXPECT_EQ(journal, (Journal{"inner2 start", "inner1 start", "inner1 end", "inner2 end", "outer end"}));
}

Routine Waiter(Journal& j, Coroutine other) {
    co_await other;
    j.push_back("other finished");
}

TEST_F(Routines, AwaitingAnotherStartedRoutineAndAnAsyncOperation) {
    Coroutine first = host.StartCoroutine(Scaled(journal));
    host.StartCoroutine(Waiter(journal, first));
    Frames(9);
    EXPECT_TRUE(journal.empty());
    Frames(2);
    EXPECT_EQ(journal, (Journal{"scaled", "other finished"}));

    auto op = std::make_shared<DeferredOperation>(3, [] { return true; });
    engine.Track(op);
    // A coroutine keeps copies of its parameters but not of a lambda's captures, so the operation
    // is passed in. The shared_ptr by value keeps it alive during the wait.
    auto awaitOp = [](Journal& j, std::shared_ptr<AsyncOperation> o) -> Routine {
        co_await o;
        j.push_back("op done");
    };
    host.StartCoroutine(awaitOp(journal, op));
    Frames(3);
    EXPECT_EQ(journal.back(), "other finished");
    Frames(2);
    EXPECT_EQ(journal.back(), "op done");
}

Routine EndAndFixed(Journal& j) {
    co_await WaitForFixedUpdate{};
    j.push_back("fixed");
    co_await WaitForEndOfFrame{};
    j.push_back("end of frame");
}

TEST_F(Routines, FixedStepAndEndOfFrameWaitsResumeInTheirPasses) {
    class Late : public Component {
    public:
        Journal* journal;
        void LateUpdate() override { journal->push_back("late"); }
    };
    // LateUpdate uses the pointer unchecked, so it is set before the first Step.
    GameObject::Create("late").AddComponent<Late>().journal = &journal;
    host.StartCoroutine(EndAndFixed(journal));
    engine.Step(0.0f);  // no fixed step in a zero-length frame
    EXPECT_EQ(journal, (Journal{"late"}));
    engine.Step(0.02f);
    EXPECT_EQ(journal, (Journal{"late", "fixed", "late", "end of frame"}));
}

Routine Forever(Journal& j) {
    for (;;) {
        j.push_back("tick");
        co_await NextFrame{};
    }
}

TEST_F(Routines, StopOnDeactivateOnDestroyAndByHandle) {
    host.StartCoroutine(Forever(journal));
    host.gameObject().SetActive(false);
    EXPECT_EQ(engine.routines().Count(), 0u);
    Frames(2);
    EXPECT_EQ(journal.size(), 1u);

    LogCapture log;
    EXPECT_FALSE(host.StartCoroutine(Forever(journal)));  // refused while inactive
    EXPECT_TRUE(log.Contains("inactive"));

    host.gameObject().SetActive(true);
    Coroutine c = host.StartCoroutine(Forever(journal));
    host.StopCoroutine(c);
    // Zero also shows that reactivating the object did not bring the first routine back.
    EXPECT_EQ(engine.routines().Count(), 0u);

    host.StartCoroutine(Forever(journal));
    engine.Destroy(&host.gameObject());
    engine.Step(0.02f);
    EXPECT_EQ(engine.routines().Count(), 0u);
}

Routine StopsItself(Journal& j, Component& owner) {
    j.push_back("before");
    co_await NextFrame{};
    // Stopping does not cut the running body short: it goes on to its next co_await and is not
    // resumed from there.
    owner.StopAllCoroutines();
    j.push_back("after stop, until the next wait");
    co_await NextFrame{};
    j.push_back("never");
}

TEST_F(Routines, ARoutineMayStopItselfAndAThrowingRoutineEnds) {
    host.StartCoroutine(StopsItself(journal, host));
    Frames(3);
    EXPECT_EQ(journal, (Journal{"before", "after stop, until the next wait"}));

    LogCapture log;
    auto throwing = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("bad routine");
    };
    host.StartCoroutine(throwing());
    Frames(2);
    EXPECT_TRUE(log.Contains("bad routine"));
    EXPECT_EQ(engine.routines().Count(), 0u);
}

TEST_F(Routines, InvokeCallsAfterTheDelayAndCanBeCancelled) {
    int calls = 0;
    host.Invoke([&] { ++calls; }, 0.3f);
    // Adds 100 rather than 1, so the final count tells which of the two calls ran.
    Coroutine cancelled = host.Invoke([&] { calls += 100; }, 0.3f);
    host.StopCoroutine(cancelled);
    Frames(2);
    EXPECT_EQ(calls, 0);
    Frames(2);
    EXPECT_EQ(calls, 1);
}

}  // namespace
