#pragma once
// The kinds that work the engine's boost and push the car: the nitro, worked by the player's
// nitro button from a tank filled by pickups; the jerrycan and low-fuel boosters, which fire
// bursts; the flip booster, which boosts after every landed flip. Each holds a claim of its own
// on the car's boost, so one letting go never cuts another's.

#include <string>

#include <glm/vec3.hpp>

#include "core/data/consumable_items_enum.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"
#include "vehicle/equipment/abstract_equipment.h"

class PickupSensor;
class StuntDetector;

inline constexpr const char* kNitroActivationEvent = "event:/Nitro/NitroActivation";

// A burst: the boost on for `Duration` seconds of game time, with a push of `StartForce` every
// frame; a new burst first ends the one still running.
class BurstBoosterEquipment : public AbstractEquipment {
public:
    static constexpr float kKick = 300.0f;   // N·s, world forward, opening a kicking burst
    float Duration = 1.5f;                   // s
    glm::vec3 StartForce{0.0f, 0.0f, 0.0f};  // N·s per 1/60 s, world axes
    std::string NitroActivatedRef = kNitroActivationEvent;

    bool bursting() const { return bursting_; }
    bool boosting() const { return claim_.on(); }
    void StartBurst();
    void OnDestroy() override;

protected:
    void ApplyFields(const EquipmentTuning& tuning) override;
    // The jerrycan's burst opens with a kick.
    virtual bool Kicks() const { return false; }
    void SetUpBoost();

    BoostSound sound_;

private:
    engine::Routine Burst();
    vehicle_pkg::BoostClaim claim_;
    engine::Coroutine burst_;
    bool bursting_ = false;
};

// A burst on each jerrycan picked up (not on batteries), opening with a forward kick.
class JerrycanBoostEquipment : public BurstBoosterEquipment {
public:
    float power = 0.0f;
    EquipmentEnum Kind() const override { return EquipmentEnum::EngineBoostJerrycan; }
    void OnItemDetected(ConsumableItemsEnum kind);
    void OnDestroy() override;

protected:
    void EquipmentInit() override;
    bool Kicks() const override { return true; }

private:
    engine::Ref<PickupSensor> sensor_;
    engine::EventToken token_;
};

// Bursts while the tank is low but not empty, the engine running and the run going.
class LowFuelBoosterEquipment : public BurstBoosterEquipment {
public:
    float TrasholdToActivate = 2.0f;  // fuel units
    EquipmentEnum Kind() const override { return EquipmentEnum::LowFuelBoost; }
    void Update() override;
    // Whether a burst should start now.
    bool ShouldFire() const;

protected:
    void EquipmentInit() override;
    void ApplyFields(const EquipmentTuning& tuning) override;

private:
    bool running_ = false;
};

// After each landed flip, the boost for `Duration` seconds; spools up in v seconds.
class EngineBoostAfterFlipEquipment : public AbstractEquipment {
public:
    float power = 0.0f;
    float Duration = 2.0f;
    EquipmentEnum Kind() const override { return EquipmentEnum::EngineBoostFlip; }
    void OnFlipDone();
    bool boosting() const { return claim_.on(); }
    void OnDestroy() override;

protected:
    void EquipmentInit() override;
    void ApplyFields(const EquipmentTuning& tuning) override;

private:
    engine::Routine Boost();
    vehicle_pkg::BoostClaim claim_;
    engine::Coroutine period_;
    bool inPeriod_ = false;
    engine::Ref<StuntDetector> detector_;
    engine::EventToken token_;
};

// The nitro: a pickup adds `NitroValue` to the car's nitro tank; each frame the nitro button is
// held spends `NitroConsumptionSpeed` × dt of it, boosting and pushing; an empty tank or the
// button let go ends the boost and its sound.
class NitroEquipment : public AbstractEquipment {
public:
    float NitroConsumptionSpeed = 12.0f;  // per second
    float NitroValue = 50.0f;             // per pickup
    glm::vec3 StartForce{0.0f};
    std::string NitroActivatedRef = kNitroActivationEvent;
    EquipmentEnum Kind() const override { return EquipmentEnum::Nitro; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnItemDetected(ConsumableItemsEnum kind);
    void NitroDown();
    void NitroUp();
    bool boosting() const { return claim_.on(); }
    bool soundPlaying() const { return sound_.playing(); }

protected:
    void EquipmentInit() override;
    void ApplyFields(const EquipmentTuning& tuning) override;

private:
    vehicle_pkg::ForcedInduction* Tank() const;
    vehicle_pkg::BoostClaim claim_;
    BoostSound sound_;
    engine::Ref<PickupSensor> sensor_;
    engine::EventToken pickupToken_, downToken_, upToken_;
    bool hub_ = false;
    bool running_ = false;
};
