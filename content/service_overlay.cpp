/*
 * Builds the UI that sits over a scene's own interface: a toast on one canvas, an advert panel and
 * a notification banner sharing another. Small helpers create a scaled canvas, place rectangles on
 * it and add text, and the builders combine them into widgets. Each builder then hands the
 * finished objects to a component through plain pointers: the toast goes to the dialog queue it is
 * given, the two views back to the caller. Nothing is shown or timed here; that is left to those
 * components.
 */
#include "content/service_overlay.h"

#include <string>

#include "content/ui_animations.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/style/style.h"
#include "platform/engine/game_object.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "services/ads/advert_panel_view.h"
#include "services/notifications/notification_banner_view.h"

namespace content {
namespace {

using engine::GameObject;

// A null parent leaves the canvas without one, as the service overlay does; the toast's canvas
// hangs under the transform its caller passes.
GameObject& Canvas(const std::string& name, engine::Transform* parent, int order) {
    GameObject& object = ui::CreateUIObject(name, parent);
    object.AddComponent<ui::Canvas>().sortingOrder = order;
    auto& scaler = object.AddComponent<ui::CanvasScaler>();
    scaler.referenceResolution = {1920.0f, 1080.0f};
    scaler.matchWidthOrHeight = 0.5f;
    return object;
}

// An element anchored at `anchor` (pivot likewise), at `position` with `size` in canvas units;
// a zero size with anchors 0..1 fills the parent.
GameObject& Element(const std::string& name, engine::Transform& parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                    glm::vec2 position, glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f}) {
    // The new object must already carry a RectTransform, since the pointer is dereferenced
    // unchecked on the next line.
    GameObject& object = ui::CreateUIObject(name, &parent);
    auto& rect = *object.GetComponent<ui::RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = pivot;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return object;
}

GameObject& Filling(const std::string& name, engine::Transform& parent) {
    return Element(name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0});
}

// Adds the text component without a string, so the caller either calls SetText on the result or
// leaves the content to another component.
ui::Text& Words(GameObject& object, float size, engine::Color color,
                ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter) {
    auto& text = object.AddComponent<ui::Text>();
    text.fontSize = size;
    text.color = color;
    text.alignment = alignment;
    // Labels let the pointer through, so the X on the close button does not take the press meant
    // for the button beneath it.
    text.raycastTarget = false;
    return text;
}

constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr engine::Color kAdvertBackdrop{0.06f, 0.07f, 0.10f, 1.0f};
constexpr engine::Color kCloseButton{0.85f, 0.85f, 0.88f, 1.0f};
// Also the toast's background when no style is loaded.
constexpr engine::Color kBannerStrip{0.12f, 0.13f, 0.16f, 0.94f};

// The view sits on the canvas rather than on the panel it controls, so hiding the panel does not
// deactivate the view itself.
AdvertPanelView& BuildAdvert(GameObject& canvas) {
    auto& view = canvas.AddComponent<AdvertPanelView>();
    GameObject& panel = Filling("AdvertPanel", canvas.transform());
    // Opaque and in the pointer's way: nothing of the game is reachable under an advert.
    auto& backdrop = panel.AddComponent<ui::Image>();
    backdrop.color = kAdvertBackdrop;
    backdrop.sprite = "panel";
    backdrop.type = ui::Image::Type::Sliced;
    Words(Element("AdvertTitle", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80}, {1200, 200}), 140, kWhite)
        .SetText(AdvertPanelView::kTitle);
    view.countdown = &Words(
        Element("AdvertCountdown", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -120}, {400, 140}), 96, kWhite);
    // Anchor and pivot are both the top right corner, so the 140-unit square covers 40 to 180
    // units in from the top and right edges.
    GameObject& close =
        Element(AdvertPanelView::kCloseButton, panel.transform(), {1, 1}, {1, 1}, {-40, -40}, {140, 140}, {1, 1});
    auto& image = close.AddComponent<ui::Image>();
    // This is the colour constant above, not AdvertPanelView::kCloseButton, which names the
    // object.
    image.color = kCloseButton;
    image.sprite = "button";
    image.type = ui::Image::Type::Sliced;
    auto& button = close.AddComponent<ui::Button>();
    button.targetGraphic = &image;
    Words(Filling("AdvertCloseLabel", close.transform()), 80, kAdvertBackdrop).SetText("X");
    view.panel = &panel;
    view.closeButton = &button;
    panel.SetActive(false);
    return view;
}

NotificationBannerView& BuildBanner(GameObject& canvas) {
    auto& view = canvas.AddComponent<NotificationBannerView>();
    GameObject& banner =
        Element("NotificationBanner", canvas.transform(), {0.5f, 1}, {0.5f, 1}, {0, -24}, {1100, 150}, {0.5f, 1});
    auto& strip = banner.AddComponent<ui::Image>();
    strip.color = kBannerStrip;
    strip.sprite = "button";
    strip.type = ui::Image::Type::Sliced;
    strip.raycastTarget = false;  // a glance, not a button: taps go to the game below
    // With stretched anchors the size is added to the parent's: 1100x150 less 60 and 20 leaves
    // 1040x130, a margin of 30 at the sides and 10 above and below.
    view.text =
        &Words(Element("NotificationBannerText", banner.transform(), {0, 0}, {1, 1}, {0, 0}, {-60, -20}), 40, kWhite);
    view.banner = &banner;
    banner.SetActive(false);
    return view;
}

}  // namespace

void BuildToast(engine::Transform& parent, UIDialogsManager& dialogs) {
    GameObject& canvas = Canvas("ToastCanvas", &parent, kToastCanvasOrder);
    GameObject& toastObject = Filling("Toast", canvas.transform());
    // Low in the middle, above the garage's play button and the run's pedals.
    GameObject& content = Element("ToastContent", toastObject.transform(), {0.5f, 0}, {0.5f, 0}, {0, 300}, {1000, 140});
    // The style may be absent, so both colours below have a fallback. They are read once here, and
    // a later style change does not reach a toast already built.
    const Style* style = Style::Instance();
    auto& window = content.AddComponent<ui::Image>();
    window.color = style ? style->colors.tabNormal : kBannerStrip;
    window.sprite = "button";
    window.type = ui::Image::Type::Sliced;
    window.raycastTarget = false;
    GameObject& message = Element("ToastMessage", content.transform(), {0, 0}, {1, 1}, {0, 0}, {-60, -20});
    Words(message, 44, style ? style->colors.mainText : kWhite);
    AddDialogAnimator(toastObject);
    auto& toast = toastObject.AddComponent<Toast>();
    // The localized text goes on the same object as the Text that Words added, and the toast sets
    // its message through it.
    toast.description = &message.AddComponent<localization::LocalizedText>();
    dialogs.toast = &toast;
}

// The returned pointers refer to components on the canvas object and hold no ownership, so they
// are valid only while that object lives.
ServiceOverlay BuildServiceOverlay() {
    GameObject& canvas = Canvas("ServiceOverlayCanvas", nullptr, kServiceOverlayCanvasOrder);
    ServiceOverlay overlay;
    overlay.banner = &BuildBanner(canvas);
    overlay.advert = &BuildAdvert(canvas);
    return overlay;
}

}  // namespace content
