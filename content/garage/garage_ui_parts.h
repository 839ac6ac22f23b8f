#pragma once
// The garage interface's building blocks: an element at an anchor, a picture, a label, a text
// that follows the language and a button with its label. Positions are canvas units from the
// anchor, sizes in canvas units.

#include <string>

#include <glm/vec2.hpp>

#include "platform/engine/color.h"
#include "platform/ui/graphic.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
namespace localization {
class LocalizedText;
}
namespace ui {
class Button;
class Toggle;
class ToggleGroup;
}  // namespace ui

namespace content {

struct Box {
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 position{0.0f, 0.0f};
    glm::vec2 size{100.0f, 100.0f};
};

engine::GameObject& Element(const std::string& name, engine::Transform& parent, const Box& box);
ui::Image& Picture(const std::string& name, engine::Transform& parent, const Box& box, engine::Color color,
                   std::string sprite = {});
ui::Text& Label(const std::string& name, engine::Transform& parent, const Box& box, float fontSize, engine::Color color,
                ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter);
// A text that follows the language: the key's text now and after every language change.
localization::LocalizedText& Localized(ui::Text& text, const std::string& key);
Box Fill();
// Fills the parent.
void Stretch(engine::GameObject& object);

struct MadeButton {
    ui::Button* button = nullptr;
    ui::Image* image = nullptr;
    ui::Text* label = nullptr;
};

MadeButton MakeButton(const std::string& name, engine::Transform& parent, const Box& box, engine::Color color,
                      const std::string& labelKey, float fontSize, engine::Color textColor);

// A tab of `group` in the tab colours: it shows `page` while it is on, and wears `selected`.
struct TabLook {
    engine::Color normal;
    engine::Color selected;
    engine::Color text;
    float fontSize = 40.0f;
};
ui::Toggle& MakeTab(const std::string& name, const std::string& labelKey, engine::Transform& parent, const Box& box,
                    ui::ToggleGroup& group, engine::GameObject& page, const TabLook& look);

}  // namespace content
