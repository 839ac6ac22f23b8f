#pragma once
// What covers the game from outside it, as an editor would have laid it out: the toast each
// content scene's dialog queue posts short messages to, and, in the main scene, the canvas over
// everything where the desktop stand-ins draw an advert and a notification banner.

namespace engine {
class Transform;
}
class UIDialogsManager;
class AdvertPanelView;
class NotificationBannerView;

namespace content {

// The canvas orders: the toast over the scene's own interface, the stand-ins over the fader.
inline constexpr int kToastCanvasOrder = 900;
inline constexpr int kServiceOverlayCanvasOrder = 1100;

// A toast on a canvas of its own under `parent`, linked to the scene's dialog queue.
void BuildToast(engine::Transform& parent, UIDialogsManager& dialogs);

struct ServiceOverlay {
    AdvertPanelView* advert = nullptr;
    NotificationBannerView* banner = nullptr;
};
// The stand-ins' canvas: both views start hidden and without a service to mirror.
ServiceOverlay BuildServiceOverlay();

}  // namespace content
