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

constexpr float kSlide = 240.0f;     // canvas units a screen slides while it fades
constexpr float kAway = 100000.0f;   // where a hidden screen waits, out of the pointer's reach
constexpr float kPopFrom = 0.9f;

anim::ClipPtr Clip(std::string name, float length, std::vector<CurveBinding> curves, std::vector<std::string> endEvents = {}) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->curves = std::move(curves);
    for (std::string& e : endEvents) clip->events.push_back({length, std::move(e), {}});
    return clip;
}

CurveBinding Curve(Property property, AnimationCurve curve) { return {"", property, std::move(curve)}; }

// "show" and "hide" from any state, each playing its clip once.
std::shared_ptr<anim::AnimatorController> ShowHideController() {
    auto c = std::make_shared<anim::AnimatorController>();
    c->parameters = {{"show", anim::ParameterType::Trigger}, {"hide", anim::ParameterType::Trigger}};
    c->defaultState = "Hidden";
    c->transitions = {{"", "Show", {{"show", anim::ConditionMode::If}}},
                      {"", "Hide", {{"hide", anim::ConditionMode::If}}}};
    return c;
}

}  // namespace

std::shared_ptr<const anim::AnimatorController> ScreenAnimations() {
    static const std::shared_ptr<const anim::AnimatorController> made = [] {
        auto c = ShowHideController();
        const float t = kScreenAnimationSeconds;
        c->states = {
            {"Hidden", Clip("ScreenHidden", 0.0f, {Curve(Property::Alpha, AnimationCurve::Constant(0, 0, 0)),
                                                   Curve(Property::PositionX, AnimationCurve::Constant(0, 0, kAway))})},
            {"Show", Clip("ScreenShow", t, {Curve(Property::Alpha, AnimationCurve::Linear(0, 0, t, 1)),
                                            Curve(Property::PositionX, AnimationCurve::EaseInOut(0, kSlide, t, 0))},
                          {"OnShowAnimationEnd"})},
            {"Hide", Clip("ScreenHide", t, {Curve(Property::Alpha, AnimationCurve::Linear(0, 1, t, 0)),
                                            Curve(Property::PositionX, AnimationCurve::EaseInOut(0, 0, t, -kSlide))},
                          {"OnHideAnimationFinished"})},
        };
        // Once faded out the screen steps aside, so its buttons take no clicks.
        anim::Transition away{"Hide", "Hidden", {}};
        away.hasExitTime = true;
        away.exitTime = 1.0f;
        c->transitions.push_back(away);
        return c;
    }();
    return made;
}

std::shared_ptr<const anim::AnimatorController> DialogAnimations() {
    static const std::shared_ptr<const anim::AnimatorController> made = [] {
        auto c = ShowHideController();
        const float t = kDialogAnimationSeconds;
        c->states = {
            {"Hidden", nullptr},
            {"Show", Clip("DialogShow", t, {Curve(Property::Alpha, AnimationCurve::Linear(0, 0, t, 1)),
                                            Curve(Property::ScaleX, AnimationCurve::EaseInOut(0, kPopFrom, t, 1)),
                                            Curve(Property::ScaleY, AnimationCurve::EaseInOut(0, kPopFrom, t, 1))})},
            {"Hide", Clip("DialogHide", t, {Curve(Property::Alpha, AnimationCurve::Linear(0, 1, t, 0)),
                                            Curve(Property::ScaleX, AnimationCurve::EaseInOut(0, 1, t, kPopFrom)),
                                            Curve(Property::ScaleY, AnimationCurve::EaseInOut(0, 1, t, kPopFrom))},
                          {"OnHideAnimationFinished", "DialogAnimOutFinish"})},
        };
        return c;
    }();
    return made;
}

namespace {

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

}  // namespace content
