#pragma once
// The event hub: gameplay and garage happenings (cars bought, props hit, distance, upgrades,
// stunts, pickups, game over...) reach the parts that count them, mainly tasks and achievements,
// without the raisers knowing who listens. It lives in "MainScene" for the whole game, so a
// subscription lasts across scene switches until its listener removes it.
//
// Raisers reach the hub through Instance() and check it first: it is missing when a content
// scene runs without the main scene.

#include "core/events/gameplay_records.h"
#include "core/save/save_enums.h"
#include "core/save/save_records.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace engine {
class GameObject;
}

class EventTriggerCreator : public engine::Component {
public:
    static EventTriggerCreator* Instance();

    engine::Event<CarsEnum> BuyCarDelegate;
    engine::Event<> RentCarDelegate;
    engine::Event<InteractableObjectsEnum> HitInteractableEvent;
    engine::Event<int> AchieveDistanceEvent;
    engine::Event<CarComponentsEnum, const GradeLevelData&> CarUpgradedEvent;
    engine::Event<EquipmentEnum, const EquipmentData&> EquipmentUpgradedEvent;
    engine::Event<const Flip&> FlipDoneEvent;
    engine::Event<const DistanceDependsStunts&> JumpDetectEvent;
    engine::Event<const DistanceDependsStunts&> WheelieDetectEvent;
    engine::Event<const DistanceDependsStunts&> StoppieDetectEvent;
    engine::Event<GameOverCasesEnum> GameOverEvent;
    engine::Event<int> BlueprintPickedUp;
    engine::Event<EquipmentEnum, bool> EquipmentQuippedEvent;  // true: equipped, false: taken off
    engine::Event<int> CoinPickedUp;
    engine::Event<int> LootBoxPickedUp;
    engine::Event<> NitroDownEvent;
    engine::Event<> NitroUpEvent;
    engine::Event<bool, engine::GameObject&> CaveEnterExitEvent;  // entering, and the trigger
    engine::Event<> HiddenCaveFoundDelegate;                      // raised on the field itself by the hidden room

    void BuyCarTrigger(CarsEnum car) { BuyCarDelegate.Invoke(car); }
    void RentCarTrigger() { RentCarDelegate.Invoke(); }
    void HitInteractableTrigger(InteractableObjectsEnum type) { HitInteractableEvent.Invoke(type); }
    void AchieveDistanceTrigger(int distance) { AchieveDistanceEvent.Invoke(distance); }
    void CarUpgradedTrigger(CarComponentsEnum component, const GradeLevelData& grade) {
        CarUpgradedEvent.Invoke(component, grade);
    }
    void EquipmentUpgradedTrigger(EquipmentEnum kind, const EquipmentData& data) {
        EquipmentUpgradedEvent.Invoke(kind, data);
    }
    void FlipDoneTrigger(const Flip& flip) { FlipDoneEvent.Invoke(flip); }
    void JumpDetectTrigger(const DistanceDependsStunts& jump) { JumpDetectEvent.Invoke(jump); }
    void WheelieDetectTrigger(const DistanceDependsStunts& wheelie) { WheelieDetectEvent.Invoke(wheelie); }
    void StoppieDetectTrigger(const DistanceDependsStunts& stoppie) { StoppieDetectEvent.Invoke(stoppie); }
    void GameOverTrigger(GameOverCasesEnum cause) { GameOverEvent.Invoke(cause); }
    void BlueprintPickedUpTrigger(int count) { BlueprintPickedUp.Invoke(count); }
    void EquipmentEquippedTrigger(EquipmentEnum kind, bool equipped) { EquipmentQuippedEvent.Invoke(kind, equipped); }
    void CoinPickedUpTrigger(int amount) { CoinPickedUp.Invoke(amount); }
    void LootBoxPickedUpTrigger(int count) { LootBoxPickedUp.Invoke(count); }
    void NitroDownTrigger() { NitroDownEvent.Invoke(); }
    void NitroUpTrigger() { NitroUpEvent.Invoke(); }
    void CaveEnterExitTrigger(bool state, engine::GameObject& trigger) { CaveEnterExitEvent.Invoke(state, trigger); }

    // The first hub becomes the instance; a later one removes its own object.
    void Awake() override;
};
