#pragma once
// The garage's four loot-box slots and the loot-box dialog. A slot shows its box, colour, unlock
// price, ad mark and timer by the state of its record; a tap opens a delivered box or brings up
// the dialog, where the player starts a delivery, shortens it with a rewarded ad, pays hard
// currency to open the box at once, or opens a delivered box, and sees what the box may hold.

#include <string>
#include <vector>

#include "core/dialogs/abstract_dialog.h"
#include "core/screens/abstract_timer.h"
#include "core/save/save_enums.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

class UIDialogsManager;
namespace ui {
class Button;
class CanvasGroup;
class Image;
class Text;
}  // namespace ui

class LootBoxDialog;

// The run's count of loot boxes picked up, out of 3.
class LootBoxDisplay : public engine::Component {
public:
    engine::Ref<ui::Text> counter;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnLootBoxPickedUp(int count);
    bool subscribed_ = false;
};

// Flag sets of slot states.
constexpr int StateFlag(LootBoxSlotStateEnum state) { return int(state); }

// A part of a slot shown only in some states.
class LootBoxUIComponent : public engine::Component {
public:
    int turnOnAtSlotState = 0;  // flags of LootBoxSlotStateEnum
    engine::Ref<ui::CanvasGroup> canvasGroup;

    void Awake() override;
    void UpdateState(LootBoxSlotStateEnum state);
};

// The time a slot's box takes (or has left) to arrive.
class LootBoxTimer : public AbstractTimer {
public:
    int lootBoxIndex = 0;
    void UpdateTimer() override;
};

class LootBoxUISlot : public engine::Component {
public:
    LootBoxSlotStateEnum slotState = LootBoxSlotStateEnum::None;
    engine::Ref<ui::Text> priceToOpen;
    engine::Ref<ui::Image> card;
    engine::Ref<ui::Image> lootbox;
    engine::Ref<engine::GameObject> indicator;
    std::vector<engine::Ref<LootBoxUIComponent>> uiComponents;
    std::vector<engine::Ref<LootBoxTimer>> timersUI;
    int index = 0;  // the slot's place in the row

    void UpdateSlot(LootBoxSlotStateEnum state);
    void UpdateSlot() { UpdateSlot(slotState); }
};

class LootBoxUIPanel : public engine::Component {
public:
    std::vector<engine::Ref<LootBoxUISlot>> lootBoxUISlots;
    engine::Ref<LootBoxDialog> lootBoxDialog;
    engine::Ref<UIDialogsManager> dialogsManager;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnClickLootBox(int index);
    void OpenLootBox(int index);
    void UpdateLootBoxInventory();

private:
    bool subscribed_ = false;
};

class LootBoxDialog : public AbstractDialog {
public:
    engine::Ref<LootBoxUIPanel> lootBoxPanel;
    engine::Ref<ui::Text> dialogTitle;
    engine::Ref<ui::Image> mainImage;
    engine::Ref<LootBoxTimer> lootBoxTimer;
    engine::Ref<ui::Button> watchAds, startUnlock, unlockNow, openNow;
    engine::Ref<ui::Text> unlockNowPrice;
    engine::Ref<engine::GameObject> otherLootBoxIsUnlocking;
    engine::Ref<ui::Text> coins, totalCards;
    engine::Ref<engine::GameObject> guaranteedContainer, rarityContainer;
    struct GuarantedLootItem {
        engine::Ref<ui::Text> count, rarity;
        std::vector<engine::Ref<ui::Image>> images;
    };
    std::vector<GuarantedLootItem> guaranteedCards;
    std::vector<engine::Ref<ui::Text>> rarityChances;

    static constexpr const char* kHardCurrencySprite = "ui_garage_currency_hard";

    void Awake() override { StartUp(); }
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnApplicationFocus(bool hasFocus) override;

    void UpdateDialog(int index);
    void UpdateDialog();
    int lootBoxIndex() const { return lootBoxIndex_; }

    void StartUnlockClick();
    void WatchAdsClick();
    void UnlockNowClick();
    void OpenNowClick();
    void OnAdWatched();

private:
    void OnQueueUpdated();

    int lootBoxIndex_ = 0;
    bool updateDialog_ = false;
    bool adWatched_ = false;
    bool subscribed_ = false;
};
