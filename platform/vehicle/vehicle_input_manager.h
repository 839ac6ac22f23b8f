#pragma once
// The scene's driver input: one place where everything that works the pedals meets. It acts on
// one car at a time, the one handed over when a car is spawned.
//
// Each source of pedal input (the keys, the on-screen pedals, the launch's held throttle, the
// autopilot) holds a `PedalClaim` of its own and presses or lifts through it; nobody writes the
// car's input directly. Once per physics step, before the car reads its input, the manager
// combines the live claims into the one pedal the car gets:
//   1. A `Foot` claim is the player's own foot. The first step in which any foot presses a pedal
//      hands every `Assist` claim over for good: from then on those count for nothing.
//   2. Of the claims that count, the deepest throttle and the deepest brake are taken.
//   3. Brake beats throttle: any brake gives −brake, otherwise the throttle.
// A claim ends when it is released, moved from, or destroyed with its owner, so a source that
// goes away takes its foot with it.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/vehicle/vehicle_controller.h"

namespace vehicle_pkg {

class VehicleInputManager;

enum class PedalClaimKind : uint8_t {
    Foot,    // the player's own: keys, on-screen pedals, the autopilot
    Assist,  // held for the player until their own foot comes: the launch
};

// One source's hold on the pedals, pressing nothing at first. Amounts are 0..1 (clamped). A
// default-made claim, or one whose manager is gone, does nothing.
class PedalClaim {
public:
    PedalClaim() = default;
    PedalClaim(PedalClaim&& other) noexcept;
    PedalClaim& operator=(PedalClaim&& other) noexcept;
    PedalClaim(const PedalClaim&) = delete;
    PedalClaim& operator=(const PedalClaim&) = delete;
    ~PedalClaim();

    void ThrottleDown() { SetThrottle(1.0f); }  // full throttle
    void ThrottleUp() { SetThrottle(0.0f); }
    void BrakeDown() { SetBrake(1.0f); }  // full brake (reverse once stopped)
    void BrakeUp() { SetBrake(0.0f); }
    void SetThrottle(float amount);
    void SetBrake(float amount);
    // One signed pedal, −1..1: positive is throttle, negative brake; sets both amounts.
    void SetVertical(float value);
    // Lifts this source's foot and ends the claim.
    void Release();

    // Made by a manager that still exists, and not released.
    bool active() const;

private:
    friend class VehicleInputManager;
    PedalClaim(VehicleInputManager& manager, uint32_t slot, uint32_t generation);

    engine::Ref<VehicleInputManager> manager_;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

class VehicleInputManager final : public engine::Component {
public:
    // Just before the car in the fixed pass, so each step drives with the claims of that moment.
    static constexpr int kExecutionOrder = VehicleController::kExecutionOrder - 1;

    // The car the pedals act on; null detaches.
    void SetVehicle(VehicleController* controller);
    VehicleController* vehicle() const { return vehicle_.Get(); }

    // A new claim of `kind`, pressing nothing yet.
    [[nodiscard]] PedalClaim Claim(PedalClaimKind kind);

    // The pedal the live claims gave at the latest physics step, −1..1.
    float vertical() const { return vertical_; }

    // Combines the claims (above) and hands the result to the car.
    void FixedUpdate() override;

private:
    friend class PedalClaim;
    struct Slot {
        float throttle = 0.0f;
        float brake = 0.0f;
        uint32_t generation = 1;  // bumped when the slot is freed, so a stale claim finds nothing
        PedalClaimKind kind = PedalClaimKind::Foot;
        bool live = false;
        bool handedOver = false;  // an assist the player's foot has taken over from
    };
    Slot* Find(uint32_t slot, uint32_t generation);
    void Free(uint32_t slot, uint32_t generation);
    float Combine();

    engine::Ref<VehicleController> vehicle_;
    std::vector<Slot> slots_;
    float vertical_ = 0.0f;
};

}  // namespace vehicle_pkg
