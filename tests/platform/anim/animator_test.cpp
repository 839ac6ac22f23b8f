/*
 * Runs Animator and Animation components through engine frames and compares the pose they write
 * with values worked out from straight-line curves. The fixture builds a dialog whose triggers
 * move it between hidden, shown and hiding, and a listener on the same object collects event names
 * into a shared list. Tests set a parameter, step the engine, then read the state, the pose and
 * that list, so the number and length of the steps decide each expected value. The rotation tests
 * build an engine and objects of their own, and compare whole rotations instead of single angles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

using namespace anim;

namespace {

// Records the events an animation sends to its object. The list belongs to the test and must be
// set before the first event, as the handler uses the pointer without a check. Names are copied
// into strings, so the record does not depend on the views passed in.
class Listener : public engine::Component, public AnimationEventReceiver {
public:
    std::vector<std::string>* heard = nullptr;
    void OnAnimationEvent(std::string_view function) override { heard->emplace_back(function); }
};

// Gives a straight line from v0 at t0 to v1 at t1. The path is relative to the animated object:
// "Content" is a child of it, and an empty path is the object itself.
CurveBinding Linear(std::string path, Property p, float t0, float v0, float t1, float v1) {
    return {std::move(path), p, engine::AnimationCurve::Linear(t0, v0, t1, v1)};
}

// A dialog's animator: hidden, shown over half a second, hidden again with an end-of-clip event.
std::shared_ptr<AnimatorController> DialogController(std::vector<std::string>& heard) {
    auto show = std::make_shared<AnimationClip>();
    show->name = "show";
    show->curves = {Linear("Content", Property::Alpha, 0.0f, 0.0f, 0.5f, 1.0f),
                    Linear("Content", Property::ScaleX, 0.0f, 0.5f, 0.5f, 1.0f),
                    Linear("Content", Property::PositionY, 0.0f, -100.0f, 0.5f, 0.0f)};
    // The second event has both a name and an action, and the tests expect the action to run
    // before the name reaches the listener. The action holds a reference to the list, so the list
    // has to outlive the clip.
    show->events = {{0.25f, "halfway", nullptr}, {0.5f, "shown", [&heard] { heard.push_back("action"); }}};
    auto hide = std::make_shared<AnimationClip>();
    hide->name = "hide";
    hide->curves = {Linear("Content", Property::Alpha, 0.0f, 1.0f, 0.5f, 0.0f),
                    // A step: the content stays on until the clip's last moment.
                    {"Content", Property::Active,
                     engine::AnimationCurve({{0.0f, 1.0f, 0.0f, INFINITY}, {0.5f, 0.0f, 0.0f, 0.0f}})}};
    hide->events = {{0.5f, "OnHideAnimationFinished", nullptr}};

    auto c = std::make_shared<AnimatorController>();
    c->parameters = {{"show", ParameterType::Trigger}, {"hide", ParameterType::Trigger}};
    // No default state is named, and the tests rely on the animator starting in the first one
    // listed. Hidden has no clip.
    c->states = {{"Hidden", nullptr}, {"Shown", show}, {"Hiding", hide}};
    // An empty source name makes a transition that can be taken from any state.
    c->transitions = {{"", "Shown", {{"show"}}}, {"", "Hiding", {{"hide"}}}};
    return c;
}

class AnimatorTest : public testing::Test {
protected:
    AnimatorTest() : system(engine) {
        engine::GameObject& dialog = ui::CreateUIObject("Dialog");
        content = &ui::CreateUIObject("Content", &dialog.transform());
        group = &content->AddComponent<ui::CanvasGroup>();
        animator = &dialog.AddComponent<Animator>();
        dialog.AddComponent<Listener>().heard = &heard;
        animator->controller = DialogController(heard);
    }
    // At the default step the half-second clips last exactly ten frames.
    void Frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }

    // The engine is declared before the UI system because that is constructed from it; members are
    // built in this order and destroyed in reverse.
    engine::Engine engine;
    ui::UISystem system;
    std::vector<std::string> heard;
    engine::GameObject* content = nullptr;
    ui::CanvasGroup* group = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerPlaysTheClipWithItsEventsAndIsConsumed) {
    engine.Step(0.05f);
    EXPECT_TRUE(animator->IsInState("Hidden"));
    animator->SetTrigger("show");
    engine.Step(0.05f);
    EXPECT_TRUE(animator->IsInState("Shown"));
    EXPECT_FALSE(animator->IsTriggerSet("show"));
    // The frame that takes the transition also advances the clip: 0.05 s of 0.5 s gives an alpha
    // of 0.1.
    EXPECT_NEAR(group->alpha, 0.1f, 1e-4f);
    Frames(3);  // 0.2 s
    EXPECT_TRUE(heard.empty());
    Frames(1);  // 0.25 s: the mid-clip event
    EXPECT_EQ(heard, (std::vector<std::string>{"halfway"}));
    Frames(10);  // well past the end: the end event fires once and the pose holds
    EXPECT_EQ(heard, (std::vector<std::string>{"halfway", "action", "shown"}));
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_FLOAT_EQ(content->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(content->GetComponent<ui::RectTransform>()->anchoredPosition.y, 0.0f);

    // Reset then set, as a dialog does: only the set trigger counts.
    heard.clear();
    animator->SetTrigger("hide");
    animator->ResetTrigger("hide");
    animator->SetTrigger("show");
    engine.Step(0.05f);
    EXPECT_TRUE(animator->IsInState("Shown"));  // any-state transition to itself is off by default
    // Clearing show leaves hide as the only trigger pending for the next step.
    animator->ResetTrigger("show");
    animator->SetTrigger("hide");
    // Nine frames reach 0.45 s, just short of the key that switches the content off; the tenth
    // reaches 0.5 s, where the step falls and the end event fires.
    Frames(9);
    EXPECT_TRUE(content->activeSelf());
    Frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"OnHideAnimationFinished"}));
    EXPECT_FALSE(content->activeSelf());
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
}

TEST_F(AnimatorTest, ScaledAnimatorStopsWithTheClockAndUnscaledOneRuns) {
    // The scale is set through a static call and not on the fixture's engine, so the last line of
    // the test puts it back to 1.
    engine::Time::SetTimeScale(0.0f);
    animator->SetTrigger("show");
    Frames(4);
    EXPECT_TRUE(animator->IsInState("Shown"));
    // With the clock stopped the transition is still taken, but the clip stays at time 0, where
    // alpha is 0.
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    animator->updateMode = Animator::UpdateMode::UnscaledTime;
    Frames(4);
    // Four frames of unscaled time make 0.2 s of a 0.5 s clip, hence 0.4. The stopped frames
    // before them add nothing.
    EXPECT_NEAR(group->alpha, 0.4f, 1e-4f);
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(AnimatorTest, ParametersOfEveryKindDriveTransitionsAndUnknownNamesWarnOnce) {
    auto c = std::make_shared<AnimatorController>();
    auto clip = std::make_shared<AnimationClip>();
    // The clip has no curves to take a length from, so it is given one; the exit time below is a
    // fraction of it.
    clip->length = 1.0f;
    c->parameters = {
        {"grounded", ParameterType::Bool}, {"gear", ParameterType::Int, 0, 1}, {"speed", ParameterType::Float}};
    c->states = {{"Idle", clip}, {"Drive", clip}, {"Fast", clip}, {"Air", clip}};
    c->defaultState = "Idle";
    c->transitions = {
        {"Idle", "Drive", {{"gear", ConditionMode::Greater, 1.0f}}},
        {"Drive", "Fast", {{"speed", ConditionMode::Greater, 20.0f}}, true, 0.5f},  // after half the clip
        {"", "Air", {{"grounded", ConditionMode::IfNot}}},
    };
    animator->controller = c;
    // This must come before the first step, as Air is entered from any state while grounded is
    // false.
    animator->SetBool("grounded", true);
    EXPECT_EQ(animator->GetInteger("gear"), 1);
    // The condition is strictly greater than 1, so the starting gear of 1 does not leave Idle and
    // 2 does.
    animator->SetInteger("gear", 2);
    engine.Step(0.1f);
    EXPECT_TRUE(animator->IsInState("Drive"));
    animator->SetFloat("speed", 30.0f);
    // A speed of 30 already passes the limit of 20, so only the exit time, half of the 1 s clip,
    // still holds the state in Drive.
    Frames(4, 0.1f);  // exit time not yet reached
    EXPECT_TRUE(animator->IsInState("Drive"));
    Frames(2, 0.1f);
    EXPECT_TRUE(animator->IsInState("Fast"));
    animator->SetBool("grounded", false);
    engine.Step(0.1f);
    EXPECT_TRUE(animator->IsInState("Air"));

    engine::LogCapture log;
    animator->SetTrigger("jump");
    animator->SetTrigger("jump");
    // The name exists but is an Int, which is reported differently from an unknown name.
    animator->SetBool("gear", true);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "jump"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "another type"), 1);
    EXPECT_FALSE(animator->Play("Nowhere"));
    EXPECT_TRUE(animator->Play("Idle"));
}

TEST_F(AnimatorTest, ReEnablingStartsOverFromTheDefaultState) {
    animator->SetTrigger("show");
    Frames(3);
    // No frame runs before the object is switched off, so the trigger is still pending then.
    // Enabling must drop it along with the current state, or the dialog would start hiding as soon
    // as it came back.
    animator->SetTrigger("hide");
    animator->gameObject().SetActive(false);
    animator->gameObject().SetActive(true);
    EXPECT_TRUE(animator->IsInState("Hidden"));
    EXPECT_FALSE(animator->IsTriggerSet("hide"));
}

TEST_F(AnimatorTest, LegacyClipsPlayStopLoopAndRestOnTheirFirstFrame) {
    auto blink = std::make_shared<AnimationClip>();
    blink->name = "blink";
    blink->wrapMode = WrapMode::Loop;
    blink->curves = {Linear("", Property::ColorA, 0.0f, 1.0f, 1.0f, 0.0f)};
    int ticks = 0;
    // Placed at time 0, the event fires at the start of each loop. It has no name, so only the
    // action counts it.
    blink->events = {{0.0f, "", [&] { ++ticks; }}};
    auto pop = std::make_shared<AnimationClip>();
    pop->name = "pop";
    pop->curves = {Linear("", Property::ScaleY, 0.0f, 0.0f, 0.5f, 2.0f)};

    engine::GameObject& icon = ui::CreateUIObject("Icon");
    auto& image = icon.AddComponent<ui::Image>();
    auto& player = icon.AddComponent<Animation>();
    player.clips = {blink, pop};
    // The list holds what can be played by name; this one is what Play starts when no name is
    // given.
    player.clip = blink;
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(player.Play());
    Frames(25, 0.1f);  // 2.5 loops: events at 0, 1 and 2 s
    EXPECT_TRUE(player.IsPlaying("blink"));
    EXPECT_EQ(ticks, 3);
    // After 2.5 s the third loop is half way, and alpha has come down from 1 to 0.5.
    EXPECT_NEAR(image.color.a, 0.5f, 1e-4f);

    // Rewind, play, sample and stop: the clip rests on its first frame.
    player.Rewind();
    player.Play();
    // Sampling writes the pose of time 0 to the image without waiting for a frame, and the stop
    // keeps later frames from moving it on.
    player.Sample();
    player.Stop();
    Frames(3, 0.1f);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FLOAT_EQ(image.color.a, 1.0f);

    EXPECT_TRUE(player.Play("pop"));
    Frames(10, 0.1f);
    EXPECT_FALSE(player.IsPlaying());  // a one-shot ends on its last frame
    EXPECT_FLOAT_EQ(icon.transform().localScale().y, 2.0f);
    EXPECT_FALSE(player.Play("missing"));
}

}  // namespace

namespace {

// The angle between two rotations, degrees.
float AngleBetween(glm::quat a, glm::quat b) {
    // In double: near 1 a float arccosine is no finer than a twentieth of a degree.
    const double dot = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    // A quaternion and its negative are the same rotation, so the sign of the dot is dropped.
    // Rounding can lift it just above 1, where the arccosine is not a number, hence the limit. A
    // dot of 0.7071 gives 2 x 45 = 90 degrees.
    return float(glm::degrees(2.0 * std::acos(std::min(1.0, std::fabs(dot)))));
}

// A loot card's turn: half a turn about y over 0.5 s, with the moment it shows its back and the
// moment it has turned, sampled at fixed 1/60 s steps.
TEST(RotationCurves, ACardTurnsHalfRoundAboutYAndEachMomentFiresOnce) {
    engine::Engine engine;
    engine::GameObject& card = engine::GameObject::Create("Card");
    card.transform().SetLocalEulerAngles({10, 0, 0});  // tilted by its layout; the clip leaves that
    std::vector<std::string> heard;
    card.AddComponent<Listener>().heard = &heard;
    auto turn = std::make_shared<AnimationClip>();
    turn->name = "turn";
    turn->curves = {Linear("", Property::RotationY, 0.0f, 0.0f, 0.5f, 180.0f)};
    turn->events = {{0.25f, "OnCardTurn", nullptr}, {0.5f, "OnCardRevealed", nullptr}};
    auto controller = std::make_shared<AnimatorController>();
    controller->parameters = {{"show", ParameterType::Trigger}};
    controller->states = {{"Idle", nullptr}, {"Show", turn}};
    controller->transitions = {{"Idle", "Show", {{"show"}}}};
    auto& animator = card.AddComponent<Animator>();
    animator.controller = controller;
    engine.Step(1.0f / 60.0f);
    animator.SetTrigger("show");

    for (int frame = 0; frame < 60; ++frame) {
        engine.Step(1.0f / 60.0f);
        // The expected angle follows the animator's own time: at 0.25 s it is 0.5 and the card
        // stands at 90 degrees. The limit is needed because the loop runs for a second, twice the
        // clip's length.
        const float y = 180.0f * std::min(animator.normalizedTime(), 1.0f);
        ASSERT_LT(AngleBetween(card.transform().localRotation(), engine::Quat::Euler(10, y, 0)), 0.05f)
            << "frame " << frame << " at " << y << " degrees";
        const bool pastHalf = animator.normalizedTime() >= 0.5f, turned = animator.normalizedTime() >= 1.0f;
        // Counting from the animator's time instead of the frame number keeps rounding in the sum
        // of 1/60 s steps from moving the expected frame. The count goes 0, 1, 2, so an event
        // fired twice fails at once.
        const size_t expected = size_t(pastHalf) + size_t(turned);
        ASSERT_EQ(heard.size(), expected) << "frame " << frame;
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"OnCardTurn", "OnCardRevealed"}));
    // Turned half round, the card's face looks the other way.
    const glm::vec3 forward = card.transform().localRotation() * glm::vec3(0, 0, 1);
    // The tilt of 10 degrees is kept, so the forward z is -cos(10), about -0.985, and not -1.
    EXPECT_NEAR(forward.z, -std::cos(glm::radians(10.0f)), 1e-4f);
}

// A key tumbling on its card: two axes of one child turned together up to the awkward x = 90,
// where y and z are one turn; the axis it does not turn keeps its starting angle throughout.
TEST(RotationCurves, AxesOfOneTargetAreWrittenTogetherAndTheOthersKeepTheirStart) {
    engine::Engine engine;
    engine::GameObject& root = engine::GameObject::Create("Key card");
    engine::GameObject& key = engine::GameObject::Create("Key", &root.transform());
    // No curve on the key turns y, so these 30 degrees must still be there in every frame.
    key.transform().SetLocalEulerAngles({0, 30, 0});
    auto tumble = std::make_shared<AnimationClip>();
    tumble->name = "tumble";
    tumble->wrapMode = WrapMode::ClampForever;  // it keeps sampling its last frame, at x = 90
    // The third curve names a child that does not exist. The other two must still play, and it
    // must not turn the root instead.
    tumble->curves = {Linear("Key", Property::RotationX, 0.0f, 0.0f, 0.5f, 90.0f),
                      Linear("Key", Property::RotationZ, 0.0f, 0.0f, 0.5f, 45.0f),
                      Linear("Missing", Property::RotationY, 0.0f, 0.0f, 0.5f, 90.0f)};
    auto& player = root.AddComponent<Animation>();
    player.clip = tumble;
    ASSERT_TRUE(player.Play());
    for (int frame = 1; frame <= 40; ++frame) {
        engine.Step(1.0f / 60.0f);
        // At frame 15 the time is 0.25 s and t is 0.5, so the key should stand at (45, 30, 22.5).
        // The clip ends at frame 30 and the last ten frames check that the pose holds.
        const float t = std::min(player.time() / 0.5f, 1.0f);
        ASSERT_NEAR(player.time(), std::min(frame / 60.0f, 0.5f), 1e-4f);
        ASSERT_LT(AngleBetween(key.transform().localRotation(), engine::Quat::Euler(90 * t, 30, 45 * t)), 0.1f)
            << "frame " << frame;
    }
    // The time stops at 0.5 s but the clip still counts as playing, unlike the one-shot above,
    // which ends.
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_LT(AngleBetween(root.transform().localRotation(), glm::quat(1, 0, 0, 0)), 1e-3f);
}

}  // namespace
