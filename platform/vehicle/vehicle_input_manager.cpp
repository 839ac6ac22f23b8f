/*
 * Merges the pedal amounts written through separate claims into one signed value and writes it to
 * the car's input each fixed step. A claim holds a slot index and a generation, and Find yields
 * the slot only while it is live and the generations match. Setters just store amounts in the
 * slot, so nothing reaches the car until FixedUpdate runs Combine.
 */
#include "platform/vehicle/vehicle_input_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vehicle_pkg {

namespace {
// 0..1; anything not a number presses nothing.
float Amount(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }
}  // namespace

// ---- PedalClaim

PedalClaim::PedalClaim(VehicleInputManager& manager, uint32_t slot, uint32_t generation)
    : manager_(manager), slot_(slot), generation_(generation) {}

// Empties the source, so its destructor finds no manager and cannot free the slot that now belongs
// to this claim.
PedalClaim::PedalClaim(PedalClaim&& other) noexcept
    : manager_(std::exchange(other.manager_, nullptr)),
      slot_(std::exchange(other.slot_, 0u)),
      generation_(std::exchange(other.generation_, 0u)) {}

PedalClaim& PedalClaim::operator=(PedalClaim&& other) noexcept {
    if (this != &other) {
        // The claim held so far must end first; otherwise its slot would stay live and its last
        // amounts would go on counting with no owner to lift them.
        Release();
        manager_ = std::exchange(other.manager_, nullptr);
        slot_ = std::exchange(other.slot_, 0u);
        generation_ = std::exchange(other.generation_, 0u);
    }
    return *this;
}

PedalClaim::~PedalClaim() { Release(); }

void PedalClaim::SetThrottle(float amount) {
    VehicleInputManager* manager = manager_.Get();
    if (auto* slot = manager ? manager->Find(slot_, generation_) : nullptr) slot->throttle = Amount(amount);
}

void PedalClaim::SetBrake(float amount) {
    VehicleInputManager* manager = manager_.Get();
    if (auto* slot = manager ? manager->Find(slot_, generation_) : nullptr) slot->brake = Amount(amount);
}

void PedalClaim::SetVertical(float value) {
    VehicleInputManager* manager = manager_.Get();
    if (auto* slot = manager ? manager->Find(slot_, generation_) : nullptr) {
        // Amount turns negatives into 0, so one side is always zero: −0.4 gives throttle 0 and
        // brake 0.4.
        slot->throttle = Amount(value);
        slot->brake = Amount(-value);
    }
}

void PedalClaim::Release() {
    if (VehicleInputManager* manager = manager_.Get()) manager->Free(slot_, generation_);
    manager_ = nullptr;
    slot_ = generation_ = 0;
}

bool PedalClaim::active() const {
    VehicleInputManager* manager = manager_.Get();
    return manager && manager->Find(slot_, generation_);
}

// ---- VehicleInputManager

void VehicleInputManager::SetVehicle(VehicleController* controller) { vehicle_ = controller; }

// Reuses the first free slot before growing the list. A reused slot keeps the generation that Free
// raised, so an older claim on the same index still finds nothing. The claim gets an index rather
// than a pointer because growing the vector can move the slots.
PedalClaim VehicleInputManager::Claim(PedalClaimKind kind) {
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.live; });
    if (free == slots_.end()) free = slots_.insert(slots_.end(), Slot{});
    free->live = true;
    free->kind = kind;
    free->throttle = free->brake = 0.0f;
    free->handedOver = false;
    return PedalClaim(*this, uint32_t(free - slots_.begin()), free->generation);
}

VehicleInputManager::Slot* VehicleInputManager::Find(uint32_t slot, uint32_t generation) {
    if (slot >= slots_.size()) return nullptr;
    Slot& s = slots_[slot];
    return s.live && s.generation == generation ? &s : nullptr;
}

void VehicleInputManager::Free(uint32_t slot, uint32_t generation) {
    if (Slot* s = Find(slot, generation)) {
        s->live = false;
        ++s->generation;
    }
}

float VehicleInputManager::Combine() {
    // Looked up before the loop, so an assist stored ahead of the foot's slot is handed over in
    // this same step. With an assist at throttle 1 and a foot at 0.3 the result is 0.3; if the
    // foot also brakes at 0.2, it is −0.2.
    const bool footDown = std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) {
        return s.live && s.kind == PedalClaimKind::Foot && (s.throttle > 0.0f || s.brake > 0.0f);
    });
    float throttle = 0.0f, brake = 0.0f;
    for (Slot& s : slots_) {
        if (!s.live) continue;
        if (s.kind == PedalClaimKind::Assist) {
            if (footDown) s.handedOver = true;
            if (s.handedOver) continue;
        }
        throttle = std::max(throttle, s.throttle);
        brake = std::max(brake, s.brake);
    }
    return brake > 0.0f ? -brake : throttle;
}

void VehicleInputManager::FixedUpdate() {
    vertical_ = Combine();
    VehicleController* vc = vehicle_.Get();
    if (vc && vc->input) vc->input->vertical = vertical_;
}

}  // namespace vehicle_pkg
