/*
 * Draws the run's box counter, the garage's slots and the loot-box dialog from the saved slot
 * records, and turns taps into calls on LootBoxSystem. The slot and dialog code keeps only an
 * index and looks the record up again when needed, so no copy of a box can go stale.
 * OnQueueUpdated drives the redraw: the panel hands each record's state to its slot, and the
 * dialog refills itself while visible. A tap enters through the panel, which opens the box or
 * fills and posts the dialog; the dialog hands openings back to the panel. After a rewarded ad the
 * redraw waits for LateUpdate and the delivery note for the next gain of focus.
 */
#include "progression/loot_box_ui.h"

#include <cstdio>

#include "core/dialogs/dialogs_manager.h"
#include "core/events/event_trigger_creator.h"
#include "core/style/style.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "progression/economics_manager.h"
#include "progression/loot_box_system.h"
#include "services/ads/ad_manager.h"

namespace {

using State = LootBoxSlotStateEnum;

// Returns a pointer into the save's own list, so changes made through it reach the save. Fetch it
// anew for each action instead of storing it, since a resized list would leave it dangling. With 4
// records, index 3 is the last that gives one; 4 and -1 give null, as does a missing data
// controller.
LootBoxDescription* SlotRecord(int index) {
    DataController* data = DataController::Instance();
    if (!data || index < 0) return nullptr;
    std::vector<LootBoxDescription>& slots = data->PendingLootBoxes();
    return size_t(index) < slots.size() ? &slots[size_t(index)] : nullptr;
}

// The shortest decimal form of a percentage: 12.5, 3, 0.25.
std::string Percent(float chance) {
    char text[32];
    // The g format keeps six significant digits and drops trailing zeros, so the float 0.1,
    // slightly off once widened to double, still prints as 0.1%.
    std::snprintf(text, sizeof text, "%g%%", double(chance));
    return text;
}

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}

// A GameObject reference picks the plain overload above; this one serves component references and
// switches the whole object that carries the component.
template <class T>
void SetShown(const engine::Ref<T>& component, bool shown) {
    if (T* c = component.Get()) c->gameObject().SetActive(shown);
}

}  // namespace

// ---- The run's counter

void LootBoxDisplay::Start() {
    if (ui::Text* text = counter.Get()) text->SetText("0/3");
}

void LootBoxDisplay::OnEnable() {
    // The flag is set only once a hub was there to subscribe to, so an enable without a hub leaves
    // the next enable free to try again.
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance(); hub && !subscribed_) {
        hub->LootBoxPickedUp.Add(this, &LootBoxDisplay::OnLootBoxPickedUp);
        subscribed_ = true;
    }
}

void LootBoxDisplay::OnDisable() {
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance(); hub && subscribed_) {
        hub->LootBoxPickedUp.Remove(this, &LootBoxDisplay::OnLootBoxPickedUp);
    }
    // Cleared even when the hub is already gone, or a later enable would take itself for
    // subscribed and never hear a new hub.
    subscribed_ = false;
}

// The event's own count is ignored; the text shows the system's running total at the moment of the
// call.
void LootBoxDisplay::OnLootBoxPickedUp(int) {
    const LootBoxSystem* system = LootBoxSystem::Instance();
    if (ui::Text* text = counter.Get(); text && system)
        text->SetText(std::to_string(system->LootBoxPickedUpNum) + "/3");
}

// ---- Slot parts

void LootBoxUIComponent::Awake() {
    if (!canvasGroup) canvasGroup = gameObject().GetComponent<ui::CanvasGroup>();
    // Reached with an empty reference only when none was assigned and the object carries none, so
    // an existing group is never doubled.
    if (!canvasGroup) canvasGroup = &gameObject().AddComponent<ui::CanvasGroup>();
}

// Hides the part through its canvas group and leaves the object active. The two input flags must
// change together with alpha, or an invisible part would still take taps.
void LootBoxUIComponent::UpdateState(LootBoxSlotStateEnum state) {
    ui::CanvasGroup* group = canvasGroup.Get();
    if (!group) return;
    // States act as bits: a part flagged for two states shows in either, and a mask of 0 shows in
    // none.
    const bool on = (turnOnAtSlotState & StateFlag(state)) != 0;
    group->alpha = on ? 1.0f : 0.0f;
    group->blocksRaycasts = on;
    group->interactable = on;
}

// Sets timespan in seconds before the base update runs. A box in delivery gives the time left,
// negative once overdue; any other gives its full duration, so 30 minutes become 1800. Without a
// record or definition the previous time stays and the base update is skipped.
void LootBoxTimer::UpdateTimer() {
    const LootBoxSystem* system = LootBoxSystem::Instance();
    const LootBoxDescription* record = SlotRecord(lootBoxIndex);
    const LootBoxScriptableObj* definition = system && record ? system->GetLootBoxScriptableObj(*record) : nullptr;
    if (!definition) return;
    timespan = record->State == State::InDelivery ? system->DateSpanRemaining(*record).count()
                                                  : double(definition->MinutesToUnlock) * 60.0;
    AbstractTimer::UpdateTimer();
}

void LootBoxUISlot::UpdateSlot(LootBoxSlotStateEnum state) {
    // Stored before the lookups, so the overload without arguments repeats this state even if this
    // call finds no record and returns early.
    slotState = state;
    const LootBoxSystem* system = LootBoxSystem::Instance();
    const LootBoxDescription* record = SlotRecord(index);
    if (!system || !record) return;
    for (const auto& part : uiComponents) {
        if (LootBoxUIComponent* p = part.Get()) p->UpdateState(state);
    }
    if (ui::Text* price = priceToOpen.Get()) price->SetText(std::to_string(system->UnlockCost(*record)));
    // A record without a definition leaves the previous picture and colour in place.
    if (const LootBoxScriptableObj* definition = system->GetLootBoxScriptableObj(*record)) {
        if (ui::Image* picture = lootbox.Get()) picture->sprite = definition->Sprite;
        if (ui::Image* tint = card.Get()) tint->color = definition->Colors.normal;
    }
    SetShown(indicator, record->RewardedAds);
    for (const auto& timer : timersUI) {
        LootBoxTimer* t = timer.Get();
        if (!t) continue;
        // The index has to be set before UpdateTimer, which finds its record through it.
        t->lootBoxIndex = index;
        t->UpdateTimer();
        // Only a delivery counts down; in other states the timer shows a fixed duration and needs
        // no ticking.
        if (state == State::InDelivery) t->StartTimerUpdate();
    }
}

// ---- Panel

void LootBoxUIPanel::Start() {
    if (LootBoxSystem* system = LootBoxSystem::Instance()) system->UpdateQueue();
}

void LootBoxUIPanel::OnEnable() {
    if (LootBoxSystem* system = LootBoxSystem::Instance(); system && !subscribed_) {
        system->OnQueueUpdated.Add(this, &LootBoxUIPanel::UpdateLootBoxInventory);
        subscribed_ = true;
    }
}

void LootBoxUIPanel::OnDisable() {
    if (LootBoxSystem* system = LootBoxSystem::Instance(); system && subscribed_) {
        system->OnQueueUpdated.Remove(this, &LootBoxUIPanel::UpdateLootBoxInventory);
    }
    subscribed_ = false;
}

// Pairs slot i with record i and skips whichever side is missing. Only the state is passed on:
// UpdateSlot reads the rest through the slot's own index, so that index must equal the slot's
// place in this list.
void LootBoxUIPanel::UpdateLootBoxInventory() {
    for (size_t i = 0; i < lootBoxUISlots.size(); ++i) {
        LootBoxUISlot* slot = lootBoxUISlots[i].Get();
        const LootBoxDescription* record = SlotRecord(int(i));
        if (slot && record) slot->UpdateSlot(record->State);
    }
}

void LootBoxUIPanel::OnClickLootBox(int index) {
    LootBoxSystem* system = LootBoxSystem::Instance();
    const LootBoxDescription* record = SlotRecord(index);
    if (!system || !record) return;
    switch (record->State) {
        // The correction comes before UpdateDialog, which looks the record up again and so shows
        // whatever the correction changed.
        case State::CanStartOpen: system->CorrectIndexIfNewbieBox(index); [[fallthrough]];
        case State::Waiting:
        case State::InDelivery:
            if (LootBoxDialog* dialog = lootBoxDialog.Get()) {
                dialog->UpdateDialog(index);
                if (UIDialogsManager* dialogs = dialogsManager.Get()) dialogs->PostDialog(*dialog);
            }
            break;
        case State::ReadyToOpen:
        // An Opened record takes the same path as a delivered one, so a tap on a box left in that
        // state asks for its opening again instead of doing nothing.
        case State::Opened: OpenLootBox(index); break;
        default: break;
    }
}

// Shared by slot taps and the dialog's buttons. The returned reward is dropped because crediting
// the cards belongs to the system's opening flow. The dialog is closed even when the system
// declines to open the box.
void LootBoxUIPanel::OpenLootBox(int index) {
    LootBoxSystem* system = LootBoxSystem::Instance();
    LootBoxDescription* record = SlotRecord(index);
    if (!system || !record) return;
    (void)system->OpenLootBox(*record);
    if (UIDialogsManager* dialogs = dialogsManager.Get()) dialogs->CloseDialog(lootBoxDialog.Get());
}

// ---- Dialog

void LootBoxDialog::OnEnable() {
    if (LootBoxSystem* system = LootBoxSystem::Instance(); system && !subscribed_) {
        system->OnQueueUpdated.Add(this, &LootBoxDialog::OnQueueUpdated);
        subscribed_ = true;
    }
}

void LootBoxDialog::OnDisable() {
    if (LootBoxSystem* system = LootBoxSystem::Instance(); system && subscribed_)
        system->OnQueueUpdated.Remove(this, &LootBoxDialog::OnQueueUpdated);
    subscribed_ = false;
}

void LootBoxDialog::OnQueueUpdated() {
    // A hidden dialog needs no refresh, because the panel fills it for the tapped slot before
    // posting it.
    if (visible) UpdateDialog();
}

void LootBoxDialog::LateUpdate() {
    AbstractDialog::LateUpdate();
    if (!updateDialog_) return;
    // Lowered before the redraw, so one request causes one redraw and several within a frame
    // collapse into one.
    updateDialog_ = false;
    UpdateDialog();
}

void LootBoxDialog::UpdateDialog(int index) {
    // This index also decides which slot the dialog's buttons act on later.
    lootBoxIndex_ = index;
    UpdateDialog();
}

void LootBoxDialog::UpdateDialog() {
    LootBoxSystem* system = LootBoxSystem::Instance();
    const LootBoxDescription* record = SlotRecord(lootBoxIndex_);
    // An emptied slot has state None; returning here keeps the last contents on screen instead of
    // drawing a box that no longer exists.
    if (!system || !record || record->State == State::None) return;
    const LootBoxScriptableObj* definition = system->GetLootBoxScriptableObj(*record);
    if (!definition) return;

    const int cost = system->UnlockCost(*record);
    if (ui::Text* price = unlockNowPrice.Get())
        price->SetText(std::to_string(cost) + "<sprite name=\"" + kHardCurrencySprite + "\">");
    if (ui::Image* picture = mainImage.Get()) picture->sprite = definition->Sprite;
    if (ui::Text* title = dialogTitle.Get()) {
        title->SetText(localization::LocalizedString(definition->Name).Value());
        title->color = definition->Colors.normal;
    }

    // Which buttons and notes the box's situation offers.
    const bool delivering = system->IsDelivering();
    // The row's state and this box's state are separate questions. With slot 0 in delivery and
    // slot 2 waiting, the dialog for slot 2 shows its timer, the note about the other box and the
    // pay button; for slot 0 it drops the note and adds the ad button if the record allows ads.
    const bool mine = record->State == State::InDelivery;
    bool timer = false, note = false, start = false, ad = false, now = false, open = false;
    if (delivering) {
        timer = true;
        note = !mine;
        ad = mine && record->RewardedAds;
        now = true;
    } else if (record->State == State::ReadyToOpen) {
        open = true;
    } else if (record->State != State::Opened) {
        // Nothing is on its way and this box is not delivered yet, so the start button appears
        // alone; paying is offered only while some delivery runs. An Opened box reaches no branch
        // and gets no buttons.
        timer = true;
        start = true;
    }
    if (LootBoxTimer* t = lootBoxTimer.Get()) {
        t->lootBoxIndex = lootBoxIndex_;
        // The timer's parent is switched, so everything placed beside the timer in it comes and
        // goes too.
        if (engine::Transform* parent = t->transform().parent()) parent->gameObject().SetActive(timer);
        if (timer) {
            t->Show();
            t->UpdateTimer();
            if (mine) t->StartTimerUpdate();
        } else {
            t->Hide();
        }
    }
    SetShown(otherLootBoxIsUnlocking, note);
    for (const auto* button : {&startUnlock, &watchAds, &unlockNow, &openNow}) SetShown(*button, false);
    SetShown(startUnlock, start);
    SetShown(watchAds, ad);
    SetShown(unlockNow, now);
    SetShown(openNow, open);

    // The contents: the coin range ends at the top amount a card can hold.
    const LootDescription& contents = definition->DropDescription;
    // CoinsRange.max is exclusive: a range of 100 to 201 reads as 100-200.
    if (ui::Text* c = coins.Get())
        c->SetText(std::to_string(definition->CoinsRange.min) + "-" + std::to_string(definition->CoinsRange.max - 1));
    if (ui::Text* total = totalCards.Get()) total->SetText("\u00d7" + std::to_string(contents.OtherCardsNum));
    const bool guaranteed = !contents.GuaranteedLoot.empty();
    SetShown(guaranteedContainer, guaranteed);
    SetShown(rarityContainer, guaranteed);
    const Style* style = Style::Instance();
    // Card widgets match the guaranteed entries by position. With 3 widgets and 2 entries the
    // third widget's count object is hidden; entries beyond the last widget are not drawn.
    for (size_t i = 0; i < guaranteedCards.size(); ++i) {
        const GuarantedLootItem& item = guaranteedCards[i];
        const bool shown = i < contents.GuaranteedLoot.size();
        if (item.count) item.count->gameObject().SetActive(shown);
        if (!shown) continue;
        const LootRarityCount& entry = contents.GuaranteedLoot[i];
        const size_t r = size_t(entry.Rarity);
        // The rarity serves as an index into the style's list, so it is checked first; without a
        // matching style the card falls back to white and an empty title.
        const bool styled = style && r < style->carKeyRarityStyle.size();
        const engine::Color color = styled ? style->carKeyRarityStyle[r].color : engine::Color{1, 1, 1, 1};
        for (size_t k = 0; k < item.images.size() && k < 2; ++k) {
            if (ui::Image* image = item.images[k].Get()) {
                image->color = color;
                // The second image is a faint copy at a fifth of the alpha. The full colour is
                // assigned afresh on the line above, so repeated redraws do not fade it further.
                if (k == 1) image->color.a *= 0.2f;
            }
        }
        if (ui::Text* count = item.count.Get()) {
            count->SetText("\u00d7" + std::to_string(entry.Count));
            count->color = color;
        }
        if (ui::Text* rarity = item.rarity.Get()) {
            rarity->SetText(styled ? localization::LocalizedString(style->carKeyRarityStyle[r].title).Value() : "");
            rarity->color = color;
        }
    }
    for (size_t i = 0; i < rarityChances.size(); ++i) {
        ui::Text* chance = rarityChances[i].Get();
        if (!chance) continue;
        // Chances also match by position, and labels without an entry are hidden.
        const bool shown = i < contents.OtherLoot.size();
        chance->gameObject().SetActive(shown);
        if (shown) chance->SetText(Percent(contents.OtherLoot[i].Chance));
    }
}

void LootBoxDialog::StartUnlockClick() {
    LootBoxSystem* system = LootBoxSystem::Instance();
    // No state check is needed here, since LootBoxDeliveryStart leaves alone a box that may not
    // start.
    if (LootBoxDescription* record = SlotRecord(lootBoxIndex_); system && record) system->LootBoxDeliveryStart(*record);
}

void LootBoxDialog::WatchAdsClick() {
    AdManager* ads = AdManager::Instance();
    if (!ads) return;
    // The ad reports back later, perhaps after the dialog is gone, so the callback holds a Ref and
    // tests it before use.
    ads->ShowRewardedAd(
        [ref = engine::Ref<LootBoxDialog>(this)](const auto&, const auto&) {
            if (ref) ref->OnAdWatched();
        },
        this);
}

void LootBoxDialog::UnlockNowClick() {
    LootBoxSystem* system = LootBoxSystem::Instance();
    EconomicsManager* economy = EconomicsManager::Instance();
    LootBoxDescription* record = SlotRecord(lootBoxIndex_);
    if (!system || !record) return;
    const int cost = system->UnlockCost(*record);
    // Without an economics manager this test is skipped and OpenWithHardCurrency alone decides.
    if (economy && !economy->CanBuyWithNuts(cost)) return;  // the balance shakes
    // Only the box in delivery has a delivery note to take back.
    const bool wasDelivering = record->State == State::InDelivery;
    // The state was read before this call because unlocking changes the record. A refusal ends
    // here, with the box unopened and its delivery note still standing.
    if (!system->OpenWithHardCurrency(lootBoxIndex_)) return;
    if (lootBoxPanel) lootBoxPanel->OpenLootBox(lootBoxIndex_);
    if (wasDelivering) system->CancelDeliveryNotification();
}

void LootBoxDialog::OpenNowClick() {
    if (lootBoxPanel) lootBoxPanel->OpenLootBox(lootBoxIndex_);
}

void LootBoxDialog::OnAdWatched() {
    LootBoxSystem* system = LootBoxSystem::Instance();
    if (LootBoxDescription* record = SlotRecord(lootBoxIndex_); system && record)
        system->SpeedUpWithRewardedAd(*record);
    updateDialog_ = true;
    // Stays set until a gain of focus uses it up.
    adWatched_ = true;
}

void LootBoxDialog::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) return;
    LootBoxSystem* system = LootBoxSystem::Instance();
    if (!system) return;
    // The queue is brought up to date first, so the state test below works on the record as it is
    // now and not as it was when the game lost focus.
    system->RequestUpdate();
    if (!adWatched_) return;
    // Cleared before the test, so a box that has arrived meanwhile uses the flag up too and no
    // later focus gain schedules a note for it.
    adWatched_ = false;
    // The note follows the new time only while that box is still on its way.
    const LootBoxDescription* record = SlotRecord(lootBoxIndex_);
    if (record && record->State == State::InDelivery && system->TimeRemaining(*record) > 0.0f)
        system->RescheduleDeliveryNotification(*record);
}
