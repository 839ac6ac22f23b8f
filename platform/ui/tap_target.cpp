/*
 * Finds a named object, takes the centre of its screen rectangle and asks the interface what a
 * pointer would hit there. `AimAt` fills a `TapAim` once; `reaches` and `whyNot` then judge that
 * snapshot without casting again, so aim afresh after the interface changes.
 */
#include "platform/ui/tap_target.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace ui {

bool TapAim::reaches() const {
    if (!element) return false;
    // Climbs from the hit towards the root, so a label inside a button counts as the button. With
    // no hit the loop does not run.
    for (const engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
        if (&t->gameObject() == element) return true;
    }
    return false;
}

std::string TapAim::whyNot(std::string_view name) const {
    if (!element) return "no " + std::string(name) + " on the screen";
    if (reaches()) return {};
    return std::string(name) + " is covered by " + (hit ? hit->name : std::string("nothing that takes the pointer"));
}

engine::GameObject* FindActiveObject(const engine::Scene& scene, std::string_view name) {
    engine::GameObject* found = nullptr;
    scene.ForEachObject([&](engine::GameObject& o) {
        // The walk goes on after a match, but `found` keeps the first one.
        if (!found && o.name == name && o.activeInHierarchy()) found = &o;
    });
    return found;
}

TapAim AimAt(const UISystem& system, const engine::Scene& scene, std::string_view name) {
    TapAim aim;
    aim.element = FindActiveObject(scene, name);
    const RectTransform* rect = aim.element ? aim.element->GetComponent<RectTransform>() : nullptr;
    if (!rect) {
        // Not an interface element: nothing a finger can press.
        aim.element = nullptr;
        return aim;
    }
    aim.point = rect->ScreenRect().center();
    aim.hit = system.Raycast(aim.point);
    return aim;
}

}  // namespace ui
