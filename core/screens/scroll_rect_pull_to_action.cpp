/*
 * Turns a list's scroll position into a pull gesture. OnScroll drives the icon's angle and alpha
 * until the threshold, where Act fires the event and starts Spin; OnEndDrag can also call Act on
 * release. The triggered flag joins them: Act sets it, and only a return to the top in OnScroll
 * clears it.
 */
#include "core/screens/scroll_rect_pull_to_action.h"

#include <algorithm>

#include "core/style/style.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace {

constexpr float kArmedBelow = 1.01f;      // the list back at its top re-arms the pull
constexpr float kTurnsPerUnit = 3600.0f;  // icon degrees per unit of pull
constexpr float kSpinTo = 1080.0f;        // degrees the icon spins to after acting
constexpr float kSpinSeconds = 1.0f;

}  // namespace

void ScrollRectPullToAction::Start() {
    if (!scrollRect) scrollRect = gameObject().GetComponent<ui::ScrollRect>();
    if (ui::ScrollRect* list = scrollRect.Get()) {
        // Remembered apart from scrollRect, so OnDestroy unsubscribes from this same list even if
        // the public field has been changed since.
        subscribed_ = list;
        list->onValueChanged.Add(this, &ScrollRectPullToAction::OnScroll);
    }
}

void ScrollRectPullToAction::OnDestroy() {
    if (ui::ScrollRect* list = subscribed_.Get()) list->onValueChanged.Remove(this, &ScrollRectPullToAction::OnScroll);
    subscribed_ = nullptr;
}

void ScrollRectPullToAction::SetZAngle(float degrees) {
    angle_ = degrees;
    if (ui::RectTransform* icon = pullImageRect.Get()) {
        glm::vec3 euler = icon->transform().localEulerAngles();
        euler.z = degrees;
        icon->transform().SetLocalEulerAngles(euler);
    }
}

void ScrollRectPullToAction::OnScroll(glm::vec2 position) {
    const float y = position.y;
    const Style* style = Style::Instance();
    ui::Image* icon = pullImage.Get();
    if (y <= kArmedBelow) {
        if (icon && style) icon->color = style->colors.mainText;
        triggered = false;
        return;
    }
    if (triggered) return;
    // The angle reaches 0 at the threshold: with 1.75, a pull to 1.5 gives -0.25 * 3600 = -900
    // degrees.
    SetZAngle((y - pullToActionThreshold) * kTurnsPerUnit);
    // From faint at the top (y = 1) to full at the threshold.
    const float span = pullToActionThreshold - 1.0f;
    // At y = 1.5 with a threshold of 1.75, t is 0.5 / 0.75, about 0.67, and alpha about 0.77. A
    // threshold of 1 or less skips the division and shows the icon at full alpha.
    const float t = span > 0.0f ? std::clamp((y - 1.0f) / span, 0.0f, 1.0f) : 1.0f;
    if (icon) icon->color.a = 0.3f + (1.0f - 0.3f) * t;
    if (y >= pullToActionThreshold) {
        Act();
        if (icon && style) icon->color = style->colors.buttonColorPositive;
    }
}

void ScrollRectPullToAction::OnEndDrag(ui::PointerEventData&) {
    const ui::ScrollRect* list = scrollRect.Get();
    if (!triggered && list && list->verticalNormalizedPosition() >= pullToActionThreshold) Act();
}

void ScrollRectPullToAction::Act() {
    // Set before the handlers run, so a position change they cause past the threshold cannot act a
    // second time.
    triggered = true;
    onEndPullDown.Invoke();
    // Ends a spin left from an earlier pull, so two routines do not write the angle at once.
    StopAllCoroutines();
    StartCoroutine(Spin());
}

engine::Routine ScrollRectPullToAction::Spin() {
    const float from = angle_;
    float progress = 0.0f;
    while (progress < kSpinSeconds) {
        progress += engine::Time::deltaTime();  // game time
        // The cap makes the last step land exactly on 1080 degrees, three whole turns, which
        // leaves the icon upright.
        SetZAngle(from + (kSpinTo - from) * std::min(progress / kSpinSeconds, 1.0f));
        co_await engine::NextFrame{};
    }
}
