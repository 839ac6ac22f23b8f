#pragma once
// The garage's equipment screen: every item the car on show can carry in the main grid, the
// items mounted on it in the equipped grid (three places), and a header for the selected card
// with its picture, title, rarity and description. A card's buttons equip, unequip and upgrade
// its item; an upgrade costs the level's blueprint parts and its coins. Every change is saved at
// once, reported to the event hub and shown on the car.
//
// An item is owned from level 1. Parts and levels are read the forgiving way a damaged save needs:
// a level at or past the last counts as the last (so the price shown is the price paid), negative
// parts count as none, and a level that needs no parts shows a full bar.

#include <vector>

#include "core/data/car_properties.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace ui {
class Image;
class Text;
class VerticalLayoutGroup;
}  // namespace ui
namespace localization {
class LocalizedText;
}
namespace anim {
class Animator;
}
struct EquipmentData;
class InventoryManager;

enum class SlotState : int { Empty = 1, Locked = 2, Normal = 4, Selected = 8 };
enum class SlotVariant : int { Inventory = 1, Header = 2, Equiped = 4 };
inline bool Has(SlotState state, SlotState flag) { return (int(state) & int(flag)) != 0; }

// How far a card's parts go toward its next level.
struct PartsProgress {
    static constexpr float kBarWidth = 224.0f;
    int stuck = 0;
    int need = 0;
    float share = 0.0f;       // 0..1; 1 when the level needs no parts
    float fillOffset = 0.0f;  // the fill's width offset: −224 empty, 0 full
    bool enough = false;
};
PartsProgress ProgressOf(int stuck, int need);

// The last level of an item (its level list's count − 1, at least 0), and a saved level brought
// inside 0..last.
int LastLevel(const EquipmentScriptableObj& item);
int ClampedLevel(const EquipmentScriptableObj& item, int savedLevel);

// A part of a card shown only in some states and variants.
class EquipmentSlotUIComponent : public engine::Component {
public:
    int turnOnAtSlotState = 0;    // SlotState mask: shown when the card shares a flag
    int turnOnAtSlotVariant = 7;  // SlotVariant mask: shown when it holds the card's variant
};

// A card of the equipment screen. The selected card shows its own buttons under it: equip or
// take off, and upgrade with the coin price (the upgrade button is a state part shown on a selected
// main-grid card, hidden again at the item's last level). After every refresh the card's state
// dopplers follow the parts they mirror.
class InventorySlotBtn : public engine::Component {
public:
    // The buttons' column sits this far under the card's bottom edge; a card of the equipped grid,
    // at the foot of the screen, lays its buttons over its own lower part.
    static constexpr int kButtonsPadding = 16;
    static constexpr int kEquippedButtonsPadding = -64;

    bool selected = false;
    SlotVariant slotVariant = SlotVariant::Inventory;
    const EquipmentScriptableObj* item = nullptr;
    engine::Ref<ui::Image> cardBackground, itemImage, progressBarFill, progressBarUpArrow;
    engine::Ref<ui::Text> levelTxt, stuckNumText, upgradePrice;
    engine::Ref<engine::GameObject> isApplyedObject, progressBar, equip, unequip, upgrade;
    engine::Ref<ui::VerticalLayoutGroup> buttonsContainer;
    engine::Ref<anim::Animator> progressBarAnimator;
    bool canUpgrade = false;
    SlotState slotState = SlotState::Empty;
    int shakes = 0;              // "not enough parts" shakes played
    int cachedSiblingIndex = 0;  // its place among its siblings when made

    void Awake() override;
    void AddItem(const EquipmentScriptableObj* newItem);
    void Emptify();
    void Select();
    void Deselect();
    void UpdateSlotState();
    void OnClick();
    // The card's own buttons, for its item.
    void OnClickEquip();
    void OnClickUnequip();
    void OnClickUpgrade();
    void OnNotEnoughBlueprintParts();
    const EquipmentData* Data() const;

    engine::Ref<InventoryManager> manager;

private:
    void UpdateDetails(const EquipmentData& data);
};

class Inventory : public engine::Component {
public:
    std::vector<engine::Ref<InventorySlotBtn>> SlotBtns;

    // False when the grid holds the item already or has no free card.
    bool AddItem(const EquipmentScriptableObj* item);
    void RemoveItem(const EquipmentScriptableObj* item);
    void RemoveAllItems();
    void SelectItem(const EquipmentScriptableObj* item);
    void DeselectItem(const EquipmentScriptableObj* item);
    bool HasFreeSlot() const;
    bool CheckForDublicate(const EquipmentScriptableObj* item) const;
    bool CheckIfAnyCanBeUpgraded() const;
    void UpdateItem(const EquipmentScriptableObj* item);
    void UpdateItems();
    InventorySlotBtn* Find(const EquipmentScriptableObj* item) const;
};

// The selected item's title, rarity and description, with its picture on a card of its own
// (variant Header: no buttons).
class InventoryHeader : public engine::Component {
public:
    engine::Ref<localization::LocalizedText> title, rarity, description;
    engine::Ref<InventorySlotBtn> image;

    void UpdateHeader(const InventorySlotBtn& card);
};

class InventoryManager : public engine::Component {
public:
    // The garage's screen; null once that garage is gone.
    static InventoryManager* Instance();

    engine::Ref<Inventory> InventoryMain, InventoryEquiped;
    engine::Ref<InventoryHeader> inventoryHeader;
    engine::Ref<InventorySlotBtn> selectedSlot;
    std::vector<EquipmentInfo> itemsInfo;
    // Raised on every equip and unequip (the car on show refreshes its equipment).
    engine::Event<> CarEquipmentUpgradeEvent;
    // Raised after the marks may have changed (the garage's equipment button listens).
    engine::Event<> EquipmentMarksChanged;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void RebuildInventory();
    void UpdateInventory();
    void FillInventoryGrid();
    [[nodiscard]] bool EquipItem(const EquipmentScriptableObj* item);
    [[nodiscard]] bool UnequipItem(const EquipmentScriptableObj* item);
    [[nodiscard]] bool UpgradeSelectedItem();
    EquipmentData* GetCurrentEquipmentData(const EquipmentScriptableObj* item) const;
    void Select(InventorySlotBtn& card);
    bool AnyCanBeUpgraded() const;

private:
    void Changed();
    engine::Ref<engine::Component> switcher_;
    engine::EventToken spawnToken_;
};
