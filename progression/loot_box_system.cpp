/*
 * Runs the loot-box queue, whose slots live in the data controller's save. NextLootBox takes a New
 * box from a tier's drop cycle, QueueLootBox copies it into a free slot, and UpdateQueue marks it
 * CanStartOpen or Waiting. LootBoxDeliveryStart puts one box InDelivery, Update makes it
 * ReadyToOpen when its time is up, and OpenLootBox deals the cards and resets the slot; paying
 * hard currency skips the wait. ApplySettings has to come first, since definitions and cycles are
 * found through DropCycle. UnboxingInProgress keeps openings from overlapping.
 */
#include "progression/loot_box_system.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/clock/time_manager.h"
#include "core/events/event_trigger_creator.h"
#include "core/scenes/scene_controller.h"
#include "core/style/style.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "progression/economics_manager.h"
#include "core/save/balance.h"
#include "progression/loot_credit.h"

using engine::Debug;
using Security::SafeInt;

namespace {

constexpr int kMaxUnlockCost = 1000;
constexpr std::chrono::seconds kAdSpeedUp{3600};

bool IsOneOf(LootBoxSlotStateEnum state, std::initializer_list<LootBoxSlotStateEnum> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

}  // namespace

// The cycle is kept by address and must outlive its use here. The two rate values are copied, so a
// later change to them in the cycle takes another call.
void LootBoxSystem::ApplySettings(const LootBoxesDropCycle& cycle) {
    DropCycle = &cycle;
    referencyTime = cycle.referencyTime;
    referencyNutsCount = cycle.referencyNutsCount;
}

// ---- Life cycle

void LootBoxSystem::OnEnable() {
    // The flags keep a repeated OnEnable from subscribing twice. If a singleton does not exist
    // yet, its flag stays false and the next OnEnable tries again.
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance(); hub && !subscribedHub_) {
        hub->LootBoxPickedUp.Add(this, &LootBoxSystem::OnLootBoxPickedUp);
        subscribedHub_ = true;
    }
    if (SceneController* scenes = SceneController::Instance(); scenes && !subscribedScenes_) {
        scenes->AfterSceneLoad.Add(this, &LootBoxSystem::OnAfterSceneLoad);
        subscribedScenes_ = true;
    }
}

void LootBoxSystem::OnDisable() {
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance(); hub && subscribedHub_) {
        hub->LootBoxPickedUp.Remove(this, &LootBoxSystem::OnLootBoxPickedUp);
    }
    if (SceneController* scenes = SceneController::Instance(); scenes && subscribedScenes_) {
        scenes->AfterSceneLoad.Remove(this, &LootBoxSystem::OnAfterSceneLoad);
    }
    subscribedHub_ = false;
    subscribedScenes_ = false;
}

void LootBoxSystem::OnLootBoxPickedUp(int count) { LootBoxPickedUpNum += count; }

// Loading any other scene leaves the count alone, so it can still be read after the run.
void LootBoxSystem::OnAfterSceneLoad(SceneNamesEnum scene) {
    // The count is the run's own: every run starts from none.
    if (scene == SceneNamesEnum::LevelScene || scene == SceneNamesEnum::IntroScene) LootBoxPickedUpNum = 0;
}

void LootBoxSystem::Update() {
    std::vector<LootBoxDescription>* slots = Slots();
    if (!slots) return;
    DataController* data = DataController::Instance();
    // The end of a delivery is a stored date compared with the clock, so no progress is counted
    // frame by frame. The state changes before UpdateQueue is called, because IsDelivering must no
    // longer find this box if the waiting ones are to become CanStartOpen.
    for (size_t i = slots->size(); i-- > 0;) {
        LootBoxDescription& box = (*slots)[i];
        if (box.State != LootBoxSlotStateEnum::InDelivery || TimeRemaining(box) > 0.0f) continue;
        box.State = LootBoxSlotStateEnum::ReadyToOpen;
        data->SetLootBoxesDeliveredCount(data->LootBoxesDeliveredCount() + 1);
        UpdateQueue();
    }
}

// ---- Helpers

DateTime LootBoxSystem::Now() const {
    const TimeManager* clock = TimeManager::Instance();
    return clock ? clock->Now() : std::chrono::system_clock::now();
}

// Points into the save itself, so writing to a slot changes the saved data. A non-null result also
// proves that the data controller exists, which several callers rely on.
std::vector<LootBoxDescription>* LootBoxSystem::Slots() const {
    DataController* data = DataController::Instance();
    return data ? &data->PendingLootBoxes() : nullptr;
}

bool LootBoxSystem::AnySlot(LootBoxSlotStateEnum state) {
    const std::vector<LootBoxDescription>* slots = Slots();
    return slots && std::any_of(slots->begin(), slots->end(), [&](const auto& b) { return b.State == state; });
}

bool LootBoxSystem::QueueHasFreeSlot() { return AnySlot(LootBoxSlotStateEnum::None); }
bool LootBoxSystem::IsDelivering() { return AnySlot(LootBoxSlotStateEnum::InDelivery); }
bool LootBoxSystem::IsReadyToOpen() { return AnySlot(LootBoxSlotStateEnum::ReadyToOpen); }
bool LootBoxSystem::CanStartOpen() { return AnySlot(LootBoxSlotStateEnum::CanStartOpen); }

// Negative once the delivery date has passed; TimeRemaining cuts this off at zero.
std::chrono::duration<double> LootBoxSystem::DateSpanRemaining(const LootBoxDescription& box) const {
    return box.DeliveryTime() - Now();
}

float LootBoxSystem::TimeRemaining(const LootBoxDescription& box) const {
    return float(std::max(0.0, DateSpanRemaining(box).count()));
}

// A box in delivery is priced by the time left, others by their full delivery time. At 5 hard
// currency per 30 minutes, 45 minutes give 7.5, rounded up to 8. An overdue box costs 1, and from
// 6000 minutes on the price stays at 1000. Clamping before the cast keeps the value within int.
int LootBoxSystem::UnlockCost(const LootBoxDescription& box) const {
    float minutes = 0.0f;
    if (box.State == LootBoxSlotStateEnum::InDelivery) {
        minutes = float(DateSpanRemaining(box).count() / 60.0);
    } else if (const LootBoxScriptableObj* definition = GetLootBoxScriptableObj(box)) {
        minutes = definition->MinutesToUnlock;
    }
    // Without a rate from the data there is no sensible price: the dearest, never free.
    if (referencyTime <= 0 || referencyNutsCount <= 0 || !std::isfinite(minutes)) return kMaxUnlockCost;
    const float cost = std::ceil(minutes / float(referencyTime) * float(referencyNutsCount));
    return int(std::clamp(cost, 1.0f, float(kMaxUnlockCost)));
}

const LootBoxScriptableObj* LootBoxSystem::GetLootBoxScriptableObj(const LootBoxDescription& box) const {
    return DropCycle ? DropCycle->GetLootBoxSObjByType(box.Subtype, box.Rarity) : nullptr;
}

// Describes a box that never passes through the queue, so it starts as ReadyToOpen; the fields not
// set here keep their defaults.
LootBoxDescription LootBoxSystem::GenerateDescriptionFromLootBoxSObj(const LootBoxScriptableObj& box) {
    LootBoxDescription record;
    record.Tier = box.Tier;
    record.Rarity = box.RarityType;
    record.State = LootBoxSlotStateEnum::ReadyToOpen;
    return record;
}

// ---- The queue

LootBoxDescription LootBoxSystem::NextLootBox(LootBoxTierEnum tier) {
    DataController* data = DataController::Instance();
    const LootBoxesCycle* cycle = DropCycle ? DropCycle->DropCycles.Find(tier) : nullptr;
    const int length = cycle ? int(cycle->LootBoxesList.size()) : 0;
    // The controller is asked only when there is a cycle with entries, and -1 stands for the other
    // cases. The result is checked against the length because it indexes the list below.
    const int index = data && length > 0 ? data->GetNextLootBoxId(tier, length, NewbieBoxesCount) : -1;
    if (index < 0 || index >= length) {
        Debug::LogError("loot boxes: no drop cycle for tier " + std::to_string(int(tier)) + "; no box is given");
        return {};
    }
    data->SetLootBoxesPickedUpCount(data->LootBoxesPickedUpCount() + 1);
    const LootBoxPropsCyle& entry = cycle->LootBoxesList[size_t(index)];
    LootBoxDescription box;
    box.Tier = tier;
    box.Rarity = entry.LootBoxRarity;
    box.Subtype = entry.Subtype;
    box.RewardedAds = entry.RewardedAds;
    box.State = LootBoxSlotStateEnum::New;
    return box;
}

// Stores a copy in the first free slot. When none is free, the box is not kept and only
// UpdateQueue runs.
void LootBoxSystem::QueueLootBox(const LootBoxDescription& box) {
    std::vector<LootBoxDescription>* slots = Slots();
    if (!slots) return;
    if (QueueHasFreeSlot()) {
        for (LootBoxDescription& slot : *slots) {
            // Compares addresses, not contents: it catches a caller that passes a slot of the
            // queue itself.
            if (&slot == &box) return;  // already queued
            if (slot.State == LootBoxSlotStateEnum::None) {
                slot = box;
                break;
            }
        }
    }
    UpdateQueue();
}

void LootBoxSystem::AddBox() { QueueLootBox(NextLootBox(LootBoxTierEnum::Tier1)); }

// Has to follow each change of a slot's state. Boxes not yet started share one state: Waiting
// while another is in delivery, CanStartOpen otherwise. Boxes in delivery, ready or opened are
// left alone. The event fires even if nothing changed.
void LootBoxSystem::UpdateQueue() {
    if (std::vector<LootBoxDescription>* slots = Slots()) {
        const LootBoxSlotStateEnum waiting =
            IsDelivering() ? LootBoxSlotStateEnum::Waiting : LootBoxSlotStateEnum::CanStartOpen;
        for (LootBoxDescription& slot : *slots) {
            if (IsOneOf(slot.State, {LootBoxSlotStateEnum::New, LootBoxSlotStateEnum::Waiting,
                                     LootBoxSlotStateEnum::CanStartOpen})) {
                slot.State = waiting;
            }
        }
    }
    OnQueueUpdated.Invoke();
}

// ---- Delivery

int LootBoxSystem::ScheduleDeliveryNotification(const LootBoxScriptableObj& box, DateTime at) {
    // Callers make sure that the data controller exists. The stored id is overwritten, so an
    // earlier note must be cancelled before this call. Body and icon are stored too, which lets
    // RescheduleDeliveryNotification send the note again without the box definition.
    NotificationManager* notifications = NotificationManager::Instance();
    if (!notifications) return 0;
    const std::string text = localization::LocalizedString(box.Description).Value();
    // The delivery note wears the dialogs' title colour.
    const Style* style = Style::Instance();
    const int id = notifications->SendNotification({}, text, at, box.SmallIconId,
                                                   style ? style->colors.dialogTitle : engine::Color{1, 1, 1, 1});
    NotificationData& stored = DataController::Instance()->Notifications().BoxDeliveryTimeNotification;
    stored.Id = id;
    stored.Body = text;
    stored.Title.clear();
    stored.SmallIcon = box.SmallIconId;
    return id;
}

void LootBoxSystem::CancelDeliveryNotification() {
    DataController* data = DataController::Instance();
    NotificationManager* notifications = NotificationManager::Instance();
    if (data && notifications) notifications->CancelNotification(data->Notifications().BoxDeliveryTimeNotification.Id);
}

void LootBoxSystem::RescheduleDeliveryNotification(const LootBoxDescription& box) {
    DataController* data = DataController::Instance();
    NotificationManager* notifications = NotificationManager::Instance();
    if (!data || !notifications) return;
    NotificationData& stored = data->Notifications().BoxDeliveryTimeNotification;
    // The old id has to be used before the new one replaces it, or the earlier note could no
    // longer be cancelled.
    notifications->CancelNotification(stored.Id);
    const Style* style = Style::Instance();
    stored.Id = notifications->SendNotification({}, stored.Body, box.DeliveryTime(), stored.SmallIcon,
                                                style ? style->colors.dialogTitle : engine::Color{1, 1, 1, 1});
    stored.Title.clear();
}

// box must be the slot itself, not a copy, because UpdateQueue looks for the delivery in the save.
void LootBoxSystem::LootBoxDeliveryStart(LootBoxDescription& box) {
    DataController* data = DataController::Instance();
    const LootBoxScriptableObj* definition = GetLootBoxScriptableObj(box);
    if (!data || !definition) {
        Debug::LogError("loot boxes: no definition for the box; its delivery does not start");
        return;
    }
    // One delivery at a time: only a box that may start is started.
    if (box.State != LootBoxSlotStateEnum::CanStartOpen) {
        Debug::LogWarning("loot boxes: a box that is not ready to start was not started");
        return;
    }
    // The date and state are set before UpdateQueue, so that the other boxes turn to Waiting.
    // Saving comes last and so includes the id of the scheduled note.
    box.SetDeliveryTime(definition->GetDeliveryTime(Now()));
    box.State = LootBoxSlotStateEnum::InDelivery;
    UpdateQueue();
    ScheduleDeliveryNotification(*definition, box.DeliveryTime());
    data->SaveGameData();
}

void LootBoxSystem::SpeedUpWithRewardedAd(LootBoxDescription& box) {
    DataController* data = DataController::Instance();
    if (!data || box.State != LootBoxSlotStateEnum::InDelivery) return;
    if (NotificationManager* notifications = NotificationManager::Instance()) {
        notifications->CancelNotification(data->Notifications().BoxDeliveryTimeNotification.Id);
    }
    const auto left = std::chrono::duration_cast<DateTime::duration>(DateSpanRemaining(box));
    // With 40 minutes left, the delivery date moves to the present and no new note is scheduled;
    // with three hours left, two remain and a note is set for the new date. For an overdue box,
    // left is negative, and the zero keeps its date from moving later.
    if (left < kAdSpeedUp) {
        // Delivered at the next poll.
        box.SetDeliveryTime(box.DeliveryTime() - std::max(left, DateTime::duration::zero()));
        return;
    }
    box.SetDeliveryTime(box.DeliveryTime() - kAdSpeedUp);
    if (const LootBoxScriptableObj* definition = GetLootBoxScriptableObj(box)) {
        ScheduleDeliveryNotification(*definition, box.DeliveryTime());
    }
}

// Pays for the box but deals no cards: the slot becomes Opened, a state that OpenLootBox accepts.
// A failed payment leaves the slot and the counters as they were.
bool LootBoxSystem::OpenWithHardCurrency(int slotIndex) {
    std::vector<LootBoxDescription>* slots = Slots();
    if (!slots || slotIndex < 0 || size_t(slotIndex) >= slots->size()) return false;
    LootBoxDescription& box = (*slots)[size_t(slotIndex)];
    // Only a box still to deliver is worth paying for.
    if (!IsOneOf(box.State, {LootBoxSlotStateEnum::New, LootBoxSlotStateEnum::Waiting,
                             LootBoxSlotStateEnum::CanStartOpen, LootBoxSlotStateEnum::InDelivery})) {
        return false;
    }
    // Taken before the state changes, since UnlockCost prices a box by its state.
    const int cost = UnlockCost(box);
    DataController* data = DataController::Instance();
    if (EconomicsManager* economy = EconomicsManager::Instance()) {
        if (!economy->BuyWithNuts(cost)) return false;
    } else {
        if (data->HardCurrency().GetValue() < cost) return false;
        data->SetHardCurrency(AddToBalance(data->HardCurrency(), -int64_t(cost)));
    }
    box.State = LootBoxSlotStateEnum::Opened;
    // Counted here because Update counts only boxes that it finds in delivery.
    data->SetLootBoxesDeliveredCount(data->LootBoxesDeliveredCount() + 1);
    UpdateQueue();
    return true;
}

// ---- Opening

std::optional<LootBoxReward> LootBoxSystem::OpenLootBox(LootBoxDescription& box) {
    // The flag stays set until LootBoxOpenFinished. A listening opening stage therefore has to
    // call that method when it is done, or further openings are refused.
    if (UnboxingInProgress) return std::nullopt;
    // A box still on its way is not opened for free.
    if (!IsOneOf(box.State, {LootBoxSlotStateEnum::ReadyToOpen, LootBoxSlotStateEnum::Opened})) {
        Debug::LogWarning("loot boxes: a box that was not delivered was not opened");
        return std::nullopt;
    }
    DataController* data = DataController::Instance();
    UnboxingInProgress = true;
    // A copy, because box may be a slot that is reset below while the record is still needed.
    const LootBoxDescription opened = box;
    const LootBoxScriptableObj* definition = GetLootBoxScriptableObj(box);
    if (!definition) Debug::LogError("loot boxes: no definition for the box; it opens empty");
    const LootBoxReward reward = definition ? definition->GetReward() : LootBoxReward{};
    OnLootBoxOpen.Invoke(opened, reward);
    if (data) {
        data->SetLootBoxesOpenedCount(data->LootBoxesOpenedCount() + 1);
        for (LootBoxDescription& slot : data->PendingLootBoxes()) {
            // Matching by address resets just the slot that was passed in; a record from outside
            // the queue frees none.
            if (&slot == &box) slot = LootBoxDescription{};
        }
    }
    UpdateQueue();
    if (!OpeningStageListening) FinishWithoutStage(opened, reward);
    return reward;
}

void LootBoxSystem::FinishWithoutStage(const LootBoxDescription& record, const LootBoxReward& reward) {
    // The cards are credited before the done event, so its handlers see the new balances, and the
    // save is written after both.
    for (const LootCardReward& card : reward.rewardList) CreditLootCard(card);
    LootBoxOpenFinished(record);
    if (DataController* data = DataController::Instance()) data->SaveGameData();
}

void LootBoxSystem::LootBoxOpenFinished(const LootBoxDescription& box) {
    // Cleared before the event, so that a handler may open the next box.
    UnboxingInProgress = false;
    OnLootBoxOpenDone.Invoke(box);
}

void LootBoxSystem::OpenLootBoxImmediately(const LootBoxScriptableObj& box, float delay,
                                           std::function<void(const LootBoxReward&)> callback) {
    // The coroutine keeps the address of box, which must stay valid until the delay has passed.
    StartCoroutine(OpenImmediately(&box, delay, std::move(callback)));
}

engine::Routine LootBoxSystem::OpenImmediately(const LootBoxScriptableObj* box, float delay,
                                               std::function<void(const LootBoxReward&)> callback) {
    // A request made during another opening ends here, and its callback is not called. The flag is
    // set before the wait, so no other opening can begin during the delay. Unlike OpenLootBox,
    // this path touches neither the slots nor the opened count.
    if (UnboxingInProgress) co_return;
    UnboxingInProgress = true;
    co_await engine::WaitForSeconds{delay};  // scaled: a paused game waits
    const LootBoxDescription record = GenerateDescriptionFromLootBoxSObj(*box);
    const LootBoxReward reward = box->GetReward();
    OnLootBoxOpen.Invoke(record, reward);
    if (callback) callback(reward);
    if (!OpeningStageListening) FinishWithoutStage(record, reward);
}

// Puts the beginner box that is due into the chosen slot. With one box opened so far, Uncommon is
// due: if the slot holds a beginner Rare and another slot the beginner Uncommon, the two trade
// places. Without a match nothing moves, and the order no longer matters once as many boxes are
// opened as the beginner dictionary has entries.
void LootBoxSystem::CorrectIndexIfNewbieBox(int slotIndex) {
    std::vector<LootBoxDescription>* slots = Slots();
    if (!slots || !DropCycle || slotIndex < 0 || size_t(slotIndex) >= slots->size()) return;
    const int opened = DataController::Instance()->LootBoxesOpenedCount().GetValue();
    if ((*slots)[size_t(slotIndex)].Subtype != LootBoxSubtype::Newbie) return;
    if (opened >= int(DropCycle->NewbieLootBoxesDic.size())) return;
    // The beginner boxes open in the order Common, Uncommon, Rare.
    const RarityEnum wanted = opened == 1 ? RarityEnum::Uncommon : opened == 2 ? RarityEnum::Rare : RarityEnum::Common;
    for (size_t j = 0; j < slots->size(); ++j) {
        const LootBoxDescription& other = (*slots)[j];
        if (other.Subtype != LootBoxSubtype::Newbie || other.Rarity != wanted) continue;
        // Whole records are swapped, state and delivery date included, so a caller has to read the
        // slot again afterwards.
        if (j != size_t(slotIndex)) std::swap((*slots)[j], (*slots)[size_t(slotIndex)]);
        return;
    }
}
