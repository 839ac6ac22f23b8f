#pragma once
// What a desktop player sees while the stand-in network shows an advert: a full-screen panel
// over everything with "Advert", the seconds left, and a close button. It mirrors the client's
// panel each frame (the countdown itself runs in the client on real time, so a paused game
// still counts down) and closes it when the button is pressed.

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace services {
class DesktopAdClient;
}
namespace ui {
class Button;
class Text;
}  // namespace ui

class AdvertPanelView : public engine::Component {
public:
    static constexpr const char* kCloseButton = "AdvertCloseButton";
    static constexpr const char* kTitle = "Advert";

    services::DesktopAdClient* client = nullptr;  // null: nothing is drawn
    engine::Ref<engine::GameObject> panel;        // shown while an advert is on screen
    engine::Ref<ui::Text> countdown;
    engine::Ref<ui::Button> closeButton;

    void Start() override;
    void LateUpdate() override;

private:
    int shownSeconds_ = -1;
};
