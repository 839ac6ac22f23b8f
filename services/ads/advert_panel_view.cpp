/*
 * Mirrors the ad client's panel state into the scene: LateUpdate pulls visibility and the seconds
 * left, while the close button just tells the client, and the panel hides once the state says so.
 */
#include "services/ads/advert_panel_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/services/desktop_ads.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

void AdvertPanelView::Start() {
    if (ui::Button* button = closeButton.Get()) {
        const engine::Ref<AdvertPanelView> self(this);
        button->onClick.AddOwned(this, [self] {
            if (self && self->client) self->client->ClosePanel();
        });
    }
}

void AdvertPanelView::LateUpdate() {
    const services::AdPanelState* state = client ? &client->panel() : nullptr;
    const bool visible = state && state->visible;
    engine::GameObject* shown = panel.Get();
    if (!shown) return;
    if (shown->activeSelf() != visible) shown->SetActive(visible);
    if (!visible) {
        // The count below is clamped to 0 or more, so -1 can't match it and the next showing
        // writes its text afresh.
        shownSeconds_ = -1;
        return;
    }
    // Whole seconds, rounded up: "1" until the very end.
    const int seconds = int(std::ceil(std::max(state->secondsLeft, 0.0f)));
    // Skips rewriting an unchanged text: 2.9 and 2.1 both round up to 3.
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    if (ui::Text* text = countdown.Get()) text->SetText(std::to_string(seconds));
}
