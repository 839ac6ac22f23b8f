/*
 * Copies the service's banner state to the screen objects each frame, rewriting the text only when
 * the banner's id changes.
 */
#include "services/notifications/notification_banner_view.h"

#include "platform/engine/game_object.h"
#include "platform/services/desktop_notifications.h"
#include "platform/ui/graphic.h"

void NotificationBannerView::LateUpdate() {
    const services::NotificationBanner* state = notifications ? &notifications->banner() : nullptr;
    const bool visible = state && state->visible;
    engine::GameObject* shown = banner.Get();
    if (!shown) return;
    if (shown->activeSelf() != visible) shown->SetActive(visible);
    if (!visible) {
        // Forgetting the id makes a banner that returns under the same id write its text again.
        shownId_ = 0;
        return;
    }
    if (state->id == shownId_) return;
    shownId_ = state->id;
    if (ui::Text* line = text.Get())
        line->SetText(state->title.empty() ? state->text : state->title + "\n" + state->text);
}
