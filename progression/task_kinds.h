#pragma once
// The kinds of task, each counting one kind of happening the event hub carries. Every kind
// completes when its progress reaches its Limit while it is in progress; the kinds differ in what
// they count, whether they keep a best or a sum, and how often they write their save record
// (those whose progress a crash should not lose write it on every counted event).

#include "core/events/gameplay_records.h"
#include "core/save/save_enums.h"
#include "core/save/save_records.h"
#include "progression/abstract_task.h"

// The best single-run distance, in whole metres.
class AchieveDistanceTask : public AbstractTask {
public:
    std::string_view Kind() const override { return "AchieveDistanceTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnDistance(int distance);
};

// Blueprint parts picked up; stops counting at the Limit.
class BlueprintTask : public AbstractTask {
public:
    std::string_view Kind() const override { return "BlueprintTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnBlueprint(int count);
};

// Cars bought with keys, any car.
class BuyCarTask : public AbstractTask {
public:
    std::string_view Kind() const override { return "BuyCarTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnCarBought(CarsEnum car);
};

// Coins the pickups added.
class CoinsCollectTask : public AbstractTask {
public:
    std::string_view Kind() const override { return "CoinsCollectTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnCoins(int value);
};

// Hidden caves found.
class FindHiddenCaveAchievement : public AbstractTask {
public:
    std::string_view Kind() const override { return "FindHiddenCaveAchievement"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnCaveFound();
};

// Runs ended by one cause.
class GameOverTask : public AbstractTask {
public:
    GameOverCasesEnum GameOverState = GameOverCasesEnum::RolledOver;
    std::string_view Kind() const override { return "GameOverTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnGameOver(GameOverCasesEnum cause);
};

// Track props of one kind hit.
class HitInteractableTask : public AbstractTask {
public:
    InteractableObjectsEnum InteractableType = InteractableObjectsEnum::None;
    std::string_view Kind() const override { return "HitInteractableTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnHit(InteractableObjectsEnum type);
};

// Cars rented.
class RentCarTask : public AbstractTask {
public:
    std::string_view Kind() const override { return "RentCarTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnRent();
};

// Flips of one direction, summed over turns; or the best jump, wheelie or stoppie in metres.
class StuntsTask : public AbstractTask {
public:
    StuntEnum StuntType = StuntEnum::BackFlip;
    std::string_view Kind() const override { return "StuntsTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnFlip(const Flip& flip);
    void OnDistanceStunt(const DistanceDependsStunts& stunt);
};

// Metres of every run added up, counted when a run ends.
class TotalDistanceAchievement : public AbstractTask {
public:
    std::string_view Kind() const override { return "TotalDistanceAchievement"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnGameOver(GameOverCasesEnum cause);
};

// Cars unlocked: starts from the save's unlocked cars, then counts purchases.
class UnlockAllCarsAchievement : public AbstractTask {
public:
    int unlockedVehiclesNum = 0;
    std::string_view Kind() const override { return "UnlockAllCarsAchievement"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnCarBought(CarsEnum car);
};

// Upgrades of one component; a component already at the top grade on the car shown completes it.
class UpgradeComponentTask : public AbstractTask {
public:
    static constexpr int kTopGrade = 20;
    CarComponentsEnum Component = CarComponentsEnum::Engine;
    std::string_view Kind() const override { return "UpgradeComponentTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnUpgrade(CarComponentsEnum component, const GradeLevelData& grade);
};

// One kind of equipment at its top level on the car shown, checked when the task starts
// listening and whenever that kind is upgraded, equipped or taken off.
class UpgradeEquipmentTask : public AbstractTask {
public:
    static constexpr int kTopLevel = 10;
    EquipmentEnum Equipment = EquipmentEnum::Spikes;
    std::string_view Kind() const override { return "UpgradeEquipmentTask"; }

protected:
    void SubscribeInit(EventTriggerCreator& hub) override;
    void SubscribeClear(EventTriggerCreator& hub) override;

private:
    void OnUpgrade(EquipmentEnum kind, const EquipmentData& data);
    void OnEquip(EquipmentEnum kind, bool equipped);
    void CheckLevel(int level);
};
