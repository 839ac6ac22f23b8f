#pragma once
// The "Garage" scene as an editor would have laid it out: the car on show on its spawn point
// under a camera and a light, and the interface canvas for a phone held in landscape (reference
// 1920x1080): the previous and next buttons with the car counter, the play button, the selected
// track's panel, the two view buttons, the upgrade buttons with their confirm dialog and the
// downgrade switch, and the unlock and rent panel of a locked car.

#include <string>

namespace engine {
class Engine;
class GameObject;
class Scene;
}  // namespace engine

namespace content {

void BuildGarageScene(engine::Scene& scene);
// The garage's object templates (the language list's entry).
void RegisterGarageTemplates(engine::Engine& engine);

// Names of the garage's buttons, for the window's mouse and for the tests that press them.
namespace garage_names {
inline constexpr const char* kPrev = "PrevCarButton";
inline constexpr const char* kNext = "NextCarButton";
inline constexpr const char* kPlay = "PlayButton";
inline constexpr const char* kCoinBalance = "CoinBalance";
inline constexpr const char* kHardCurrencyBalance = "HardCurrencyBalance";
inline constexpr const char* kToGarage = "ToGarageButton";
inline constexpr const char* kToStreet = "ToStreetButton";
inline constexpr const char* kDowngradeToggle = "DowngradeToggle";
inline constexpr const char* kUnlock = "UnlockButton";
inline constexpr const char* kRent = "RentButton";
inline constexpr const char* kAccept = "UpgradeAcceptButton";
inline constexpr const char* kReject = "UpgradeRejectButton";
inline constexpr const char* kStreetScreen = "Screen Outdoor";
inline constexpr const char* kGarageScreen = "Screen Garage";
inline constexpr const char* kEquipmentScreen = "Screen Equipment";
inline constexpr const char* kEquipmentButton = "EquipmentButton";
inline constexpr const char* kEquipmentBack = "EquipmentBackButton";
// An equipment card's own buttons: the card's name followed by these ("InventoryMainCard3EquipButton").
inline constexpr const char* kEquip = "EquipButton";
inline constexpr const char* kUnequip = "UnequipButton";
inline constexpr const char* kEquipmentUpgrade = "UpgradeButton";
inline constexpr const char* kEquipmentTab = "EquipmentTab";
inline constexpr const char* kPaintTab = "PaintTab";
inline constexpr const char* kPaintBuy = "PaintBuyButton";
inline constexpr const char* kLanguageDialog = "LanguageSelectDialog";
inline constexpr const char* kLanguageItemTemplate = "UI/LanguageItem";
inline constexpr const char* kSettings = "SettingsButton";
inline constexpr const char* kSettingsDialog = "SettingsDialog";
inline constexpr const char* kSettingsClose = "SettingsCloseButton";
inline constexpr const char* kCreditsDialog = "CreditsDialog";
// "UpgradeButton0" ... in panel order.
std::string UpgradeButtonName(int index);
// "PaintCard0" ... in scheme order.
std::string PaintCardName(int index);
}  // namespace garage_names

}  // namespace content
