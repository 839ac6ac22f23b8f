/*
 * Blends a car's physics values between the model's own ones, kept in basicParams, and the
 * full-grade ones in Bounds. InitBasicParams must fill the snapshot before a grade is applied: the
 * setters start from it and not from the car's present values, so applying the same grade twice
 * gives the same values. The setters share Begin, which checks and stores the grade, announces it
 * and returns the blend factor. SetCarData runs all nine from one record, either a saved one or
 * one built by ApplyComponentsGrade. GetCurrentLevel later works from the stored grades, not from
 * the physics values.
 */
#include "vehicle/car_upgrade.h"

#include <algorithm>

#include "core/save/data_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/center_of_mass.h"
#include "platform/vehicle/wheel_controller.h"
#include "vehicle/car_spawner.h"
#include "vehicle/fuel_by_time.h"
#include "vehicle/game_manager.h"
#include "vehicle/windage_resistance.h"

using engine::Debug;

namespace {

// The factor is not limited here; the setters pass the clamped one from Begin. A bound may lie
// below the base: from 0.3 to 0 at factor 0.5 gives 0.3 + (0 - 0.3) * 0.5 = 0.15.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * t; }

// Null both when the car has no fuel module and when the module is of another kind, so callers
// need a single check.
FuelByTime* Tank(vehicle_pkg::VehicleController* vc) {
    return vc ? dynamic_cast<FuelByTime*>(vc->fuel.get()) : nullptr;
}
vehicle_pkg::IVehicleFlipModule* AirControl(vehicle_pkg::VehicleController* vc) {
    return vc ? vc->flipControl.get() : nullptr;
}

// Front or rear by where the axle's right wheel sits along the car; 0 for an axle in the middle.
int AxleSide(const vehicle_pkg::Axle& axle) {
    // The local z does not depend on where the car stands in the world: 1.2 gives 1 and -1.2 gives
    // -1. An axle without a right wheel counts as a middle one, and the callers leave its power
    // coefficient alone.
    const vehicle_pkg::WheelController* wheel = axle.rightWheel.Get();
    if (!wheel) return 0;
    const float z = wheel->transform().localPosition().z;
    return z > 0.0f ? 1 : (z < 0.0f ? -1 : 0);
}

}  // namespace

void CarUpgrade::Awake() {
    // Either reference may stay null; the setters test for that on each call and then change
    // nothing on the car.
    vehicleController = gameObject().GetComponent<vehicle_pkg::VehicleController>();
    rb = gameObject().GetComponent<physics::Rigidbody>();
}

// The order matters. The snapshot has to see the ungraded model, the grades are blended from the
// snapshot, and the level is computed from the grades just stored.
void CarUpgrade::Start() {
    InitBasicParams();
    SetVehicleUpgrades();
    CurrentCarLevel = GetCurrentLevel();
}

// Call this only while the car still has its model values. After a grade has been applied, it
// would take the graded values as the new grade 0, and the next grade would build on top of them.
void CarUpgrade::InitBasicParams() {
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    if (!vc) {
        Debug::LogWarning("upgrades: '" + gameObject().name + "' has no vehicle controller");
        return;
    }
    basicParams.Suspension.clear();
    for (const auto& wheel : vc->wheels) {
        SupensionParams p;
        if (const vehicle_pkg::WheelController* w = wheel.Get()) {
            p = {w->damper.bumpForce, w->damper.reboundForce, w->spring.maxForce};
        }
        // A missing wheel still gets an entry, all zeros, so that index i here and index i in the
        // controller's wheel list stay the same wheel.
        basicParams.Suspension.push_back(p);
    }
    basicParams.MaxEnginePower = vc->engine.maxPower;
    basicParams.MaxEngineRPM = vc->engine.maxRPM;
    basicParams.Nitro.SpoolUpTime = vc->engine.forcedInduction.spoolUpTime;
    basicParams.Nitro.MaxPowerGainMultiplier = vc->engine.forcedInduction.maxPowerGainMultiplier;
    for (const auto& axle : vc->axles) {
        const int side = AxleSide(axle);
        if (side > 0) basicParams.Awd.AwdFrontPowerCoeff = axle.powerCoefficient;
        if (side < 0) basicParams.Awd.AwdRearPowerCoeff = axle.powerCoefficient;
    }
    // One friction value stands for the whole car: the first wheel supplies the base, and
    // SetWheelGrade writes the blended result to all wheels.
    if (!vc->wheels.empty() && vc->wheels.front())
        basicParams.FrictionForce = vc->wheels.front()->forwardFriction.forceCoefficient;
    if (auto* com = gameObject().GetComponent<vehicle_pkg::CenterOfMass>()) {
        basicParams.CenterOfMassOffset = com->centerOfMassOffset;
    }
    if (physics::Rigidbody* body = rb.Get()) basicParams.Mass = body->mass();
    if (vehicle_pkg::IVehicleFlipModule* flip = AirControl(vc)) basicParams.FlipForce = flip->flipForce();
    basicParams.ThrottleSmuthing = vc->engine.throttleSmoothing;
    basicParams.GearMultiplier = vc->transmission.gearMultiplier;
    if (FuelByTime* tank = Tank(vc)) {
        basicParams.FuelAmount = tank->capacity;
        basicParams.FuelEfficiency = tank->efficiency;
    }
    if (auto* drag = gameObject().GetComponent<WindageResistance>()) basicParams.WindResist = drag->DragMultiplier;
}

const CarProperties* CarUpgrade::Properties() const {
    // A record set on the component wins. Otherwise the lookup goes through the run manager and
    // its spawner, and a gap anywhere on that path gives null.
    if (carProperties) return carProperties;
    GameManager* run = GameManager::Instance();
    LevelScene::CarSpawner* spawner = run ? run->Spawner.Get() : nullptr;
    return spawner ? spawner->GetVehicleProps() : nullptr;
}

std::optional<std::vector<CarComponentsEnum>> CarUpgrade::ComponentList() const {
    const CarProperties* props = Properties();
    return props ? props->GetComponentList() : std::nullopt;
}

// The casts keep the division from being done in whole numbers, where each grade below 20 would
// become 0. Grade 5 asks the curve for 5 / 20 = 0.25, which the default linear curve returns as
// 0.25.
float CarUpgrade::GetGradeValue(int grade) const { return progressCurve.Evaluate(float(grade) / float(Max)); }

// A grade out of range leaves before anything is stored or announced. The grade is stored before
// the event, so a listener that asks for it gets the new one, but the physics values are written
// only after Begin returns. The clamp keeps a curve that overshoots from pushing values past the
// snapshot or the bound.
std::optional<float> CarUpgrade::Begin(CarComponentsEnum component, int grade, int& stored) {
    if (grade < 0 || grade > Max) return std::nullopt;
    stored = grade;
    CarUpgradeEvent.Invoke(component, grade);
    return std::clamp(GetGradeValue(grade), 0.0f, 1.0f);
}

void CarUpgrade::SetEngineGrade(int grade) {
    // Begin comes before the test for the controller, here and in the other setters alike, so the
    // grade is stored and counts toward the car level even when the car lacks the part it would
    // change.
    const auto t = Begin(CarComponentsEnum::Engine, grade, engineGrade_);
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    if (!t || !vc) return;
    const EngineGroup& b = Bounds.engineGroup;
    // With a base of 1000, a bound of 3000 and grade 10 on the linear curve, the factor is 0.5 and
    // the power becomes 2000.
    vc->engine.maxPower = Lerp(basicParams.MaxEnginePower, b.MaxEnginePower, *t);
    vc->engine.throttleSmoothing = Lerp(basicParams.ThrottleSmuthing, b.ThrottleSmoothing, *t);
    vc->engine.maxRPM = Lerp(basicParams.MaxEngineRPM, b.MaxEngineRpm, *t);
    vc->transmission.gearMultiplier = Lerp(basicParams.GearMultiplier, b.GearMultiplier, *t);
    if (FuelByTime* tank = Tank(vc)) {
        // The tank divides by this: a bound of 0 must not make the tank empty in one step.
        tank->efficiency = std::max(Lerp(basicParams.FuelEfficiency, b.FuelEfficiency, *t), kMinFuelEfficiency);
    }
    // The forced induction values follow the engine grade, with their base taken from the Nitro
    // part of the snapshot.
    vc->engine.forcedInduction.maxPowerGainMultiplier =
        Lerp(basicParams.Nitro.MaxPowerGainMultiplier, b.Nitro.MaxPowerGainMultiplier, *t);
    vc->engine.forcedInduction.spoolUpTime = Lerp(basicParams.Nitro.SpoolUpTime, b.Nitro.SpoolUpTime, *t);
}

void CarUpgrade::SetWheelGrade(int grade) {
    const auto t = Begin(CarComponentsEnum::Wheels, grade, wheelGrade_);
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    if (!t || !vc) return;
    const float friction = Lerp(basicParams.FrictionForce, Bounds.wheelGroup.FrictionForce, *t);
    for (const auto& wheel : vc->wheels) {
        if (vehicle_pkg::WheelController* w = wheel.Get()) w->forwardFriction.forceCoefficient = friction;
    }
}

void CarUpgrade::SetSuspensionGrade(int grade) {
    const auto t = Begin(CarComponentsEnum::Suspension, grade, suspensionGrade_);
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    if (!t || !vc) return;
    const SuspensionGroup& b = Bounds.suspensionGroup;
    // The shorter list sets the limit, so a wheel added after the snapshot, or a snapshot that was
    // never taken, cannot lead to reading past the end.
    const size_t n = std::min(vc->wheels.size(), basicParams.Suspension.size());
    for (size_t i = 0; i < n; ++i) {
        vehicle_pkg::WheelController* w = vc->wheels[i].Get();
        if (!w) continue;
        // Each wheel starts from its own base, so front and rear may differ at low grades and meet
        // at the shared bound. A bump force of 400 with a bound of 600 at factor 0.25 becomes 450.
        const SupensionParams& s = basicParams.Suspension[i];
        w->damper.bumpForce = Lerp(s.Bump, b.Bump, *t);
        w->damper.reboundForce = Lerp(s.Rebound, b.Rebound, *t);
        w->spring.maxForce = Lerp(s.SpringForce, b.SpringForce, *t);
    }
}

void CarUpgrade::SetAwdGrade(int grade) {
    const auto t = Begin(CarComponentsEnum::Awd, grade, awdGrade_);
    vehicle_pkg::VehicleController* vc = vehicleController.Get();
    if (!t || !vc) return;
    // Front and rear axles have separate bases and bounds, while a middle axle keeps the model's
    // coefficient.
    for (auto& axle : vc->axles) {
        const int side = AxleSide(axle);
        if (side > 0)
            axle.powerCoefficient = Lerp(basicParams.Awd.AwdFrontPowerCoeff, Bounds.awdGroup.AwdFrontPowerCoeff, *t);
        if (side < 0)
            axle.powerCoefficient = Lerp(basicParams.Awd.AwdRearPowerCoeff, Bounds.awdGroup.AwdRearPowerCoeff, *t);
    }
}

void CarUpgrade::SetBodyGrade(int grade) {
    const auto t = Begin(CarComponentsEnum::Body, grade, bodyGrade_);
    auto* drag = gameObject().GetComponent<WindageResistance>();
    if (!t || !drag) return;
    // Only y and z are graded; the x multiplier stays as the model set it.
    drag->DragMultiplier.y = Lerp(basicParams.WindResist.y, Bounds.bodyGroup.WindResist.y, *t);
    drag->DragMultiplier.z = Lerp(basicParams.WindResist.z, Bounds.bodyGroup.WindResist.z, *t);
}

// A base of 1200 with a bound of 1500 at factor 0.5 gives 1350. The floor matters only when the
// blend falls below kMinMass.
void CarUpgrade::SetMassGrade(int grade) {
    const auto t = Begin(CarComponentsEnum::Mass, grade, massGrade_);
    physics::Rigidbody* body = rb.Get();
    if (!t || !body) return;
    // A mass of 0 would turn the car into scenery.
    body->SetMass(std::max(Lerp(basicParams.Mass, Bounds.massGroup.Mass, *t), kMinMass));
}

void CarUpgrade::SetCenterOfMassGrade(int grade) {
    const auto t = Begin(CarComponentsEnum::CenterOfMass, grade, comGrade_);
    auto* com = gameObject().GetComponent<vehicle_pkg::CenterOfMass>();
    if (!t || !com) return;
    // Blended per axis: from a zero offset toward the default bound (0, 0, -0.2), factor 0.5 gives
    // (0, 0, -0.1).
    com->centerOfMassOffset = Lerp(basicParams.CenterOfMassOffset, Bounds.centerOfMassGroup.CenterOfMassOffset, *t);
}

void CarUpgrade::SetFuelGrade(int grade) {
    const auto t = Begin(CarComponentsEnum::Fuel, grade, fuelGrade_);
    FuelByTime* tank = Tank(vehicleController.Get());
    if (!t || !tank) return;
    // The capacity is written before Reset, so the reset already works with the new size. Each
    // accepted fuel grade resets the tank, even one equal to the grade before.
    tank->capacity = Lerp(basicParams.FuelAmount, Bounds.fuelGroup.MaxFuelAmount, *t);
    tank->Reset();
}

void CarUpgrade::SetFlipGrade(int grade) {
    const auto t = Begin(CarComponentsEnum::FlipForce, grade, flipGrade_);
    vehicle_pkg::IVehicleFlipModule* flip = AirControl(vehicleController.Get());
    if (!t || !flip) return;
    flip->SetFlipForce(Lerp(basicParams.FlipForce, Bounds.flipForceGroup.FlipForce, *t));
}

void CarUpgrade::SetCarData(const CarsData* data) {
    if (!data) return;
    SetEngineGrade(data->EngineGrade.CurrentLevel.GetValue());
    SetWheelGrade(data->WheelsGrade.CurrentLevel.GetValue());
    SetSuspensionGrade(data->SuspensionGrade.CurrentLevel.GetValue());
    SetAwdGrade(data->AwdGrade.CurrentLevel.GetValue());
    SetBodyGrade(data->BodyGrade.CurrentLevel.GetValue());
    SetMassGrade(data->MassGrade.CurrentLevel.GetValue());
    SetCenterOfMassGrade(data->COMGrade.CurrentLevel.GetValue());
    SetFuelGrade(data->FuelGrade.CurrentLevel.GetValue());
    SetFlipGrade(data->FlipGrade.CurrentLevel.GetValue());
    // Fired once after all nine setters, so a listener here sees the fully graded car, unlike a
    // listener of CarUpgradeEvent, which is called in the middle of the work.
    UpgradeApplyEvent.Invoke();
}

// Without a data controller the car keeps its snapshot values and no upgrade event is fired. The
// car's own table record picks the saved entry; without one, the player's current car is used.
void CarUpgrade::SetVehicleUpgrades() {
    DataController* data = DataController::Instance();
    if (!data) {
        Debug::LogWarning("DataController == null");
        return;
    }
    const CarProperties* props = Properties();
    SetCarData(props ? data->GetCarData(props->type) : data->GetCurrentCarData());
}

// The record is a local one that SetCarData reads before this method returns, so the saved grades
// are not touched. A grade outside the range is refused by the setters, and the listed components
// then keep the grades they had.
void CarUpgrade::ApplyComponentsGrade(int grade) {
    CarsData data;
    if (const CarProperties* props = Properties()) data.CarType = props->type;
    if (const auto list = ComponentList()) {
        for (CarComponentsEnum component : *list) {
            if (GradeLevelData* g = data.Grade(component)) g->CurrentLevel = Security::SafeInt(grade);
        }
    }
    SetCarData(&data);
    // SetCarData does not update the level, so a caller that changes grades must do it afterwards,
    // as here and in Start.
    CurrentCarLevel = GetCurrentLevel();
}

int CarUpgrade::GetGradeByEnum(CarComponentsEnum component) const {
    switch (component) {
        case CarComponentsEnum::Engine: return engineGrade_;
        case CarComponentsEnum::Wheels: return wheelGrade_;
        case CarComponentsEnum::Suspension: return suspensionGrade_;
        case CarComponentsEnum::Awd: return awdGrade_;
        case CarComponentsEnum::Body: return bodyGrade_;
        case CarComponentsEnum::FlipForce: return flipGrade_;
        case CarComponentsEnum::Fuel: return fuelGrade_;
        case CarComponentsEnum::Mass: return massGrade_;
        case CarComponentsEnum::CenterOfMass: return comGrade_;
    }
    // Components without a stored grade count as 0 in the level sum.
    return 0;
}

int CarUpgrade::GetCurrentLevel() const {
    const auto list = ComponentList();
    if (!list) return 0;
    int sum = 0;
    for (CarComponentsEnum component : *list) sum += GetGradeByEnum(component);
    // The divisor is the fixed total and not the length of this car's list, so components the car
    // does not list pull the level down. The division drops the fraction: with a total of 9, a sum
    // of 25 would give 2.
    return sum / CarProperties::componentsTotal;
}
