/*
 * Turns pointer events and code calls into control state: a button's click, a toggle's on/off
 * value, a slider's number. Pointer handlers check `IsInteractable` first, while the value setters
 * called from code skip that check. Toggle and slider changes both end in a private `Set`, which
 * stores the value, refreshes the visuals and raises the event last, so listeners see the finished
 * state. Toggles join their group while enabled and leave it when disabled; the group and the
 * toggle call each other to keep a single choice.
 */
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace ui {

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

void Selectable::Select() {
    if (UISystem* system = UISystem::Current()) system->SetSelected(&gameObject());
}

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

// Toggle groups.

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    // `SetGroup` and `OnEnable` may both register the same toggle, so a repeat is ignored and it
    // keeps its place in the order.
    for (const auto& t : toggles_) {
        if (t.Get() == &toggle) return;
    }
    toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    // Entries whose toggle no longer exists are dropped in the same pass.
    std::erase_if(toggles_, [&](const engine::Ref<Toggle>& t) { return !t || t.Get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
    for (const auto& ref : toggles_) {
        Toggle* t = ref.Get();
        if (!t || t == &toggle) continue;
        t->Set(false, sendCallback);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const engine::Ref<Toggle>& t) { return t && t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (const auto& t : toggles_) {
        if (t && t->isOn()) on.push_back(t.Get());
    }
    return on;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool allowed = allowSwitchOff;
    // Lifted for the loop, since a must-choose group would otherwise refuse to switch off its last
    // toggle.
    allowSwitchOff = true;
    for (const auto& t : toggles_) {
        if (t) t->Set(false, sendCallback);
    }
    allowSwitchOff = allowed;
}

void ToggleGroup::Start() {
    // A group that must keep one choice starts with one: the first registered toggle.
    if (allowSwitchOff || AnyTogglesOn()) return;
    for (const auto& t : toggles_) {
        if (t && t->isActiveAndEnabled()) {
            t->SetIsOn(true);
            return;
        }
    }
}

// Toggles.

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(*this);
    group_ = group;
    if (group && isActiveAndEnabled()) {
        group->RegisterToggle(*this);
        // A toggle that joins while on wins over the current choice: the others go off and their
        // listeners are told.
        if (isOn_) group->NotifyToggleOn(*this);
    }
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group_.Get()) {
        g->RegisterToggle(*this);
        if (isOn_) g->NotifyToggleOn(*this);
    }
    if (Graphic* mark = graphic.Get()) mark->SetEnabled(isOn_);
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(*this);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    ToggleGroup* g = group_.Get();
    const bool grouped = g && isActiveAndEnabled();
    if (!on && grouped && !g->allowSwitchOff) {
        // The chosen entry of a must-choose group stays on until another is chosen.
        bool another = false;
        // With A on and B off, clicking A finds no other active toggle and is refused. Clicking B
        // marks B on first, so when the group then switches A off, B counts as the other one and A
        // gives way.
        for (Toggle* t : g->ActiveToggles()) another = another || t != this;
        if (!another) return;
    }
    isOn_ = on;
    // The others switch off before this toggle's own event, so its listeners find the group
    // already settled.
    if (on && grouped) g->NotifyToggleOn(*this, notify);
    if (Graphic* mark = graphic.Get()) mark->SetEnabled(on);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    SetIsOn(!isOn_);
}

// Sliders.

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    // A NaN would pass through the clamp unchanged, so it becomes the low end here.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    const bool changed = v != value_;
    value_ = v;
    // Runs even when the value is the same, because the range or direction may have changed since
    // the last call.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(v);
}

float Slider::normalizedValue() const {
    // Avoids dividing by zero. A reversed range still works: min 10, max 0 and value 7.5 give -2.5
    // / -10 = 0.25.
    if (minValue == maxValue) return 0.0f;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::UpdateVisuals() {
    const int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // At t = 0.25, a left-to-right fill spans anchors 0 to 0.25 with the handle at 0.25;
    // right-to-left it spans 0.75 to 1 with the handle at 0.75.
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin[axis] = reversed ? 1.0f - t : 0.0f;
        fill->anchorMax[axis] = reversed ? 1.0f : t;
    }
    if (RectTransform* handle = handleRect.Get()) {
        const float at = reversed ? 1.0f - t : t;
        handle->anchorMin[axis] = at;
        handle->anchorMax[axis] = at;
    }
}

void Slider::ValueFromPointer(glm::vec2 screenPoint) {
    // Measured in the handle's parent when there is a handle, else in the slider's rectangle.
    const RectTransform* area = nullptr;
    if (RectTransform* handle = handleRect.Get()) area = handle->parentRect();
    if (!area) area = GetComponent<RectTransform>();
    if (!area) return;
    const Rect r = area->rect();
    const glm::vec2 local = area->ScreenToLocal(screenPoint);
    const int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    const float length = r.size()[axis];
    // Written as a negation so that a NaN length is turned away along with zero and negative ones.
    if (!(length > 0.0f)) return;
    // With the area starting at -50 and 200 long, a local 0 gives 50 / 200 = 0.25, or 0.75 for a
    // reversed direction.
    float t = (local[axis] - r.min()[axis]) / length;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& event) {
    if (!IsInteractable()) return;
    ValueFromPointer(event.position);
}

void Slider::OnDrag(PointerEventData& event) {
    if (!IsInteractable()) return;
    ValueFromPointer(event.position);
}

}  // namespace ui
