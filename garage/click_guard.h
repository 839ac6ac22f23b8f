#pragma once
// Garage buttons run their targets through a guard: whatever a target throws is logged with the
// button's name and goes no further, so one broken action never stops the game.

#include <exception>
#include <functional>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/ui/selectable.h"

namespace Garage {

inline void AddGuardedClick(ui::Button& button, const engine::Object* owner, std::function<void()> action) {
    const std::string name = button.gameObject().name;
    button.onClick.AddOwned(owner, [name, action = std::move(action)] {
        try {
            action();
        } catch (const std::exception& error) {
            engine::Debug::LogError("button " + name + ": " + error.what());
        } catch (...) {
            engine::Debug::LogError("button " + name + ": unknown failure");
        }
    });
}

}  // namespace Garage
