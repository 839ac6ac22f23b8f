#pragma once
// The desktop's stand-in for a phone's heads-up notification: a strip at the top of the screen
// with the notification's title and text, shown for as long as the service keeps its banner up.

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace services {
class DesktopNotifications;
}
namespace ui {
class Text;
}

class NotificationBannerView : public engine::Component {
public:
    const services::DesktopNotifications* notifications = nullptr;  // null: nothing is drawn
    engine::Ref<engine::GameObject> banner;
    engine::Ref<ui::Text> text;

    void LateUpdate() override;

private:
    int shownId_ = 0;
};
