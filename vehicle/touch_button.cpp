/*
 * Works out the button's state from whether it is pressed now and was pressed last frame.
 */
#include "vehicle/touch_button.h"

void TouchButton::Update() {
    if (pressed_)
        state = pressedLastFrame_ ? ButtonState::Held : ButtonState::PressedDown;
    else
        state = pressedLastFrame_ ? ButtonState::Released : ButtonState::None;
}
