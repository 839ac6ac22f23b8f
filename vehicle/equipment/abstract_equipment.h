#pragma once
// Equipment: the optional parts a car carries when the player has fitted them in the garage
// (spikes, wings, ballast, spoiler, flaps, nitro, magnet and three boosters). Each kind is a
// component on its own model, which the car's slot for that kind creates (equipment_instantiator.h).
// A kind's level, 0..10, comes from the car's saved record; its value is
// Lerp(`Bounds.Min`, `Bounds.Max`, g) with g = `ProgressCurve`(level / 10) clamped to 0..1.
//
// In the garage a model only shows. In a run each kind sets itself up once when it starts,
// which is always after the car's upgrades have applied the saved grades (the slots start after
// them and make the models then), so equipment works on graded values.

#include <string>

#include <glm/vec3.hpp>

#include "core/save/save_enums.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/vehicle/vehicle_controller.h"

class GameManager;
struct EquipmentTuning;

struct MinMax {
    float Min = 0.0f;
    float Max = 0.0f;
};

class AbstractEquipment : public engine::Component {
public:
    static constexpr int MaxLevel = 10;
    // Impulses given every frame are written per 1/60 s and scaled by the frame time, so a push
    // is the same at any frame rate.
    static constexpr float kImpulseFrame = 1.0f / 60.0f;
    // From this forward speed (m/s) on, a push gives a fifth of its force.
    static constexpr float kFastSpeed = 5.0f;

    engine::AnimationCurve ProgressCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    MinMax Bounds;
    engine::Ref<GameManager> gameManager;
    engine::Ref<vehicle_pkg::VehicleController> vehicleController;

    virtual EquipmentEnum Kind() const = 0;

    int EquipmentLevel() const { return equipmentLevel_; }
    // A level outside 0..10 is ignored.
    void SetEquipmentLevel(int level);
    // The curve at level / 10.
    float GetGradeValue() const;
    // The kind's value at its level: the bounds blended by the grade value, clamped to 0..1.
    float Value() const;

    // Takes the level of the first saved record of `type` on the current car, when it lies in
    // 0..10; without a record (or a data controller) the level stays as it is.
    virtual void SetEquipmentData(EquipmentEnum type);
    // Copies the curve, the bounds and the kind's own fields from the table.
    void ApplyTuning(const EquipmentTuning& tuning);

    // Outside the garage: finds the car and the run, then sets the kind up.
    void Start() override;

protected:
    // The kind's own set-up, once per run.
    virtual void EquipmentInit() = 0;
    virtual void ApplyFields(const EquipmentTuning&) {}

    physics::Rigidbody* CarBody() const;
    // This frame's share of a push of `force` (N·s per 1/60 s, world axes), a fifth of it at a
    // forward speed of 5 m/s or more.
    void PushCar(glm::vec3 force) const;
    bool RunGoing() const;

private:
    int equipmentLevel_ = 0;
};

// The sound of a boost: one instance made when the kind sets up, started when a boost starts,
// faded out when it ends, let go with the kind.
class BoostSound {
public:
    BoostSound() = default;
    BoostSound(const BoostSound&) = delete;
    BoostSound& operator=(const BoostSound&) = delete;
    ~BoostSound() { Release(); }

    void Create(const std::string& path, engine::Transform& follow);
    void Play();
    void Stop();
    void Release();
    bool playing() const { return instance_.IsValid() && instance_.IsPlaying(); }

private:
    audio::EventInstance instance_;
};
