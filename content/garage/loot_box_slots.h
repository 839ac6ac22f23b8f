#pragma once
// The garage's row of four loot-box slots and the loot-box dialog they bring up.

#include <string>

namespace engine {
class GameObject;
}
class Style;
class UIDialogsManager;

namespace content {

namespace loot_box_names {
inline constexpr const char* kDialog = "LootBoxDialog";
inline constexpr const char* kStart = "LootBoxStart";
inline constexpr const char* kWatchAd = "LootBoxWatchAd";
inline constexpr const char* kUnlockNow = "LootBoxUnlockNow";
inline constexpr const char* kOpenNow = "LootBoxOpenNow";
inline constexpr const char* kClose = "LootBoxClose";
inline std::string Slot(int index) { return "LootBoxSlot" + std::to_string(index); }
}  // namespace loot_box_names

void BuildLootBoxSlots(engine::GameObject& canvas, const Style& style, UIDialogsManager& dialogs);

}  // namespace content
