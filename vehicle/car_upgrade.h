#pragma once
// Turns the player's component grades into a car's physics values. When the car starts it
// takes a snapshot of the model's own values (grade 0); each grade from 0 to 20 then moves its
// values from that snapshot toward the model's full-grade bounds, along the model's progress
// curve. The values land in the power train, the wheels, the rigid body and its centre of mass,
// and in the game's tank, air control and air drag. It also works out the car level the launch
// and level-gated track props read.
//
// It starts before the car's equipment (execution order), so equipment always works on graded
// values over a snapshot of the model's own.

#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "core/data/car_properties.h"
#include "core/save/save_enums.h"
#include "core/save/save_records.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/vehicle/vehicle_controller.h"

namespace physics {
class Rigidbody;
}

struct SupensionParams {
    float Bump = 0.0f;
    float Rebound = 0.0f;
    float SpringForce = 0.0f;
};

struct AwdGroup {
    float AwdFrontPowerCoeff = 1.0f;
    float AwdRearPowerCoeff = 1.0f;
};

struct ForceInduction {
    float SpoolUpTime = 1.0f;
    float MaxPowerGainMultiplier = 5.0f;
};

// The grade-0 values of one car, taken when it starts.
struct BasicParams {
    std::vector<SupensionParams> Suspension;  // one per wheel, in wheel order
    glm::vec3 CenterOfMassOffset{0.0f};
    AwdGroup Awd;
    float FrictionForce = 1.8f;
    float Mass = 0.0f;
    float FlipForce = 0.0f;
    float MaxEnginePower = 0.0f;
    float ThrottleSmuthing = 0.3f;
    float FuelAmount = 30.0f;
    float FuelEfficiency = 3.0f;
    float GearMultiplier = 1.0f;
    float MaxEngineRPM = 6000.0f;
    glm::vec3 WindResist{0.0f};
    ForceInduction Nitro;
};

struct EngineGroup {
    float MaxEnginePower = 3000.0f;
    float MaxEngineRpm = 0.0f;
    float FuelEfficiency = 0.0f;
    float GearMultiplier = 0.0f;
    float ThrottleSmoothing = 0.0f;
    ForceInduction Nitro;
};
struct SuspensionGroup {
    float Bump = 600.0f;
    float Rebound = 500.0f;
    float SpringForce = 16000.0f;
};
struct WheelGroup {
    float FrictionForce = 2.0f;
};
struct FuelGroup {
    float MaxFuelAmount = 0.0f;
};
struct BodyGroup {
    glm::vec3 WindResist{0.0f, 0.5f, 0.5f};
};
struct MassGroup {
    float Mass = 1500.0f;
};
struct FlipForceGroup {
    float FlipForce = 0.0f;
};
struct CenterOfMassGroup {
    glm::vec3 CenterOfMassOffset{0.0f, 0.0f, -0.2f};
};

// The full-grade values of one car model. Every model sets its own; the zeros are placeholders.
struct UpgradeTreshold {
    EngineGroup engineGroup;
    SuspensionGroup suspensionGroup;
    WheelGroup wheelGroup;
    FuelGroup fuelGroup;
    BodyGroup bodyGroup;
    MassGroup massGroup;
    FlipForceGroup flipForceGroup;
    CenterOfMassGroup centerOfMassGroup;
    AwdGroup awdGroup;
};

class CarUpgrade : public engine::Component {
public:
    // Before the car's equipment, after the vehicle controller.
    static constexpr int kExecutionOrder = -50;
    static constexpr int Max = 20;
    // Floors for values a bound can drive to nonsense: a massless body or a tank that empties
    // at once.
    static constexpr float kMinMass = 1.0f;
    static constexpr float kMinFuelEfficiency = 0.01f;

    engine::AnimationCurve progressCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    BasicParams basicParams;
    UpgradeTreshold Bounds;
    // The car's table record; null: the one of the run's spawner.
    const CarProperties* carProperties = nullptr;
    int CurrentCarLevel = 0;
    engine::Ref<vehicle_pkg::VehicleController> vehicleController;
    engine::Ref<physics::Rigidbody> rb;

    engine::Event<CarComponentsEnum, int> CarUpgradeEvent;
    engine::Event<> UpgradeApplyEvent;

    void Awake() override;
    void Start() override;

    int EngineGrade() const { return engineGrade_; }
    int WheelGrade() const { return wheelGrade_; }
    int SuspensionGrade() const { return suspensionGrade_; }
    int AwdGrade() const { return awdGrade_; }
    int BodyGrade() const { return bodyGrade_; }
    int MassGrade() const { return massGrade_; }
    int CenterOfMassGrade() const { return comGrade_; }
    int FuelGrade() const { return fuelGrade_; }
    int FlipGrade() const { return flipGrade_; }
    // Each applies its grade; a grade outside 0..20 is ignored.
    void SetEngineGrade(int grade);
    void SetWheelGrade(int grade);
    void SetSuspensionGrade(int grade);
    void SetAwdGrade(int grade);
    void SetBodyGrade(int grade);
    void SetMassGrade(int grade);
    void SetCenterOfMassGrade(int grade);
    void SetFuelGrade(int grade);
    void SetFlipGrade(int grade);

    // Applies the nine grades in use of a saved car; null is ignored.
    void SetCarData(const CarsData* data);
    // The saved grades of the car, from the data controller.
    void SetVehicleUpgrades();
    // Every component of the car's list at `grade`, the others at 0 (the intro's fixed car).
    void ApplyComponentsGrade(int grade);

    int GetGradeByEnum(CarComponentsEnum component) const;
    float GetGradeValue(int grade) const;
    int GetCurrentLevel() const;

    // Takes the grade-0 snapshot; runs at start.
    void InitBasicParams();

private:
    const CarProperties* Properties() const;
    std::optional<std::vector<CarComponentsEnum>> ComponentList() const;
    // The blend factor of a grade, clamped to 0..1; nullopt for a grade outside 0..20.
    std::optional<float> Begin(CarComponentsEnum component, int grade, int& stored);

    int engineGrade_ = 0, wheelGrade_ = 0, suspensionGrade_ = 0, awdGrade_ = 0, bodyGrade_ = 0, massGrade_ = 0,
        comGrade_ = 0, fuelGrade_ = 0, flipGrade_ = 0;
};
