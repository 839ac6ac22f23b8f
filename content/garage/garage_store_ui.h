#pragma once
// The garage's shop: the shop button with its badge, the store dialog with the day's deals and a
// tab for each fixed list (boxes, hard currency, coins), the countdown to the next deals, and one
// tile template per payment kind (a free gift, an advert, coins, hard currency), box offers in a
// tile of their own that names and pictures the box.

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class Style;
class UIDialogsManager;

namespace content {

namespace garage_names {
inline constexpr const char* kShopButton = "ShopButton";
inline constexpr const char* kShopBadge = "ShopButtonBadge";
inline constexpr const char* kStoreDialog = "StoreDialog";
inline constexpr const char* kStoreClose = "StoreDialogClose";
inline constexpr const char* kStoreDealsTab = "StoreDealsTab";
inline constexpr const char* kStoreBoxesTab = "StoreBoxesTab";
inline constexpr const char* kStoreHardTab = "StoreHardCurrencyTab";
inline constexpr const char* kStoreCoinsTab = "StoreCoinsTab";
inline constexpr const char* kDailyDealsTimer = "DailyDealsTimer";
// The tile templates, by payment kind.
inline constexpr const char* kOfferFreeTemplate = "UI/Offers/Free";
inline constexpr const char* kOfferAdTemplate = "UI/Offers/Ad";
inline constexpr const char* kOfferCoinsTemplate = "UI/Offers/Coins";
inline constexpr const char* kOfferNutsTemplate = "UI/Offers/Nuts";
inline constexpr const char* kOfferAdBoxTemplate = "UI/Offers/AdBox";
inline constexpr const char* kOfferNutsBoxTemplate = "UI/Offers/NutsBox";
inline constexpr const char* kOfferCoinsBoxTemplate = "UI/Offers/CoinsBox";
inline constexpr const char* kOfferFreeBoxTemplate = "UI/Offers/FreeBox";
}  // namespace garage_names

void BuildStoreInterface(engine::GameObject& canvas, const Style& style, UIDialogsManager& dialogs);
void RegisterStoreTemplates(engine::Engine& engine);

}  // namespace content
