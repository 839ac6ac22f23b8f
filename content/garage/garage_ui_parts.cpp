/*
 * Makes the small pieces that the garage's screens are put together from. Element creates an
 * object and places its rectangle, Picture and Label add one graphic to it, and MakeButton and
 * MakeTab combine those with a control. Callers get references to the made components, and nothing
 * is kept here between calls.
 */
#include "content/garage/garage_ui_parts.h"

#include "platform/engine/game_object.h"
#include "platform/localization/localization.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"

namespace content {

engine::GameObject& Element(const std::string& name, engine::Transform& parent, const Box& box) {
    engine::GameObject& object = ui::CreateUIObject(name, &parent);
    auto& rect = *object.GetComponent<ui::RectTransform>();
    // Both anchors are one point, so sizeDelta is the real size. With anchor and pivot {0, 1} and
    // position {40, -150}, the top left corner lands 40 right of and 150 below the parent's.
    rect.anchorMin = rect.anchorMax = box.anchor;
    rect.pivot = box.pivot;
    rect.anchoredPosition = box.position;
    rect.sizeDelta = box.size;
    return object;
}

ui::Image& Picture(const std::string& name, engine::Transform& parent, const Box& box, engine::Color color,
                   std::string sprite) {
    auto& image = Element(name, parent, box).AddComponent<ui::Image>();
    image.color = color;
    image.sprite = std::move(sprite);
    return image;
}

ui::Text& Label(const std::string& name, engine::Transform& parent, const Box& box, float fontSize, engine::Color color,
                ui::TextAnchor alignment) {
    auto& text = Element(name, parent, box).AddComponent<ui::Text>();
    text.fontSize = fontSize;
    text.color = color;
    text.alignment = alignment;
    text.raycastTarget = false;
    return text;
}

localization::LocalizedText& Localized(ui::Text& text, const std::string& key) {
    auto& localized = text.gameObject().AddComponent<localization::LocalizedText>();
    localized.SetText(localization::LocalizedString(key));
    return localized;
}

// A box without area: what is made with it stays invisible until Stretch is called.
Box Fill() { return Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }

void Stretch(engine::GameObject& object) {
    auto& rect = *object.GetComponent<ui::RectTransform>();
    // With the anchors on the parent's corners, sizeDelta is a difference from the parent's size,
    // so zero means equal.
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    rect.anchoredPosition = {0, 0};
}

MadeButton MakeButton(const std::string& name, engine::Transform& parent, const Box& box, engine::Color color,
                      const std::string& labelKey, float fontSize, engine::Color textColor) {
    MadeButton made;
    made.image = &Picture(name, parent, box, color, "button");
    made.image->type = ui::Image::Type::Sliced;
    made.button = &made.image->gameObject().AddComponent<ui::Button>();
    made.button->targetGraphic = made.image;
    // Without a key no label is made and made.label stays null; check it before use.
    if (!labelKey.empty()) {
        made.label = &Label(name + "Label", made.image->transform(), Fill(), fontSize, textColor);
        Stretch(made.label->gameObject());
        Localized(*made.label, labelKey);
    }
    return made;
}

ui::Toggle& MakeTab(const std::string& name, const std::string& labelKey, engine::Transform& parent, const Box& box,
                    ui::ToggleGroup& group, engine::GameObject& page, const TabLook& look) {
    ui::Image& image = Picture(name, parent, box, look.normal, "button");
    image.type = ui::Image::Type::Sliced;
    Localized(Label(name + "Label", image.transform(), Fill(), look.fontSize, look.text), labelKey);
    // The label is the tab's first child, hence index 0.
    Stretch(image.transform().GetChild(0)->gameObject());
    auto& toggle = image.gameObject().AddComponent<ui::Toggle>();
    toggle.targetGraphic = &image;
    toggle.SetGroup(&group);
    const engine::Ref<engine::GameObject> pageRef(&page);
    const engine::Ref<ui::Image> imageRef(&image);
    // look is copied because callers may pass a temporary. The handler runs on changes only, so
    // the caller sets the starting page.
    toggle.onValueChanged.Add([pageRef, imageRef, look](bool on) {
        if (pageRef) pageRef->SetActive(on);
        if (imageRef) imageRef->color = on ? look.selected : look.normal;
    });
    return toggle;
}

}  // namespace content
