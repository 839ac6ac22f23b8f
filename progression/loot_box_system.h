#pragma once
// LootBoxSystem: the four delivery slots. A box collected on a run is queued into a free slot at
// the game over; the player starts the delivery of one box at a time, waits for it on the game
// clock (time runs on while the game is closed), may shorten it with a rewarded ad or skip it for
// hard currency, and opens it in the garage. The next box of a tier comes from that tier's drop
// cycle, whose first entries (the beginner boxes) are dealt only on the first pass.
//
// The slot records live in the save (DataController::PendingLootBoxes). The records handed to
// the slot operations are the slot list's own elements: a slot is known by its record.
// Delivery start saves; queueing, delivery and unlock-now leave it to the next save. An opening
// empties its slot without saving: the cards are credited and the empty slot saved together when
// the opening finishes, so a game closed mid-opening keeps its box. With no opening stage to show
// the cards, the queue credits them and finishes the opening itself.
// Delivery notes go out through the main scene's NotificationManager.

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/patterns/singleton_pattern.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_names.h"
#include "platform/engine/color.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"
#include "progression/loot_box_records.h"
#include "services/notifications/notification_manager.h"

class LootBoxSystem : public DesignPatterns::SingletonPattern<LootBoxSystem>, public LootBoxReminderSource {
public:
    int maxLootBoxCount = DataController::kMaxLootBoxCount;
    int NewbieBoxesCount = 3;
    const LootBoxesDropCycle* DropCycle = nullptr;
    std::vector<LootBoxDescription> DeterminedLootBoxesList;
    // Boxes picked up on the run now going (never saved).
    int LootBoxPickedUpNum = 0;

    engine::Event<> OnQueueUpdated;
    engine::Event<const LootBoxDescription&, const LootBoxReward&> OnLootBoxOpen;
    engine::Event<const LootBoxDescription&> OnLootBoxOpenDone;

    int referencyTime = 30;
    int referencyNutsCount = 5;
    bool UnboxingInProgress = false;
    // Set by the garage's opening stage while it listens: it then shows, credits and finishes
    // every opening.
    bool OpeningStageListening = false;

    // Takes the drop cycle, the unlock rate and the colour from the loot-box data.
    void ApplySettings(const LootBoxesDropCycle& cycle);

    // The next box of the tier's cycle, in state New; advances the cycle and the picked-up count.
    // A record in state None (logged) when the tier has no cycle.
    LootBoxDescription NextLootBox(LootBoxTierEnum tier);
    void QueueLootBox(const LootBoxDescription& box);
    bool QueueHasFreeSlot();
    bool IsDelivering();
    bool IsReadyToOpen() override;
    bool CanStartOpen() override;
    void UpdateQueue();
    void RequestUpdate() { UpdateQueue(); }
    // Starts the delivery of a slot's box that may start (CanStartOpen); others are left alone.
    void LootBoxDeliveryStart(LootBoxDescription& box);
    // Unlocks a slot's box at once for its UnlockCost in hard currency. False, changing nothing,
    // when the slot holds no box still to deliver or the player has too little.
    [[nodiscard]] bool OpenWithHardCurrency(int slotIndex);
    // Opens a delivered (or paid) slot's box. Nothing while another opening is presented.
    std::optional<LootBoxReward> OpenLootBox(LootBoxDescription& box);
    void LootBoxOpenFinished(const LootBoxDescription& box);
    // Opens a box outside the slots after `delay` seconds of game time.
    void OpenLootBoxImmediately(const LootBoxScriptableObj& box, float delay,
                                std::function<void(const LootBoxReward&)> callback);
    // Null when the data has no definition for the record.
    const LootBoxScriptableObj* GetLootBoxScriptableObj(const LootBoxDescription& box) const;
    void CorrectIndexIfNewbieBox(int slotIndex);
    void AddBox();
    static LootBoxDescription GenerateDescriptionFromLootBoxSObj(const LootBoxScriptableObj& box);
    // A rewarded ad takes an hour off the delivery, or ends it when less is left.
    void SpeedUpWithRewardedAd(LootBoxDescription& box);

    // Takes back the stored delivery note.
    void CancelDeliveryNotification();
    // The stored delivery note again, for the box's delivery time now.
    void RescheduleDeliveryNotification(const LootBoxDescription& box);

    // The delivery's end minus the game clock's now (negative once overdue).
    std::chrono::duration<double> DateSpanRemaining(const LootBoxDescription& box) const;
    // Seconds left, never below 0.
    float TimeRemaining(const LootBoxDescription& box) const;
    // Hard currency to unlock the box at once: 1 to 1000.
    int UnlockCost(const LootBoxDescription& box) const;

    void OnEnable() override;
    void OnDisable() override;
    // The delivery poll.
    void Update() override;

private:
    DateTime Now() const;
    std::vector<LootBoxDescription>* Slots() const;
    bool AnySlot(LootBoxSlotStateEnum state);
    int ScheduleDeliveryNotification(const LootBoxScriptableObj& box, DateTime at);
    engine::Routine OpenImmediately(const LootBoxScriptableObj* box, float delay,
                                    std::function<void(const LootBoxReward&)> callback);
    // Credits every card, finishes the opening and saves once.
    void FinishWithoutStage(const LootBoxDescription& record, const LootBoxReward& reward);
    void OnLootBoxPickedUp(int count);
    void OnAfterSceneLoad(SceneNamesEnum scene);

    bool subscribedHub_ = false;
    bool subscribedScenes_ = false;
};
