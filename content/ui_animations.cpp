/*
 * Builds the animator controllers that move the interface, and attaches them to objects. Each
 * controller is a small state machine: a trigger moves it from any state to the one whose clip
 * plays, and end events on some clips tell listeners when the motion is over. Screens, dialogs,
 * task rows and counters each share one controller, while the game-over panel gets a new one per
 * call because its clips contain the panel's path. The Add functions put an animator on an object
 * and choose whether it runs on game time or real time.
 */
#include "content/ui_animations.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"

namespace content {
namespace {

using anim::AnimationClip;
using anim::CurveBinding;
using anim::Property;
using engine::AnimationCurve;

// A screen enters from x = +240 to 0 and leaves from 0 to -240, so it crosses in one direction. A
// hidden task row goes to +240 instead.
constexpr float kSlide = 240.0f;    // canvas units a screen slides while it fades
constexpr float kAway = 100000.0f;  // where a hidden screen waits, out of the pointer's reach
constexpr float kPopFrom = 0.9f;

anim::ClipPtr Clip(std::string name, float length, std::vector<CurveBinding> curves,
                   std::vector<std::string> endEvents = {}) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->curves = std::move(curves);
    for (std::string& e : endEvents) clip->events.push_back({length, std::move(e), {}});
    return clip;
}

// The empty path binds the curve to the animated object itself; the game-over clips give child
// paths instead.
CurveBinding Curve(Property property, AnimationCurve curve) { return {"", property, std::move(curve)}; }

// "show" and "hide" from any state, each playing its clip once.
std::shared_ptr<anim::AnimatorController> ShowHideController() {
    auto c = std::make_shared<anim::AnimatorController>();
    c->parameters = {{"show", anim::ParameterType::Trigger}, {"hide", anim::ParameterType::Trigger}};
    // The states are left to the caller, which has to name them "Hidden", "Show" and "Hide": the
    // default state and the transitions find them by these strings.
    c->defaultState = "Hidden";
    c->transitions = {{"", "Show", {{"show", anim::ConditionMode::If}}},
                      {"", "Hide", {{"hide", anim::ConditionMode::If}}}};
    return c;
}

}  // namespace

// Built on the first call and then shared by every screen. The controller is const, so no screen
// can change the clips of another.
std::shared_ptr<const anim::AnimatorController> ScreenAnimations() {
    static const std::shared_ptr<const anim::AnimatorController> made = [] {
        auto c = ShowHideController();
        const float t = kScreenAnimationSeconds;
        // "Hidden" parks the screen at x = 100000, so "Show" has to drive PositionX as well as
        // Alpha; with the fade alone the screen would become opaque while still parked far away.
        c->states = {
            {"Hidden", Clip("ScreenHidden", 0.0f,
                            {Curve(Property::Alpha, AnimationCurve::Constant(0, 0, 0)),
                             Curve(Property::PositionX, AnimationCurve::Constant(0, 0, kAway))})},
            {"Show", Clip("ScreenShow", t,
                          {Curve(Property::Alpha, AnimationCurve::Linear(0, 0, t, 1)),
                           Curve(Property::PositionX, AnimationCurve::EaseInOut(0, kSlide, t, 0))},
                          {"OnShowAnimationEnd"})},
            {"Hide", Clip("ScreenHide", t,
                          {Curve(Property::Alpha, AnimationCurve::Linear(0, 1, t, 0)),
                           Curve(Property::PositionX, AnimationCurve::EaseInOut(0, 0, t, -kSlide))},
                          {"OnHideAnimationFinished"})},
        };
        // Once faded out the screen steps aside, so its buttons take no clicks.
        anim::Transition away{"Hide", "Hidden", {}};
        // This transition has no condition, so the exit time alone triggers it. An exit time of
        // 1.0 is the full length of the clip, 0.3 s here, so the fade has run out before x jumps
        // to 100000.
        away.hasExitTime = true;
        away.exitTime = 1.0f;
        c->transitions.push_back(away);
        return c;
    }();
    return made;
}

// Works like the screens' controller, but scales instead of sliding and has no transition from
// "Hide" back to "Hidden". A closed dialog rests at the end of its hide clip, at alpha 0 and scale
// 0.9, until "show" is triggered again.
std::shared_ptr<const anim::AnimatorController> DialogAnimations() {
    static const std::shared_ptr<const anim::AnimatorController> made = [] {
        auto c = ShowHideController();
        const float t = kDialogAnimationSeconds;
        // Both end events of "Hide" sit at the same time, 0.2 s, so a listener for either name
        // hears the same moment.
        c->states = {
            {"Hidden", nullptr},
            {"Show", Clip("DialogShow", t,
                          {Curve(Property::Alpha, AnimationCurve::Linear(0, 0, t, 1)),
                           Curve(Property::ScaleX, AnimationCurve::EaseInOut(0, kPopFrom, t, 1)),
                           Curve(Property::ScaleY, AnimationCurve::EaseInOut(0, kPopFrom, t, 1))})},
            {"Hide", Clip("DialogHide", t,
                          {Curve(Property::Alpha, AnimationCurve::Linear(0, 1, t, 0)),
                           Curve(Property::ScaleX, AnimationCurve::EaseInOut(0, 1, t, kPopFrom)),
                           Curve(Property::ScaleY, AnimationCurve::EaseInOut(0, 1, t, kPopFrom))},
                          {"OnHideAnimationFinished", "DialogAnimOutFinish"})},
        };
        return c;
    }();
    return made;
}

// Made anew for each call, since `panel` goes into the curve paths: "Canvas/Over" would give
// "Canvas/Over/Title". Callers that want to share the result have to keep it.
std::shared_ptr<const anim::AnimatorController> GameOverAnimations(const std::string& panel) {
    auto c = std::make_shared<anim::AnimatorController>();
    c->parameters = {{"hide_game_over", anim::ParameterType::Trigger},
                     {"show_game_over_header", anim::ParameterType::Trigger},
                     {"show_game_over", anim::ParameterType::Trigger}};
    c->defaultState = "Hidden";
    const std::string title = panel + "/Title", body = panel + "/Body", hint = panel + "/TapHint";
    const float t = kScreenAnimationSeconds;
    // Switches a child on or off through a constant curve on its Active property, 1 for on and 0
    // for off.
    auto on = [](const std::string& path, bool active) {
        return CurveBinding{path, Property::Active, AnimationCurve::Constant(0, 0, active ? 1.0f : 0.0f)};
    };
    // "Header" and "Full" each set both the body and the hint, so either state gives the right
    // parts whichever one came before. In "Full" the body is switched on in the same clip that
    // fades it in from alpha 0.
    c->states = {
        {"Hidden", nullptr},  // the panel is out of sight: its parts stay as they are
        {"Header", Clip("GameOverHeader", t,
                        {on(body, false),
                         on(hint, true),
                         {title, Property::ScaleX, AnimationCurve::EaseInOut(0, 1.3f, t, 1)},
                         {title, Property::ScaleY, AnimationCurve::EaseInOut(0, 1.3f, t, 1)}})},
        {"Full", Clip("GameOverFull", t,
                      {on(body, true), on(hint, false), {body, Property::Alpha, AnimationCurve::Linear(0, 0, t, 1)}})},
    };
    c->transitions = {{"", "Hidden", {{"hide_game_over", anim::ConditionMode::If}}},
                      {"", "Header", {{"show_game_over_header", anim::ConditionMode::If}}, false, 1.0f, true},
                      {"", "Full", {{"show_game_over", anim::ConditionMode::If}}}};
    return c;
}

// Rows start in "Shown", which has no clip, so a new row stays as it was laid out until a trigger
// fires. The trigger names are capitalised here, unlike the lower-case ones of screens and
// dialogs, and have to be spelled that way.
std::shared_ptr<const anim::AnimatorController> TaskRowAnimations() {
    static const std::shared_ptr<const anim::AnimatorController> made = [] {
        auto c = std::make_shared<anim::AnimatorController>();
        c->parameters = {{"Show", anim::ParameterType::Trigger}, {"Hide", anim::ParameterType::Trigger}};
        c->defaultState = "Shown";
        const float t = kTaskRowAnimationSeconds;
        c->states = {
            {"Shown", nullptr},
            {"Show", Clip("TaskRowShow", t, {Curve(Property::Alpha, AnimationCurve::Linear(0, 0, t, 1))})},
            {"Hide", Clip("TaskRowHide", t,
                          {Curve(Property::Alpha, AnimationCurve::Linear(0, 1, t, 0)),
                           Curve(Property::PositionX, AnimationCurve::EaseInOut(0, 0, t, kSlide))},
                          {"OnHideAnimationEnd"})},
        };
        c->transitions = {{"", "Show", {{"Show", anim::ConditionMode::If}}},
                          {"", "Hide", {{"Hide", anim::ConditionMode::If}}}};
        return c;
    }();
    return made;
}

// Three short effects around an "Idle" state without a clip. Each effect ends on the value it
// started from, scale 1 or x = 0, so nothing has to restore the number when "Idle" takes over.
std::shared_ptr<const anim::AnimatorController> CounterAnimations() {
    static const std::shared_ptr<const anim::AnimatorController> made = [] {
        auto c = std::make_shared<anim::AnimatorController>();
        c->parameters = {{"income", anim::ParameterType::Trigger},
                         {"spend", anim::ParameterType::Trigger},
                         {"shake", anim::ParameterType::Trigger}};
        c->defaultState = "Idle";
        // Scale goes from 1 to `to` at 0.12 s and back to 1 at 0.3 s, so the change is quicker
        // than the return. With 1.2 the number swells by a fifth; with 0.85 it shrinks to 85
        // percent.
        auto pulse = [](float to) {
            return AnimationCurve({{0.0f, 1.0f, 0.0f, 0.0f}, {0.12f, to, 0.0f, 0.0f}, {0.3f, 1.0f, 0.0f, 0.0f}});
        };
        AnimationCurve shake;
        const float xs[] = {0, 14, -14, 10, -8, 4, 0};
        // Seven keys 0.05 s apart run from 0 to 0.3 s, exactly the clip's length. A changed number
        // of keys needs the loop bound and the clip length changed with it.
        for (int i = 0; i < 7; ++i) shake.AddKey(0.05f * float(i), xs[i]);
        c->states = {
            {"Idle", nullptr},
            {"Income",
             Clip("CounterIncome", 0.3f, {Curve(Property::ScaleX, pulse(1.2f)), Curve(Property::ScaleY, pulse(1.2f))})},
            {"Spend", Clip("CounterSpend", 0.3f,
                           {Curve(Property::ScaleX, pulse(0.85f)), Curve(Property::ScaleY, pulse(0.85f))})},
            {"Shake", Clip("CounterShake", 0.3f, {Curve(Property::PositionX, shake)})},
        };
        for (const char* state : {"Income", "Spend", "Shake"}) {
            // Wrapping one side in std::string compares the text; two plain `const char*` values
            // would compare addresses.
            const std::string trigger = state == std::string("Income")  ? "income"
                                        : state == std::string("Spend") ? "spend"
                                                                        : "shake";
            c->transitions.push_back({"", state, {{trigger, anim::ConditionMode::If}}, false, 1.0f, true});
            // Without a condition, the way back to "Idle" depends on the exit time alone, so each
            // effect returns by itself and needs no second trigger.
            anim::Transition back{state, "Idle", {}};
            back.hasExitTime = true;
            c->transitions.push_back(back);
        }
        return c;
    }();
    return made;
}

namespace {

// The clips that use this helper drive Alpha, which needs a canvas group on the object. An
// existing group is kept, so an object that already has one does not get a second.
anim::Animator& AddAnimator(engine::GameObject& object, std::shared_ptr<const anim::AnimatorController> controller,
                            anim::Animator::UpdateMode mode) {
    if (!object.GetComponent<ui::CanvasGroup>()) object.AddComponent<ui::CanvasGroup>();
    auto& animator = object.AddComponent<anim::Animator>();
    animator.controller = std::move(controller);
    animator.updateMode = mode;
    return animator;
}

}  // namespace

anim::Animator& AddScreenAnimator(engine::GameObject& screen) {
    return AddAnimator(screen, ScreenAnimations(), anim::Animator::UpdateMode::Normal);
}

anim::Animator& AddDialogAnimator(engine::GameObject& dialog) {
    return AddAnimator(dialog, DialogAnimations(), anim::Animator::UpdateMode::UnscaledTime);
}

anim::Animator& AddTaskRowAnimator(engine::GameObject& row) {
    return AddAnimator(row, TaskRowAnimations(), anim::Animator::UpdateMode::UnscaledTime);
}

// Skips the shared helper because the counter clips drive only scale and x, so no canvas group is
// needed. The update mode stays at the animator's default.
anim::Animator& AddCounterAnimator(engine::GameObject& counter) {
    auto& animator = counter.AddComponent<anim::Animator>();
    animator.controller = CounterAnimations();
    return animator;
}

}  // namespace content
