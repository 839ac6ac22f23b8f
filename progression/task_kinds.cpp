/*
 * Turns gameplay events into task progress. Tasks add their handlers to the hub's events in
 * SubscribeInit and remove the same handlers in SubscribeClear, so the two must stay mirror
 * images. A handler updates Progress first and then has it evaluated, because Evaluate must see
 * the new value; where a handler also saves the record, that happens between the two. Some tasks
 * read saved data while subscribing, so they can gain progress or even finish before an event
 * arrives.
 */
#include "progression/task_kinds.h"

#include <algorithm>

#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "vehicle/game_manager.h"

// ---- AchieveDistanceTask

void AchieveDistanceTask::SubscribeInit(EventTriggerCreator& hub) {
    hub.AchieveDistanceEvent.Add(this, &AchieveDistanceTask::OnDistance);
}
void AchieveDistanceTask::SubscribeClear(EventTriggerCreator& hub) {
    hub.AchieveDistanceEvent.Remove(this, &AchieveDistanceTask::OnDistance);
}

// Keeps the best distance, not a sum: starting from 0, reports of 300, 250 and 420 leave Progress
// at 300, 300 and 420. The record is saved on every report, even one that changes nothing.
void AchieveDistanceTask::OnDistance(int distance) {
    if (distance >= Progress) Progress = distance;
    SaveTaskData();
    Evaluate();
}

// ---- BlueprintTask

void BlueprintTask::SubscribeInit(EventTriggerCreator& hub) {
    hub.BlueprintPickedUp.Add(this, &BlueprintTask::OnBlueprint);
}
void BlueprintTask::SubscribeClear(EventTriggerCreator& hub) {
    hub.BlueprintPickedUp.Remove(this, &BlueprintTask::OnBlueprint);
}

// The Limit is tested before the addition and the sum is not trimmed: with a Limit of 10, Progress
// 9 and a count of 3 give 12, after which pickups add nothing.
void BlueprintTask::OnBlueprint(int count) {
    if (Progress < Limit && State == TaskState::InProgress) Progress += count;
    SaveTaskData();
    Evaluate();
}

// ---- BuyCarTask

void BuyCarTask::SubscribeInit(EventTriggerCreator& hub) { hub.BuyCarDelegate.Add(this, &BuyCarTask::OnCarBought); }
void BuyCarTask::SubscribeClear(EventTriggerCreator& hub) { hub.BuyCarDelegate.Remove(this, &BuyCarTask::OnCarBought); }

// Counts one per purchase, whichever car it was. No record is written here, so the new count stays
// in memory until something else calls SaveTaskData, such as a manager's OnBeforeSave.
void BuyCarTask::OnCarBought(CarsEnum) {
    ++Progress;
    Evaluate();
}

// ---- CoinsCollectTask

void CoinsCollectTask::SubscribeInit(EventTriggerCreator& hub) {
    hub.CoinPickedUp.Add(this, &CoinsCollectTask::OnCoins);
}
void CoinsCollectTask::SubscribeClear(EventTriggerCreator& hub) {
    hub.CoinPickedUp.Remove(this, &CoinsCollectTask::OnCoins);
}

// Sums the values, so pickups of 5 and 10 raise Progress by 15; nothing caps the sum at the Limit.
void CoinsCollectTask::OnCoins(int value) {
    Progress += value;
    SaveTaskData();
    Evaluate();
}

// ---- FindHiddenCaveAchievement

void FindHiddenCaveAchievement::SubscribeInit(EventTriggerCreator& hub) {
    hub.HiddenCaveFoundDelegate.Add(this, &FindHiddenCaveAchievement::OnCaveFound);
}
void FindHiddenCaveAchievement::SubscribeClear(EventTriggerCreator& hub) {
    hub.HiddenCaveFoundDelegate.Remove(this, &FindHiddenCaveAchievement::OnCaveFound);
}

void FindHiddenCaveAchievement::OnCaveFound() {
    ++Progress;
    Evaluate();
}

// ---- GameOverTask

void GameOverTask::SubscribeInit(EventTriggerCreator& hub) { hub.GameOverEvent.Add(this, &GameOverTask::OnGameOver); }
void GameOverTask::SubscribeClear(EventTriggerCreator& hub) {
    hub.GameOverEvent.Remove(this, &GameOverTask::OnGameOver);
}

// Only runs that end with GameOverState count. Other causes still reach Evaluate, with Progress
// unchanged.
void GameOverTask::OnGameOver(GameOverCasesEnum cause) {
    if (cause == GameOverState) ++Progress;
    Evaluate();
}

// ---- HitInteractableTask

void HitInteractableTask::SubscribeInit(EventTriggerCreator& hub) {
    hub.HitInteractableEvent.Add(this, &HitInteractableTask::OnHit);
}
void HitInteractableTask::SubscribeClear(EventTriggerCreator& hub) {
    hub.HitInteractableEvent.Remove(this, &HitInteractableTask::OnHit);
}

void HitInteractableTask::OnHit(InteractableObjectsEnum type) {
    // Hits on other kinds leave here, before the save, so they cost no record write.
    if (type != InteractableType) return;
    ++Progress;
    SaveTaskData();
    Evaluate();
}

// ---- RentCarTask

void RentCarTask::SubscribeInit(EventTriggerCreator& hub) { hub.RentCarDelegate.Add(this, &RentCarTask::OnRent); }
void RentCarTask::SubscribeClear(EventTriggerCreator& hub) { hub.RentCarDelegate.Remove(this, &RentCarTask::OnRent); }

void RentCarTask::OnRent() {
    ++Progress;
    Evaluate();
}

// ---- StuntsTask

namespace {

// Picks the event for the stunts measured by distance. Null stands for every other type and sends
// the caller to FlipDoneEvent, so a new distance stunt needs its own case here.
engine::Event<const DistanceDependsStunts&>* DistanceStuntEvent(EventTriggerCreator& hub, StuntEnum type) {
    switch (type) {
        case StuntEnum::Jump: return &hub.JumpDetectEvent;
        case StuntEnum::Wheelie: return &hub.WheelieDetectEvent;
        case StuntEnum::Stoppie: return &hub.StoppieDetectEvent;
        default: return nullptr;
    }
}

}  // namespace

// The event is chosen from StuntType here and again in SubscribeClear. StuntType must therefore
// not change while the task listens, or the removal would go to a different event.
void StuntsTask::SubscribeInit(EventTriggerCreator& hub) {
    if (auto* event = DistanceStuntEvent(hub, StuntType)) {
        event->Add(this, &StuntsTask::OnDistanceStunt);
    } else {
        hub.FlipDoneEvent.Add(this, &StuntsTask::OnFlip);
    }
}

void StuntsTask::SubscribeClear(EventTriggerCreator& hub) {
    if (auto* event = DistanceStuntEvent(hub, StuntType)) {
        event->Remove(this, &StuntsTask::OnDistanceStunt);
    } else {
        hub.FlipDoneEvent.Remove(this, &StuntsTask::OnFlip);
    }
}

// Flips add up: a matching flip with Count 2 followed by one with Count 1 raises Progress by 3.
// One event serves all flip types, so the name has to be compared here.
void StuntsTask::OnFlip(const Flip& flip) {
    if (flip.StuntName != StuntType) return;
    Progress += flip.Count;
    Evaluate();
}

// Keeps the longest: from 0, distances of 12, 9 and 15 leave Progress at 12, 12 and 15. The type
// needs no check, because SubscribeInit already chose the event by it.
void StuntsTask::OnDistanceStunt(const DistanceDependsStunts& stunt) {
    if (stunt.MaxDistance > Progress) Progress = stunt.MaxDistance;
    Evaluate();
}

// ---- TotalDistanceAchievement

void TotalDistanceAchievement::SubscribeInit(EventTriggerCreator& hub) {
    hub.GameOverEvent.Add(this, &TotalDistanceAchievement::OnGameOver);
}
void TotalDistanceAchievement::SubscribeClear(EventTriggerCreator& hub) {
    hub.GameOverEvent.Remove(this, &TotalDistanceAchievement::OnGameOver);
}

// The distance is read from the GameManager when the event arrives, so it must still hold the
// ended run's value. A negative distance counts as zero, which keeps the total from shrinking.
void TotalDistanceAchievement::OnGameOver(GameOverCasesEnum) {
    if (const GameManager* run = GameManager::Instance()) Progress += std::max(run->Distance, 0);
    SaveTaskData();
    Evaluate();
}

// ---- UnlockAllCarsAchievement

void UnlockAllCarsAchievement::SubscribeInit(EventTriggerCreator& hub) {
    // Progress is recounted from the save on each subscription, replacing the old value: four
    // unlocked cars give 4 and the next purchase makes 5. Adding to the old value would count the
    // same cars twice. Without a DataController, Progress is left alone.
    if (DataController* data = DataController::Instance()) {
        unlockedVehiclesNum =
            int(std::count_if(data->GetCarsDataList().begin(), data->GetCarsDataList().end(),
                              [](const CarsData& car) { return car.Access == VehicleAccess::Unlocked; }));
        Progress = unlockedVehiclesNum;
    }
    hub.BuyCarDelegate.Add(this, &UnlockAllCarsAchievement::OnCarBought);
}
void UnlockAllCarsAchievement::SubscribeClear(EventTriggerCreator& hub) {
    hub.BuyCarDelegate.Remove(this, &UnlockAllCarsAchievement::OnCarBought);
}

void UnlockAllCarsAchievement::OnCarBought(CarsEnum) {
    ++Progress;
    Evaluate();
}

// ---- UpgradeComponentTask

void UpgradeComponentTask::SubscribeInit(EventTriggerCreator& hub) {
    hub.CarUpgradedEvent.Add(this, &UpgradeComponentTask::OnUpgrade);
    DataController* data = DataController::Instance();
    const GradeLevelData* grade = data ? data->GetCarComponentGrade(Component) : nullptr;
    // A component that reached the top before the task listened completes it here. Taking the
    // larger value never lowers a count: with a Limit of 5, Progress 3 becomes 5 while 7 stays 7.
    if (grade && grade->PurchasedLevel >= kTopGrade) {
        Progress = std::max(Progress, Limit);
        SaveTaskData();
        Evaluate();
    }
}
void UpgradeComponentTask::SubscribeClear(EventTriggerCreator& hub) {
    hub.CarUpgradedEvent.Remove(this, &UpgradeComponentTask::OnUpgrade);
}

// Each upgrade of the component counts as one, whatever grade it reached; the grade matters only
// in SubscribeInit.
void UpgradeComponentTask::OnUpgrade(CarComponentsEnum component, const GradeLevelData&) {
    if (component != Component) return;
    ++Progress;
    SaveTaskData();
    Evaluate();
}

// ---- UpgradeEquipmentTask

void UpgradeEquipmentTask::SubscribeInit(EventTriggerCreator& hub) {
    // Runs before any handler is added, so equipment already at the top level can finish the task
    // without listening at all.
    OnEquip(Equipment, true);
    // Completing above stops the listening; only a task still in progress waits for events.
    if (State != TaskState::InProgress) return;
    hub.EquipmentUpgradedEvent.Add(this, &UpgradeEquipmentTask::OnUpgrade);
    hub.EquipmentQuippedEvent.Add(this, &UpgradeEquipmentTask::OnEquip);
}
void UpgradeEquipmentTask::SubscribeClear(EventTriggerCreator& hub) {
    hub.EquipmentUpgradedEvent.Remove(this, &UpgradeEquipmentTask::OnUpgrade);
    hub.EquipmentQuippedEvent.Remove(this, &UpgradeEquipmentTask::OnEquip);
}

void UpgradeEquipmentTask::OnUpgrade(EquipmentEnum kind, const EquipmentData& data) {
    if (kind == Equipment) CheckLevel(data.level);
}

// This event carries no level, so the level is read from the current car's record. The flag is
// ignored, and without save data or a record there is no check.
void UpgradeEquipmentTask::OnEquip(EquipmentEnum kind, bool) {
    if (kind != Equipment) return;
    DataController* data = DataController::Instance();
    if (const EquipmentData* record = data ? data->GetCurrentCarEquipmentData(Equipment) : nullptr)
        CheckLevel(record->level);
}

// All or nothing: level 9 leaves Progress as it was, while level 10 lifts it to the Limit at once.
void UpgradeEquipmentTask::CheckLevel(int level) {
    if (level < kTopLevel) return;
    Progress = std::max(Progress, Limit);
    Evaluate();
}
