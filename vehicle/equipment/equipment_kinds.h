#pragma once
// The kinds of equipment. Three change the car once when they set up (spikes, ballast, spoiler);
// flaps raise the air control and swing in the air; wings lift a falling car; the magnet pulls
// pickups in. The boosters and the nitro are in boost_equipment.h.

#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/animation_curve.h"
#include "platform/engine/event.h"
#include "vehicle/equipment/abstract_equipment.h"

class PickupPoint;

// Every wheel's forward grip += v.
class SpikesEquipment : public AbstractEquipment {
public:
    EquipmentEnum Kind() const override { return EquipmentEnum::Spikes; }

protected:
    void EquipmentInit() override;
};

// The centre of mass moves by up to `MaxCenterOfMass` (car space, m), by the grade value.
class CenterOfMassEquipment : public AbstractEquipment {
public:
    glm::vec3 MaxCenterOfMass{0.0f, -0.3f, 0.0f};
    EquipmentEnum Kind() const override { return EquipmentEnum::CenterOfMass; }

protected:
    void EquipmentInit() override;
    void ApplyFields(const EquipmentTuning& tuning) override;
};

// The air drag multiplier moves from the car's own toward `MaxResist`, by the grade value.
class SpoilerEquipment : public AbstractEquipment {
public:
    glm::vec3 MaxResist{0.0f};
    glm::vec3 baseResist{0.0f};
    EquipmentEnum Kind() const override { return EquipmentEnum::Spoiler; }

protected:
    void EquipmentInit() override;
    void ApplyFields(const EquipmentTuning& tuning) override;
};

// Flaps: the air control's force += v; in the air the flap follows the pedal, and settles back
// to the middle when the pedal is up or a wheel is down.
class FlapEquipmentControl : public AbstractEquipment {
public:
    float AnimSpeed = 2.0f;              // share of the swing per second
    glm::vec3 From{-30.0f, 0.0f, 0.0f};  // local Euler angles, degrees, at value 0
    glm::vec3 To{30.0f, 0.0f, 0.0f};     // ... at value 1
    engine::AnimationCurve AnimSpeedCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    float value = 0.5f;
    EquipmentEnum Kind() const override { return EquipmentEnum::FlipForce; }

    void Update() override;
    // One frame of the flap for this pedal and ground contact.
    void Swing(float vertical, bool grounded, float dt);

protected:
    void EquipmentInit() override;
    void ApplyFields(const EquipmentTuning& tuning) override;

private:
    bool running_ = false;
};

// Wings: while the car falls faster than 2 m/s with no wheel down, an upward and forward
// acceleration of `baseWingsPower` × v, full from 10 m/s forward.
class WingsEquipment : public AbstractEquipment {
public:
    static constexpr float kFallSpeed = 2.0f;
    static constexpr float kFullLiftSpeed = 10.0f;
    float wingsPower = 0.0f;
    glm::vec3 baseWingsPower{0.0f, 1.0f, 0.5f};
    EquipmentEnum Kind() const override { return EquipmentEnum::Wings; }

    void Update() override;
    // The acceleration (m/s²) the wings give at this velocity, airborne.
    glm::vec3 Lift(glm::vec3 velocity) const;

protected:
    void EquipmentInit() override;
    void ApplyFields(const EquipmentTuning& tuning) override;

private:
    bool running_ = false;
};

// The points a magnet has caught, pulled toward it every frame until each item is collected or
// taken back by the pool.
class PickupPull {
public:
    static constexpr float kPullSpeed = 15.0f;  // m/s

    // Keeps the point when its item is shown and it is not listed yet.
    void Catch(PickupPoint& point);
    // Moves every caught item up to 15 m/s × dt toward `target`; drops points whose item is gone.
    void Pull(glm::vec3 target, float dt);
    void Clear() { points_.clear(); }
    int count() const { return int(points_.size()); }

private:
    std::vector<engine::Ref<PickupPoint>> points_;
};

// The magnet: catches what comes into view within `magnetPowerDistance` (= v), nitro excepted.
class MagnetEquipment : public AbstractEquipment {
public:
    float magnetPowerDistance = 0.0f;
    EquipmentEnum Kind() const override { return EquipmentEnum::Magnet; }

    void SetEquipmentData(EquipmentEnum type) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnItemVisible(PickupPoint& point);
    const PickupPull& pull() const { return pull_; }

protected:
    void EquipmentInit() override;

private:
    PickupPull pull_;
    engine::Ref<GameManager> subscribed_;
    engine::EventToken token_;
    bool running_ = false;
};

// A magnet of fixed reach that is no equipment: 3 m around its position + `correction`, neither
// fuel nor nitro.
class Magnet : public engine::Component {
public:
    static constexpr float kRadius = 3.0f;
    glm::vec3 correction{0.0f, 0.5f, 0.0f};

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnItemVisible(PickupPoint& point);
    const PickupPull& pull() const { return pull_; }

private:
    PickupPull pull_;
    engine::Ref<GameManager> subscribed_;
    engine::EventToken token_;
};
