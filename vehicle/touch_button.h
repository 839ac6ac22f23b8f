#pragma once
// An on-screen button's state, edge by edge: pressed this frame, held, released this frame, or
// idle. The touch handler calls PressDown and Release; readers look at `state` during Update.

#include "platform/engine/component.h"

enum class ButtonState { None = 0, PressedDown = 1, Released = 2, Held = 3 };

class TouchButton : public engine::Component {
public:
    ButtonState state = ButtonState::None;

    void PressDown() { pressed_ = true; }
    void Release() { pressed_ = false; }
    bool pressed() const { return pressed_; }

    void Update() override;
    // The frame is done: what is pressed now is what was pressed last frame.
    void LateUpdate() override { pressedLastFrame_ = pressed_; }

private:
    bool pressed_ = false;
    bool pressedLastFrame_ = false;
};
