#pragma once
// Aiming a finger at an interface element by its name, as the autopilot and the tests that play
// the game through its buttons do: the centre of the element's rectangle on screen, and what the
// pointer would land on there. A tap "reaches" the element when the top-most hit is the element
// or something inside it; otherwise the hit names what covers it.

#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace ui {

class UISystem;

struct TapAim {
    engine::GameObject* element = nullptr;  // null: no active element of that name
    glm::vec2 point{-1.0f};                 // screen point of the tap
    engine::GameObject* hit = nullptr;      // the top-most element under the point, or null

    bool reaches() const;
    // Why a tap would not reach the element, for a log line: "no X on the screen",
    // "X is covered by Y"; empty when it reaches.
    std::string whyNot(std::string_view name) const;
};

// The first object of that name in the scene that is active in the hierarchy, or null.
engine::GameObject* FindActiveObject(const engine::Scene& scene, std::string_view name);

TapAim AimAt(const UISystem& system, const engine::Scene& scene, std::string_view name);

}  // namespace ui
