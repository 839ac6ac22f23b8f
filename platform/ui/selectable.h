#pragma once
// The controls: `Button`, `Toggle` (alone or in a `ToggleGroup`) and `Slider`. A control acts
// only while it is interactable: its own flag set and every canvas group above allowing
// interaction. A control that is not interactable still catches the pointer through its
// graphic, so a locked button never lets a tap through to what lies behind it.

#include <vector>

#include <cstddef>  // event.h uses ptrdiff_t without including it

#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"

namespace ui {

class Selectable : public engine::Component {
public:
    bool interactable = true;
    engine::Ref<Graphic> targetGraphic;

    // The own flag, the canvas groups above, and the component being active and enabled.
    bool IsInteractable() const;
    // Makes this control the interface's selected one.
    void Select();
};

class Button final : public Selectable, public IPointerClickHandler {
public:
    // The click list; raise it from code with Press() (honours interactable) or onClick.Invoke().
    engine::Event<> onClick;

    void Press();
    void OnPointerClick(PointerEventData& event) override;
};

class Toggle;

// Keeps at most one of its toggles on; with allowSwitchOff unset, exactly one once any is on.
class ToggleGroup final : public engine::Component {
public:
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    // Switches every other registered toggle off.
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    // Toggles that are on, in registration order.
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);
    void Start() override;

private:
    std::vector<engine::Ref<Toggle>> toggles_;
};

class Toggle final : public Selectable, public IPointerClickHandler {
public:
    engine::Ref<Graphic> graphic;  // the check mark: enabled while on
    engine::Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the value changes. In a group that does not allow switching
    // off, the toggle that is on cannot be switched off by itself.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& event) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);

    bool isOn_ = false;
    engine::Ref<ToggleGroup> group_;
};

class Slider final : public Selectable, public IPointerDownHandler, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Direction direction = Direction::LeftToRight;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    engine::Ref<RectTransform> fillRect;    // stretched from the start to the value
    engine::Ref<RectTransform> handleRect;  // placed at the value
    engine::Event<float> onValueChanged;

    float value() const { return value_; }
    // Clamped to the range (either order of min and max) and rounded for whole numbers.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // 0..1 along the range; 0 when the range is empty.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;

private:
    void Set(float value, bool notify);
    void UpdateVisuals();
    void ValueFromPointer(glm::vec2 screenPoint);

    float value_ = 0.0f;
};

}  // namespace ui
