#pragma once
// The car: a rigid body carried by raycast wheels and driven by an engine, an optional forced
// induction (boost) and an automatic transmission. Each physics step, in order: read the input,
// sense every wheel's suspension, run the power train (throttle, engine speed and torque, gear
// choice, brakes), apply the tyre forces, then update the game's fuel module and then its
// flip-control module.
//
// Input: `vertical` from −1 to 1. Positive is throttle; negative brakes while the car rolls
// forward and reverses once it is nearly stopped (and the other way round while reversing).
// `handbrake` (0..1) brakes every axle that has a handbrake.
//
// The engine delivers `maxPower` (kW) at 85 % of `maxRPM`, less below and a little less above,
// and is cut at `maxRPM`. A stopped engine gives no torque but the brakes still work. The game's
// fuel module can refuse a start: StartEngine does nothing while it reports an empty tank.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace physics {
class Rigidbody;
}

namespace vehicle_pkg {

class VehicleController;
class WheelController;

// One source's hold on the car's boost (the nitro, each booster). Every source switches its own
// claim on and off; the boost is on while any claim is, so one source letting go never cuts
// another's boost. A claim ends when it is released, moved from, or destroyed with its owner. A
// default-made claim, or one whose car is gone, does nothing.
class BoostClaim {
public:
    BoostClaim() = default;
    BoostClaim(BoostClaim&& other) noexcept;
    BoostClaim& operator=(BoostClaim&& other) noexcept;
    BoostClaim(const BoostClaim&) = delete;
    BoostClaim& operator=(const BoostClaim&) = delete;
    ~BoostClaim() { Release(); }

    void On() { Set(true); }
    void Off() { Set(false); }
    void Set(bool on);
    // This claim asks for the boost now.
    bool on() const;
    // Switches this claim off and ends it.
    void Release();
    bool active() const;

private:
    friend class VehicleController;
    BoostClaim(VehicleController& car, uint32_t slot, uint32_t generation);

    engine::Ref<VehicleController> car_;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// Hooks for the game's own per-step car logic (the tank, air control). Initialised with the
// controller and updated after the power train each step.
class IVehicleModule {
public:
    virtual ~IVehicleModule() = default;
    virtual void Initialize(VehicleController& controller) = 0;
    virtual void Update() = 0;
};

// The game's tank, as the car and the rest of the game see it.
class IVehicleFuelModule : public IVehicleModule {
public:
    // True while the tank cannot run the engine.
    virtual bool FuelEmpty() const = 0;
    // Share of a full tank left, 0..1 (0 for a tank of no size).
    virtual float Level() const = 0;
    // Puts that share of a full tank in, clamped to 0..1; the engine is left as it is.
    virtual void SetLevel(float share) = 0;
    // Fills the tank and starts the engine when it is off (a jerrycan, a new fuel grade).
    virtual void Reset() = 0;
    // While at least one pause is held the tank neither drains nor keeps the engine off. Pauses
    // nest: hold them through `FuelPause`, which resumes once for each pause.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool Paused() const = 0;
};

// The game's air control: the pitch torque per unit of pedal.
class IVehicleFlipModule : public IVehicleModule {
public:
    virtual float flipForce() const = 0;
    virtual void SetFlipForce(float force) = 0;
};

struct VehicleInput {
    float vertical = 0.0f;   // −1 brake / reverse .. 1 throttle
    float handbrake = 0.0f;  // 0..1
    bool fullBeamLights = false;
};

// Forced induction: while on (and the throttle pressed) it spools up over `spoolUpTime` to
// `maxPowerGainMultiplier` times the engine's power. The nitro amount is the game's reserve,
// spent by the game; the controller only keeps it. `useForcedInduction` is the controller's to
// set: it is on while any `BoostClaim` on the car is on.
struct ForcedInduction {
    bool useForcedInduction = false;
    float spoolUpTime = 1.0f;             // s from off to full boost
    float maxPowerGainMultiplier = 1.5f;  // power multiplier at full boost
    float nitroAmount = 0.0f;
    float maxNitroAmount = 100.0f;
    float boost = 0.0f;  // 0..1, present spool

    float PowerMultiplier() const;
};

struct VehicleEngine {
    float maxPower = 120.0f;  // kW
    float maxRPM = 6000.0f;
    float idleRPM = 900.0f;
    float throttleSmoothing = 0.3f;  // s for the throttle to travel from 0 to 1
    float engineBraking = 0.05f;     // share of peak torque that holds back with the pedal up
    ForcedInduction forcedInduction;

    bool running() const { return running_; }
    float rpm() const { return rpm_; }
    float throttle() const { return throttle_; }  // smoothed, 0..1
    // Torque at the crankshaft for this RPM at full throttle, boost included (N·m).
    float TorqueAt(float rpm) const;

private:
    friend class VehicleController;
    bool running_ = true;
    float rpm_ = 0.0f;
    float throttle_ = 0.0f;
};

struct VehicleTransmission {
    std::vector<float> forwardRatios{3.6f, 2.2f, 1.5f, 1.15f, 0.92f, 0.76f};
    float reverseRatio = 3.3f;
    float finalDrive = 3.9f;
    float gearMultiplier = 1.0f;  // scales every ratio
    float efficiency = 0.9f;
    bool automatic = true;
    float upShiftRPMShare = 0.9f;  // of maxRPM
    float downShiftRPMShare = 0.45f;
    float shiftDelay = 0.3f;  // s between automatic shifts

    // 1.. forward gears, 0 neutral, −1 reverse.
    int gear() const { return gear_; }
    // Manual choice; clamped to the gears that exist.
    void SetGear(int gear);
    // Overall ratio engine : wheel of the present gear (0 in neutral).
    float Ratio() const;

private:
    friend class VehicleController;
    int gear_ = 1;
    float sinceShift_ = 0.0f;
};

struct VehicleBrakes {
    float maxTorque = 3000.0f;        // N·m per wheel at full pedal
    float handbrakeTorque = 3000.0f;  // N·m per wheel on handbrake axles
};

struct Axle {
    engine::Ref<WheelController> leftWheel;
    engine::Ref<WheelController> rightWheel;
    float powerCoefficient = 1.0f;  // this axle's share of drive, relative to the other axles
    float brakeCoefficient = 1.0f;
    bool handbrake = true;
};

class VehicleController final : public engine::Component {
public:
    // Before the game's components in the fixed pass, so they see this step's wheel state.
    static constexpr int kExecutionOrder = -100;

    VehicleController();
    ~VehicleController() override;

    VehicleEngine engine;
    VehicleTransmission transmission;
    VehicleBrakes brakes;
    std::vector<Axle> axles;
    // Every wheel, in order; filled from the axles (left, then right) when left empty.
    std::vector<engine::Ref<WheelController>> wheels;
    std::unique_ptr<VehicleInput> input = std::make_unique<VehicleInput>();
    std::unique_ptr<IVehicleFuelModule> fuel;
    std::unique_ptr<IVehicleFlipModule> flipControl;

    physics::Rigidbody* vehicleRigidbody() const;
    bool initialized() const { return initialized_; }
    // Finds the body, fills the wheel list, then initialises the fuel and flip-control modules.
    // Runs once, when the controller wakes.
    void Initialize();

    // A new claim on the boost, off at first.
    [[nodiscard]] BoostClaim ClaimBoost();

    // False (engine stays off) while the fuel module reports an empty tank.
    bool StartEngine();
    void StopEngine();

    int GroundedWheelCount() const;
    float ForwardSpeed() const;  // m/s along the car's forward axis

    void Awake() override;
    void FixedUpdate() override;

private:
    void UpdatePowerTrain(float dt, float forwardSpeed, float& driveTorque, float& brakeShare, float& engineBrake);
    void ChooseGear(float dt, float forwardSpeed, bool anyGrounded);
    void SolveTyres(physics::Rigidbody& body, float dt, float drive, float brakeShare, float engineBrake);

    // One grounded tyre in the step's friction solve.
    struct TyreContact {
        WheelController* wheel = nullptr;
        glm::vec3 point{0.0f}, arm{0.0f}, normal{0.0f}, forward{0.0f}, side{0.0f};
        float driveTorque = 0.0f, brakeTorque = 0.0f;
        float massForward = 0.0f, massSide = 0.0f;      // effective masses at the contact
        float driveImpulse = 0.0f, resistLimit = 0.0f;  // N·s this step
        float gripForward = 0.0f, gripSide = 0.0f;      // N·s this step
        float resist = 0.0f, lateral = 0.0f;            // accumulated impulses
        float appliedForward = 0.0f, appliedSide = 0.0f;
        bool sliding = false;
    };
    std::vector<TyreContact> contacts_;

    friend class BoostClaim;
    struct BoostSlot {
        uint32_t generation = 1;  // bumped when the slot is freed, so a stale claim finds nothing
        bool live = false;
        bool on = false;
    };
    BoostSlot* FindBoost(uint32_t slot, uint32_t generation);
    void FreeBoost(uint32_t slot, uint32_t generation);
    void UpdateBoost();
    std::vector<BoostSlot> boostSlots_;

    engine::Ref<physics::Rigidbody> body_;
    bool initialized_ = false;
    bool reversing_ = false;
};

// One holder's pause of a car's tank, for as long as this object lives (or until Release). A
// car that is gone, or has no tank, is not paused and needs no resuming.
class FuelPause {
public:
    FuelPause() = default;
    explicit FuelPause(VehicleController& car);
    FuelPause(FuelPause&& other) noexcept;
    FuelPause& operator=(FuelPause&& other) noexcept;
    FuelPause(const FuelPause&) = delete;
    FuelPause& operator=(const FuelPause&) = delete;
    ~FuelPause() { Release(); }

    void Release();
    bool holding() const { return static_cast<bool>(car_); }

private:
    engine::Ref<VehicleController> car_;
};

}  // namespace vehicle_pkg
