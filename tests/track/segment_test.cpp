/*
 * Drives one track segment directly, without a loader. Each test gets a fresh engine, scene and
 * segment, then either sets the state by hand and calls UpdateState with a distance z, or calls
 * the show and placement methods. A z exactly on the load or show distance starts no transition.
 * Staged showing spreads over frames and so needs engine steps, while the other effects are
 * checked right after the call.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "track/segment.h"

namespace {

using State = Segment::SegmentStateEnum;

struct SegmentFixture : ::testing::Test {
    engine::Engine engine;
    Segment* segment = nullptr;
    TrackSegmentsLoaderProps props{100.0f, -150.0f, 50.0f, -50.0f};  // load, unload, show, hide
    void SetUp() override {
        engine.CreateScene("Test");
        segment = &engine::GameObject::Create("Segment").AddComponent<Segment>();
    }
};

TEST_F(SegmentFixture, StateMachineStepsOneTransitionAtATime) {
    struct Case {
        State from;
        float z;
        State to;
    };
    const Case cases[] = {
        {State::Initial, 99.0f, State::Instanced},   {State::Initial, 100.0f, State::Initial},  // equal: none
        {State::Instanced, 0.0f, State::Visible},    {State::Instanced, 50.0f, State::Instanced},
        {State::Visible, 70.0f, State::Invisible},   {State::Visible, -100.0f, State::Invisible},
        {State::Visible, 0.0f, State::Visible},      {State::Invisible, -160.0f, State::Unloaded},
        {State::Invisible, 10.0f, State::Visible},   {State::Unloaded, -100.0f, State::Invisible},
        {State::Unloaded, -200.0f, State::Unloaded},
    };
    for (const Case& c : cases) {
        // The state is overwritten before each call, so a row owes nothing to the one before it.
        // Visible at 70 leaves because 70 > 50, and at -100 because -100 < -50.
        segment->state = c.from;
        segment->UpdateState(c.z, props);
        EXPECT_EQ(segment->state, c.to) << "from " << int(c.from) << " at " << c.z;
    }
    // Below Unload wins even when z also lies between Hide and Show.
    TrackSegmentsLoaderProps overlapping{100.0f, 0.0f, 50.0f, -50.0f};
    // Here -10 is below Unload at 0 and also inside -50 to 50, so the result depends on which
    // check comes first.
    segment->state = State::Invisible;
    segment->UpdateState(-10.0f, overlapping);
    EXPECT_EQ(segment->state, State::Unloaded);
}

TEST_F(SegmentFixture, AppliedStatesShowAndHideTheObject) {
    segment->state = State::Visible;
    // 70 is past the show distance of 50 and hides the object; 10 is back inside and shows it.
    segment->UpdateState(70.0f, props);
    EXPECT_FALSE(segment->gameObject().activeSelf());
    segment->UpdateState(10.0f, props);
    EXPECT_TRUE(segment->gameObject().activeSelf());
}

TEST_F(SegmentFixture, StagedActivationTurnsOneObjectOnPerFrameAndKeepsInactiveOnesOff) {
    engine::GameObject& a = engine::GameObject::Create("A", &segment->transform());
    // B hangs below A, so the staging has to reach grandchildren too; activeSelf reads an object's
    // own flag, whatever its parent's is.
    engine::GameObject& b = engine::GameObject::Create("B", &a.transform());
    engine::GameObject& off = engine::GameObject::Create("Off", &segment->transform());
    off.SetActive(false);
    segment->gameObject().SetActive(false);
    segment->ShowSegment();
    EXPECT_TRUE(segment->gameObject().activeSelf());
    EXPECT_FALSE(a.activeSelf());
    segment->ShowSegment();  // a second call starts nothing
    int on = 0;
    for (int frame = 0; frame < 6; ++frame) {
        engine.Step(1.0f / 60.0f);
        const int now = int(a.activeSelf()) + int(b.activeSelf());
        EXPECT_LE(now - on, 1) << "frame " << frame;
        on = now;
    }
    EXPECT_EQ(on, 2);
    EXPECT_FALSE(off.activeSelf());
    EXPECT_TRUE(segment->gameObject().activeSelf());
}

TEST_F(SegmentFixture, SetPositionJoinsThePreviousEndAndKeepsContentsInPlace) {
    Segment& previous = engine::GameObject::Create("Previous").AddComponent<Segment>();
    previous.transform().SetPosition({0.0f, 2.0f, 10.0f});
    previous.connectionPoint = {0.0f, 1.0f, 120.0f};
    engine::GameObject& child = engine::GameObject::Create("Content", &segment->transform());
    child.transform().SetPosition({3.0f, 0.0f, 5.0f});
    segment->prevSegment = &previous;
    segment->SetPosition();
    // Previous position plus connection point gives 2 + 1 = 3 in y and 10 + 120 = 130 in z.
    EXPECT_EQ(segment->transform().position(), glm::vec3(0.0f, 3.0f, 130.0f));
    EXPECT_EQ(child.transform().position(), glm::vec3(3.0f, 0.0f, 5.0f));
    segment->InitSegmentStructure();
    // Content is one of the six, so the call adds five children.
    ASSERT_EQ(segment->transform().childCount(), 6);
    EXPECT_EQ(segment->transform().GetChild(1)->gameObject().name, "TrackMesh N MK");
    EXPECT_EQ(segment->transform().GetChild(5)->gameObject().name, "Specials");
}

}  // namespace
