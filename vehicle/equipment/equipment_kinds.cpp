/*
 * Gives the passive parts their effect on the car and lets magnets draw items in. Spikes, ballast
 * and spoiler change the car once during set-up and need no further work. Flaps also add to the
 * flip force once, then turn their model each frame, and wings push the car while it falls. Both
 * magnets collect points from the run's visibility event and hand them to a `PickupPull`, which
 * moves the items every frame. The one-off changes are made on top of the car's current figures,
 * so set-up must run just once per car.
 */
#include "vehicle/equipment/equipment_kinds.h"

#include <algorithm>

#include "core/data/car_properties.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/center_of_mass.h"
#include "platform/vehicle/wheel_controller.h"
#include "vehicle/game_manager.h"
#include "vehicle/pickup_point.h"
#include "vehicle/windage_resistance.h"

namespace {

// `t` is not clamped here: `Grade` is already within 0..1, but a flap's animation curve that rises
// above 1 swings the flap past `To`.
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * t; }

float Grade(const AbstractEquipment& e) { return std::clamp(e.GetGradeValue(), 0.0f, 1.0f); }

}  // namespace

// ---- One-off changes

void SpikesEquipment::EquipmentInit() {
    SetEquipmentData(Kind());
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    if (!vc) return;
    const float v = Value();
    // Added to each wheel's own figure, so differences between wheels remain: a value of 0.3 turns
    // 1.0 into 1.3 and 0.8 into 1.1.
    for (const auto& wheel : vc->wheels) {
        if (vehicle_pkg::WheelController* w = wheel.Get()) w->forwardFriction.forceCoefficient += v;
    }
}

void CenterOfMassEquipment::ApplyFields(const EquipmentTuning& tuning) {
    MaxCenterOfMass = tuning.Vector("MaxCenterOfMass", MaxCenterOfMass);
}

void CenterOfMassEquipment::EquipmentInit() {
    SetEquipmentData(Kind());
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    auto* com = vc ? vc->gameObject().GetComponent<vehicle_pkg::CenterOfMass>() : nullptr;
    // Uses the grade and not `Value`, so `Bounds` plays no part. A largest shift of (0, -0.4, 0)
    // at grade 0.5 adds (0, -0.2, 0) to the offset.
    if (com) com->centerOfMassOffset += Lerp(glm::vec3(0.0f), MaxCenterOfMass, Grade(*this));
}

void SpoilerEquipment::ApplyFields(const EquipmentTuning& tuning) { MaxResist = tuning.Vector("MaxResist", MaxResist); }

void SpoilerEquipment::EquipmentInit() {
    SetEquipmentData(Kind());
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    auto* drag = vc ? vc->gameObject().GetComponent<WindageResistance>() : nullptr;
    if (!drag) return;
    // Read before it is overwritten, as the blend starts from the car's own drag. For one axis,
    // 1.0 with a `MaxResist` of 0.6 gives 0.8 at grade 0.5, and at grade 0 the drag stays
    // unchanged.
    baseResist = drag->DragMultiplier;
    drag->DragMultiplier = Lerp(baseResist, MaxResist, Grade(*this));
}

// ---- Flaps

void FlapEquipmentControl::ApplyFields(const EquipmentTuning& tuning) {
    AnimSpeed = tuning.Number("AnimSpeed", AnimSpeed);
    From = tuning.Vector("From", From);
    To = tuning.Vector("To", To);
}

void FlapEquipmentControl::EquipmentInit() {
    SetEquipmentData(Kind());
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    if (vc && vc->flipControl) vc->flipControl->SetFlipForce(vc->flipControl->flipForce() + Value());
    running_ = true;
}

void FlapEquipmentControl::Update() {
    const vehicle_pkg::VehicleController* vc = vehicleController.Get();
    if (!running_ || !vc) return;
    Swing(vc->input ? vc->input->vertical : 0.0f, vc->GroundedWheelCount() > 0, engine::Time::deltaTime());
}

// `value` runs from 0 to 1 with 0.5 as the rest position. Input moves it only in the air; on the
// ground, or without input, it goes back to rest. With `AnimSpeed` 2 and a frame of 0.1 s the step
// is 0.2: holding up in the air takes 0.5 to 0.7, and letting go brings it back to 0.5.
void FlapEquipmentControl::Swing(float vertical, bool grounded, float dt) {
    const float step = dt * AnimSpeed;
    if (!grounded) {
        if (vertical > 0.0f) value += step;
        if (vertical < 0.0f) value -= step;
    }
    if (vertical == 0.0f || grounded) {
        if (value > 0.5f) {
            // The limit at 0.5 stops the return exactly at rest, where a large step would
            // otherwise carry the flap past it and make it swing to and fro. A value of exactly
            // 0.5 takes the other branch and is held there by its upper limit.
            value = std::clamp(value - step, 0.5f, 1.0f);
        } else {
            value = std::clamp(value + step, 0.0f, 0.5f);
        }
    } else {
        value = std::clamp(value, 0.0f, 1.0f);
    }
    transform().SetLocalEulerAngles(Lerp(From, To, AnimSpeedCurve.Evaluate(value)));
}

// ---- Wings

void WingsEquipment::ApplyFields(const EquipmentTuning& tuning) {
    baseWingsPower = tuning.Vector("baseWingsPower", baseWingsPower);
}

void WingsEquipment::EquipmentInit() {
    SetEquipmentData(Kind());
    wingsPower = Value();
    running_ = true;
}

glm::vec3 WingsEquipment::Lift(glm::vec3 velocity) const {
    // No lift while rising or sinking slowly. Below that, lift grows with forward speed: half of
    // `kFullLiftSpeed` gives half the lift, more than the full speed adds nothing, and rolling
    // backwards gives none.
    if (!(velocity.y < -kFallSpeed)) return glm::vec3(0.0f);
    return baseWingsPower * wingsPower * std::clamp(velocity.z / kFullLiftSpeed, 0.0f, 1.0f);
}

void WingsEquipment::Update() {
    const vehicle_pkg::VehicleController* vc = vehicleController.Get();
    physics::Rigidbody* body = CarBody();
    // One wheel on the ground is enough to switch the lift off.
    if (!running_ || !vc || !body || vc->GroundedWheelCount() > 0) return;
    // An acceleration over the frame, whatever the car weighs.
    body->AddForce(Lift(body->velocity()) * engine::Time::deltaTime(), physics::ForceMode::VelocityChange);
}

// ---- Magnets

void PickupPull::Catch(PickupPoint& point) {
    if (!point.ShownItem()) return;
    const engine::Ref<PickupPoint> ref(point);
    // The event may report the same point again; a second entry would move its item twice in one
    // frame.
    if (std::find(points_.begin(), points_.end(), ref) == points_.end()) points_.push_back(ref);
}

void PickupPull::Pull(glm::vec3 target, float dt) {
    const float reach = kPullSpeed * dt;
    // A point dropped from the list leaves the next one in its place: it is looked at in the
    // same pass.
    for (size_t i = 0; i < points_.size();) {
        PickupPoint* point = points_[i].Get();
        engine::GameObject* item = point ? point->ShownItem() : nullptr;
        if (!item) {
            // Drops points that are gone or no longer show an item, for example once it has been
            // collected.
            points_.erase(points_.begin() + std::ptrdiff_t(i));
            continue;
        }
        engine::Transform& t = item->transform();
        const glm::vec3 to = target - t.position();
        const float distance = glm::length(to);
        // With a reach of 0.5 and an item 2 away, it moves a quarter of the way. An item within
        // reach lands exactly on the target, which prevents overshoot and also keeps a distance of
        // zero out of the division.
        t.SetPosition(distance <= reach ? target : t.position() + to * (reach / distance));
        ++i;
    }
}

void MagnetEquipment::SetEquipmentData(EquipmentEnum type) {
    AbstractEquipment::SetEquipmentData(type);
    // Has to follow the base call, which sets the level that `Value` reads. Being in this
    // override, the distance is renewed whenever the level is loaded.
    magnetPowerDistance = Value();
}

void MagnetEquipment::EquipmentInit() {
    SetEquipmentData(Kind());
    pull_.Clear();
    running_ = true;
}

void MagnetEquipment::OnEnable() {
    if (GameManager* run = GameManager::Instance()) {
        subscribed_ = run;
        token_ = run->ItemVisibleByCameraEvent.AddOwned(this, [this](PickupPoint& p) { OnItemVisible(p); });
    }
}

void MagnetEquipment::OnDisable() {
    if (GameManager* run = subscribed_.Get()) run->ItemVisibleByCameraEvent.Remove(token_);
    subscribed_ = nullptr;
}

void MagnetEquipment::OnItemVisible(PickupPoint& point) {
    // The subscription is made in `OnEnable`, so events can come before set-up, when the pull
    // distance is not yet known; `running_` holds them off.
    if (!running_ || point.ItemTypeEnum == ConsumableItemsEnum::Nitro) return;
    // Distance is tested when the event arrives and not again in `Pull`, so a caught item keeps
    // following even if the car draws away from it.
    if (glm::length(point.transform().position() - transform().position()) > magnetPowerDistance) return;
    pull_.Catch(point);
}

void MagnetEquipment::Update() {
    if (running_) pull_.Pull(transform().position(), engine::Time::deltaTime());
}

void Magnet::OnEnable() {
    // Points caught before the magnet was switched off are forgotten, so their items are not drawn
    // in when it comes back on.
    pull_.Clear();
    if (GameManager* run = GameManager::Instance()) {
        subscribed_ = run;
        token_ = run->ItemVisibleByCameraEvent.AddOwned(this, [this](PickupPoint& p) { OnItemVisible(p); });
    }
}

void Magnet::OnDisable() {
    if (GameManager* run = subscribed_.Get()) run->ItemVisibleByCameraEvent.Remove(token_);
    subscribed_ = nullptr;
}

void Magnet::OnItemVisible(PickupPoint& point) {
    // This magnet leaves jerrycans alone as well as nitro, while `MagnetEquipment` passes over
    // nitro only.
    if (point.ItemTypeEnum == ConsumableItemsEnum::Jerrycan || point.ItemTypeEnum == ConsumableItemsEnum::Nitro) return;
    // Measured from the same shifted centre that `Update` pulls towards; the two must stay alike,
    // or items would gather away from the middle of the catching sphere.
    if (!(glm::length(point.transform().position() - (transform().position() + correction)) < kRadius)) return;
    pull_.Catch(point);
}

void Magnet::Update() { pull_.Pull(transform().position() + correction, engine::Time::deltaTime()); }
