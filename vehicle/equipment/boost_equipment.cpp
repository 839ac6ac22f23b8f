/*
 * Works the car's boost for four kinds of equipment, each switching its own claim on and off.
 * Set-up loads the level, turns it into a force or spool-up time, takes the claim and subscribes
 * to whatever triggers the kind: pickups, landed flips or the nitro button. The low-fuel kind has
 * no event and checks the tank every frame instead. Bursts and flip boosts run as coroutines that
 * switch the claim off at their end, while the nitro is driven by the button's events.
 * Subscriptions are kept as tokens and have to be removed when the component goes, since the
 * handlers capture `this`.
 */
#include "vehicle/equipment/boost_equipment.h"

#include <algorithm>

#include "core/data/car_properties.h"
#include "core/events/event_trigger_creator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/fuel_by_time.h"
#include "vehicle/game_manager.h"
#include "vehicle/pickup_point.h"
#include "vehicle/stunt_detector.h"

// ---- Bursts

void BurstBoosterEquipment::ApplyFields(const EquipmentTuning& tuning) {
    Duration = tuning.Number("Duration", Duration);
    StartForce = tuning.Vector("StartForce", StartForce);
}

// Shared by both burst kinds and called from their `EquipmentInit`, when the car is already known.
// Without a car the claim stays as constructed and only the sound is made.
void BurstBoosterEquipment::SetUpBoost() {
    if (vehicle_pkg::VehicleController* vc = vehicleController.Get()) claim_ = vc->ClaimBoost();
    sound_.Create(NitroActivatedRef, transform());
}

void BurstBoosterEquipment::StartBurst() {
    // Stopping the old routine means its closing lines never run, so the claim stays on and the
    // sound goes on into the new burst, which then lasts its full `Duration`.
    if (bursting_) StopCoroutine(burst_);
    if (Kicks()) {
        sound_.Play();
        if (physics::Rigidbody* body = CarBody()) body->AddForce({0.0f, 0.0f, kKick}, physics::ForceMode::Impulse);
    }
    claim_.On();
    if (!Kicks()) sound_.Play();
    // Set before the routine starts, because a `Duration` of zero skips the loop and clears the
    // flag at once; setting it afterwards could leave it stuck on and block the low-fuel booster.
    bursting_ = true;
    burst_ = StartCoroutine(Burst());
}

engine::Routine BurstBoosterEquipment::Burst() {
    float remaining = Duration;
    while (remaining > 0.0f) {
        // Time is taken off before the push, so the frame that crosses zero still pushes in full.
        // With 0.1 s left and frames of 0.04 s, the rest goes 0.06, 0.02, -0.02: three pushes, and
        // the burst ends on the frame after.
        remaining -= engine::Time::deltaTime();
        PushCar(StartForce);
        co_await engine::NextFrame{};
    }
    claim_.Off();
    sound_.Stop();
    bursting_ = false;
}

void BurstBoosterEquipment::OnDestroy() { sound_.Release(); }

void JerrycanBoostEquipment::EquipmentInit() {
    // The level has to be loaded first, as `Value` is worked out from it. The result replaces the
    // table's z force, while x and y stay as tuned.
    SetEquipmentData(Kind());
    power = Value();
    StartForce.z = Value();
    SetUpBoost();
    if (PickupSensor* sensor = gameObject().GetComponentInParent<PickupSensor>()) {
        sensor_ = sensor;
        token_ = sensor->ItemDetectEvent.AddOwned(this, [this](ConsumableItemsEnum kind) { OnItemDetected(kind); });
    }
}

void JerrycanBoostEquipment::OnItemDetected(ConsumableItemsEnum kind) {
    // Batteries refill an electric car but give no burst.
    if (kind == ConsumableItemsEnum::Jerrycan) StartBurst();
}

void JerrycanBoostEquipment::OnDestroy() {
    // The sensor belongs to a parent object and may outlive this model, so the handler is taken
    // off before the base class lets the sound go.
    if (PickupSensor* sensor = sensor_.Get()) sensor->ItemDetectEvent.Remove(token_);
    BurstBoosterEquipment::OnDestroy();
}

void LowFuelBoosterEquipment::ApplyFields(const EquipmentTuning& tuning) {
    BurstBoosterEquipment::ApplyFields(tuning);
    TrasholdToActivate = tuning.Number("TrasholdToActivate", TrasholdToActivate);
}

void LowFuelBoosterEquipment::EquipmentInit() {
    SetEquipmentData(Kind());
    StartForce.z = Value();
    SetUpBoost();
    running_ = true;
}

// Fires only for a car whose fuel is a `FuelByTime`; another kind of fuel gives a null cast and no
// burst. With a threshold of 2, an amount of 2 fires, while 2.1 and 0 do not. The `bursting` test
// stops a low tank from restarting the burst every frame; if the tank is still low when one ends,
// the next begins.
bool LowFuelBoosterEquipment::ShouldFire() const {
    const vehicle_pkg::VehicleController* vc = vehicleController.Get();
    const auto* tank = vc ? dynamic_cast<const FuelByTime*>(vc->fuel.get()) : nullptr;
    if (!tank || bursting() || !RunGoing() || !vc->engine.running()) return false;
    return tank->amount <= TrasholdToActivate && tank->amount > 0.0f;
}

void LowFuelBoosterEquipment::Update() {
    if (running_ && ShouldFire()) StartBurst();
}

// ---- Flip booster

void EngineBoostAfterFlipEquipment::ApplyFields(const EquipmentTuning& tuning) {
    Duration = tuning.Number("Duration", Duration);
}

void EngineBoostAfterFlipEquipment::EquipmentInit() {
    SetEquipmentData(Kind());
    power = Value();
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    if (!vc) return;
    // Here the graded value is a time, not a force, so bounds that fall with the level make a
    // better part spool up faster.
    vc->engine.forcedInduction.spoolUpTime = power;
    claim_ = vc->ClaimBoost();
    GameManager* run = gameManager.Get();
    if (StuntDetector* stunts = run ? run->StuntsDetector.Get() : nullptr) {
        detector_ = stunts;
        token_ = stunts->FlipDoneEvent.AddOwned(
            this, [this](const Flip&, const localization::LocalizedString&) { OnFlipDone(); });
    }
}

// A flip during a boost starts the period over instead of adding to it. With `Duration` 2, flips
// at 0 s and 1.5 s keep the boost on until 3.5 s, without a gap, because the stopped routine never
// reaches its `Off`.
void EngineBoostAfterFlipEquipment::OnFlipDone() {
    if (inPeriod_) StopCoroutine(period_);
    inPeriod_ = true;
    period_ = StartCoroutine(Boost());
}

engine::Routine EngineBoostAfterFlipEquipment::Boost() {
    claim_.On();
    co_await engine::WaitForSeconds{Duration};  // game time: a time warp stretches it
    claim_.Off();
    inPeriod_ = false;
}

void EngineBoostAfterFlipEquipment::OnDestroy() {
    if (StuntDetector* stunts = detector_.Get()) stunts->FlipDoneEvent.Remove(token_);
}

// ---- Nitro

void NitroEquipment::ApplyFields(const EquipmentTuning& tuning) {
    NitroConsumptionSpeed = tuning.Number("NitroConsumptionSpeed", NitroConsumptionSpeed);
    NitroValue = tuning.Number("NitroValue", NitroValue);
    StartForce = tuning.Vector("StartForce", StartForce);
}

void NitroEquipment::EquipmentInit() {
    SetEquipmentData(Kind());
    StartForce.z = Value();
    if (vehicle_pkg::VehicleController* vc = vehicleController.Get()) claim_ = vc->ClaimBoost();
    if (PickupSensor* sensor = gameObject().GetComponentInParent<PickupSensor>()) {
        sensor_ = sensor;
        pickupToken_ =
            sensor->ItemDetectEvent.AddOwned(this, [this](ConsumableItemsEnum kind) { OnItemDetected(kind); });
    }
    running_ = true;
}

void NitroEquipment::OnEnable() {
    if (gameObject().scene().name() == "Garage") return;
    // Runs again each time the model is shown; `Create` releases the instance from the time
    // before. Button events that arrive before `EquipmentInit` are ignored by `NitroDown` through
    // `running_`.
    sound_.Create(NitroActivatedRef, transform());
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) {
        downToken_ = hub->NitroDownEvent.AddOwned(this, [this] { NitroDown(); });
        upToken_ = hub->NitroUpEvent.AddOwned(this, [this] { NitroUp(); });
        hub_ = true;
    }
}

void NitroEquipment::OnDisable() {
    if (EventTriggerCreator* hub = hub_ ? EventTriggerCreator::Instance() : nullptr) {
        hub->NitroDownEvent.Remove(downToken_);
        hub->NitroUpEvent.Remove(upToken_);
    }
    hub_ = false;
    // Once unsubscribed, the nitro hears no button release, so a model hidden while the button is
    // held has to end its boost and sound here.
    claim_.Off();
    sound_.Stop();
}

void NitroEquipment::OnDestroy() {
    if (PickupSensor* sensor = sensor_.Get()) sensor->ItemDetectEvent.Remove(pickupToken_);
    sound_.Release();
}

vehicle_pkg::ForcedInduction* NitroEquipment::Tank() const {
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    return vc ? &vc->engine.forcedInduction : nullptr;
}

void NitroEquipment::OnItemDetected(ConsumableItemsEnum kind) {
    vehicle_pkg::ForcedInduction* tank = Tank();
    if (kind != ConsumableItemsEnum::Nitro || !tank) return;
    // With 80 in a tank of 100, a pickup of 50 fills it to 100 and the rest is lost. The inner
    // `max` keeps the upper limit from falling below zero, which `std::clamp` does not allow.
    tank->nitroAmount = std::clamp(tank->nitroAmount + NitroValue, 0.0f, std::max(tank->maxNitroAmount, 0.0f));
}

void NitroEquipment::NitroDown() {
    vehicle_pkg::ForcedInduction* tank = Tank();
    if (!running_ || !tank || !RunGoing()) return;
    // At 12 per second a frame of 1/60 s spends 0.2, so 50 units last a little over four seconds
    // of holding. The frame that empties the tank gives no push.
    tank->nitroAmount = std::clamp(tank->nitroAmount - engine::Time::deltaTime() * NitroConsumptionSpeed, 0.0f,
                                   std::max(tank->maxNitroAmount, 0.0f));
    if (tank->nitroAmount <= 0.0f) {
        // Empty under a held button: the boost and its sound end together.
        claim_.Off();
        sound_.Stop();
        return;
    }
    // Asked before the claim goes on, so the sound starts on the first boosting frame and not on
    // each frame the button is held.
    if (!claim_.on()) sound_.Play();
    claim_.On();
    PushCar(StartForce);
}

void NitroEquipment::NitroUp() {
    claim_.Off();
    sound_.Stop();
}
