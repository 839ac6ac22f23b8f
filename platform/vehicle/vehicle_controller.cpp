/*
 * Turns the pedals into forces on the car's rigid body, once per physics step. FixedUpdate leads:
 * the sensed wheels feed UpdatePowerTrain, whose drive torque, brake share and engine braking pass
 * into SolveTyres, which adds the tyre forces to the body and reports them back to the wheels.
 * Wheel spin closes the loop, since engine speed is read from it on the next step. Gear, throttle,
 * boost and the reversing flag carry over between steps. FuelPause, at the end, pairs each pause
 * of a tank with one resume.
 */
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/wheel_controller.h"

namespace vehicle_pkg {

using engine::Debug;

namespace {
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * 3.14159265f);
// Below this forward speed a brake pedal becomes reverse, and the other way round (m/s).
constexpr float kDirectionChangeSpeed = 0.5f;
}  // namespace

float ForcedInduction::PowerMultiplier() const {
    const float b = std::clamp(boost, 0.0f, 1.0f);
    // With a boost of 0.5 and a gain of 1.5 the result is 1.25. A gain below 1 counts as 1, so
    // boost never takes power away.
    return 1.0f + (std::max(maxPowerGainMultiplier, 1.0f) - 1.0f) * b;
}

float VehicleEngine::TorqueAt(float rpm) const {
    if (!(maxRPM > 0.0f) || !(maxPower > 0.0f)) return 0.0f;
    // Speeds below idle are raised to it, which keeps the division below finite and gives a
    // standing car the torque of idle speed to pull away with.
    const float floorRpm = std::clamp(idleRPM, 1.0f, maxRPM);
    const float x = std::clamp(rpm, floorRpm, maxRPM) / maxRPM;
    // Power rises like a quarter sine to its peak at 85 % of the range, then falls by a tenth.
    const float curve = x <= 0.85f ? std::sin(1.5707963f * x / 0.85f) : 1.0f - (x - 0.85f) / 0.15f * 0.1f;
    const float watts = maxPower * 1000.0f * curve * forcedInduction.PowerMultiplier();
    const float omega = std::max(rpm, floorRpm) / kRadPerSecToRpm;
    // Torque is power over angular speed: 120 kW at 5100 of 6000 RPM, without boost, gives about
    // 225 N·m.
    return watts / omega;
}

void VehicleTransmission::SetGear(int gear) {
    gear_ = std::clamp(gear, -1, int(forwardRatios.size()));
    sinceShift_ = 0.0f;
}

float VehicleTransmission::Ratio() const {
    const float scale = finalDrive * std::max(gearMultiplier, 0.0f);
    // The minus sign carries through to the drive torque, which is what makes reverse push
    // backwards.
    if (gear_ < 0) return -reverseRatio * scale;
    if (gear_ == 0 || gear_ > int(forwardRatios.size())) return 0.0f;
    return forwardRatios[size_t(gear_ - 1)] * scale;
}

VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

void VehicleController::Awake() { Initialize(); }

physics::Rigidbody* VehicleController::vehicleRigidbody() const { return body_.Get(); }

void VehicleController::Initialize() {
    if (initialized_) return;
    // Set before the work, so a module that calls Initialize again from its own setup returns at
    // once.
    initialized_ = true;
    body_ = gameObject().GetComponentInParent<physics::Rigidbody>();
    if (!body_) Debug::LogError("vehicle: '" + gameObject().name + "' has no rigid body; it will not drive");
    if (wheels.empty()) {
        for (const Axle& a : axles) {
            if (a.leftWheel) wheels.emplace_back(a.leftWheel);
            if (a.rightWheel) wheels.emplace_back(a.rightWheel);
        }
    }
    // Last resort when the axles name no wheels. While such wheels are on no axle, SolveTyres
    // gives them grip but no drive or brake torque.
    if (wheels.empty()) {
        for (WheelController* w : gameObject().GetComponentsInChildren<WheelController>(true)) wheels.emplace_back(w);
    }
    if (fuel) fuel->Initialize(*this);
    if (flipControl) flipControl->Initialize(*this);
}

bool VehicleController::StartEngine() {
    if (fuel && fuel->FuelEmpty()) return false;
    engine.running_ = true;
    return true;
}

void VehicleController::StopEngine() {
    engine.running_ = false;
    engine.throttle_ = 0.0f;
}

int VehicleController::GroundedWheelCount() const {
    int n = 0;
    for (const auto& w : wheels) {
        if (w && w->isGrounded()) ++n;
    }
    return n;
}

float VehicleController::ForwardSpeed() const {
    const physics::Rigidbody* rb = body_.Get();
    return rb ? glm::dot(rb->velocity(), transform().forward()) : 0.0f;
}

void VehicleController::ChooseGear(float dt, float forwardSpeed, bool anyGrounded) {
    VehicleTransmission& t = transmission;
    t.sinceShift_ += dt;
    if (reversing_) {
        t.gear_ = -1;
        return;
    }
    if (t.gear_ <= 0) t.SetGear(1);
    if (t.sinceShift_ < t.shiftDelay || !(engine.maxRPM > 0.0f)) return;
    float omega = 0.0f;
    int powered = 0;
    for (const Axle& a : axles) {
        if (a.powerCoefficient <= 0.0f) continue;
        for (const auto& w : {a.leftWheel, a.rightWheel}) {
            if (!w) continue;
            omega += std::abs(w->angularVelocity());
            ++powered;
        }
    }
    const float wheelRpm = powered ? omega / float(powered) * kRadPerSecToRpm : std::abs(forwardSpeed);
    const float rpm = wheelRpm * std::abs(t.Ratio());
    // With the default ratios and 6000 RPM, first gear shifts up above 5400; second then turns at
    // about 3300, still over the 2700 that would shift back down. With all wheels in the air the
    // upshift waits.
    if (rpm > t.upShiftRPMShare * engine.maxRPM && t.gear_ < int(t.forwardRatios.size()) && anyGrounded) {
        t.SetGear(t.gear_ + 1);
    } else if (rpm < t.downShiftRPMShare * engine.maxRPM && t.gear_ > 1) {
        t.SetGear(t.gear_ - 1);
    }
}

void VehicleController::UpdatePowerTrain(float dt, float forwardSpeed, float& driveTorque, float& brakeShare,
                                         float& engineBrake) {
    const float vertical = input ? std::clamp(input->vertical, -1.0f, 1.0f) : 0.0f;
    float throttleTarget = 0.0f;
    brakeShare = 0.0f;
    // A pedal against the motion brakes until the speed is within 0.5 m/s of standstill. At 10 m/s
    // forward, −1 gives a brake share of 1; at 0.4 m/s it switches to reverse at full throttle. No
    // pedal keeps the last direction.
    if (vertical > 0.0f) {
        if (reversing_ && forwardSpeed < -kDirectionChangeSpeed) {
            brakeShare = vertical;
        } else {
            reversing_ = false;
            throttleTarget = vertical;
        }
    } else if (vertical < 0.0f) {
        if (!reversing_ && forwardSpeed > kDirectionChangeSpeed) {
            brakeShare = -vertical;
        } else {
            reversing_ = true;
            throttleTarget = -vertical;
        }
    }
    if (!engine.running_) throttleTarget = 0.0f;
    // With 0.3 s of smoothing and a 0.02 s step the throttle moves by at most 0.067, so full
    // travel takes 15 steps.
    const float step = engine.throttleSmoothing > 0.0f ? dt / engine.throttleSmoothing : 1.0f;
    engine.throttle_ += std::clamp(throttleTarget - engine.throttle_, -step, step);

    if (transmission.automatic) ChooseGear(dt, forwardSpeed, GroundedWheelCount() > 0);
    const float ratio = transmission.Ratio();

    // Engine speed follows the driven wheels; below idle the clutch slips.
    float omega = 0.0f;
    int powered = 0;
    for (const Axle& a : axles) {
        if (a.powerCoefficient <= 0.0f) continue;
        for (const auto& w : {a.leftWheel, a.rightWheel}) {
            if (!w) continue;
            omega += w->angularVelocity();
            ++powered;
        }
    }
    const float wheelRpm = powered ? std::abs(omega / float(powered)) * kRadPerSecToRpm : 0.0f;
    const float geared = wheelRpm * std::abs(ratio);
    if (!engine.running_) {
        engine.rpm_ = ratio != 0.0f ? std::min(geared, engine.maxRPM) : 0.0f;
    } else if (ratio == 0.0f) {
        engine.rpm_ = engine.idleRPM + engine.throttle_ * (engine.maxRPM - engine.idleRPM);
    } else {
        engine.rpm_ = std::min(std::max(engine.idleRPM, geared), engine.maxRPM);
    }

    ForcedInduction& fi = engine.forcedInduction;
    const float spool = fi.spoolUpTime > 0.0f ? dt / fi.spoolUpTime : 1.0f;
    fi.boost = std::clamp(fi.boost + (fi.useForcedInduction && engine.throttle_ > 0.0f ? spool : -spool), 0.0f, 1.0f);

    // Judged by the speed the wheels impose: drive stays cut until they slow down or a higher gear
    // lowers it.
    const bool limiter = geared >= engine.maxRPM;
    const float crank = engine.running_ && !limiter ? engine.TorqueAt(engine.rpm_) * engine.throttle_ : 0.0f;
    driveTorque = crank * ratio * transmission.efficiency;
    engineBrake = 0.0f;
    if (engine.running_ && ratio != 0.0f && engine.throttle_ < 0.05f && engine.maxRPM > 0.0f) {
        const float peak = engine.TorqueAt(0.5f * engine.maxRPM);
        // Grows with engine speed and ratio, so a low gear holds back harder. The ratio's sign is
        // dropped because SolveTyres treats this as a limit on resistance, not a direction.
        engineBrake = engine.engineBraking * peak * std::abs(ratio) * (engine.rpm_ / engine.maxRPM);
    }
}

// Tyre forces as one small sequential-impulse solve over the grounded wheels: every wheel's
// brake and grip act on the same predicted body motion (gravity and springs included), so a
// car held by two braked wheels stays put and four wheels together never overshoot.
void VehicleController::SolveTyres(physics::Rigidbody& rb, float dt, float drive, float brakeShare, float engineBrake) {
    constexpr int kIterations = 10;
    const float handbrake = input ? std::clamp(input->handbrake, 0.0f, 1.0f) : 0.0f;
    float total = 0.0f;
    for (const Axle& a : axles) total += std::max(a.powerCoefficient, 0.0f);

    // Torques per wheel: axles in order; a wheel listed on no axle rolls free.
    contacts_.clear();
    auto torquesFor = [&](const WheelController* w, float& driveTorque, float& brakeTorque) {
        driveTorque = brakeTorque = 0.0f;
        for (const Axle& a : axles) {
            if (a.leftWheel.Get() != w && a.rightWheel.Get() != w) continue;
            // The first axle naming the wheel decides. Two axles of coefficient 1 take half the
            // drive each, so each of four wheels gets a quarter; pedal and handbrake torques are
            // per wheel and not split.
            const float share = total > 0.0f ? std::max(a.powerCoefficient, 0.0f) / total : 0.0f;
            driveTorque = drive * share * 0.5f;
            brakeTorque = brakes.maxTorque * std::max(a.brakeCoefficient, 0.0f) * brakeShare +
                          (a.handbrake ? brakes.handbrakeTorque * handbrake : 0.0f) + engineBrake * share * 0.5f;
            return;
        }
    };

    const float invMass = rb.mass() > 0.0f ? 1.0f / rb.mass() : 0.0f;
    const glm::mat3 invInertia = rb.inverseInertiaTensorWorld();
    const glm::vec3 centre = rb.worldCenterOfMass();
    // The solve works on local copies that predict the motion after this step. Without gravity in
    // them, a braked car on a slope would seem at rest and get no holding force.
    glm::vec3 v = rb.velocity() + (rb.useGravity() ? physics::Physics::gravity() * dt : glm::vec3(0.0f));
    glm::vec3 w = rb.angularVelocity();
    auto push = [&](glm::vec3 impulse, glm::vec3 arm) {
        v += impulse * invMass;
        w += invInertia * glm::cross(arm, impulse);
    };
    // The mass a push along `dir` at `arm` has to move. A push that also turns the body meets less
    // than the full mass.
    auto effectiveMass = [&](glm::vec3 arm, glm::vec3 dir) {
        const glm::vec3 rd = glm::cross(arm, dir);
        const float inverse = invMass + glm::dot(rd, invInertia * rd);
        return inverse > 0.0f ? 1.0f / inverse : 0.0f;
    };

    for (const auto& ref : wheels) {
        WheelController* wheel = ref.Get();
        if (!wheel) continue;
        TyreContact c;
        c.wheel = wheel;
        torquesFor(wheel, c.driveTorque, c.brakeTorque);
        if (!wheel->isGrounded()) {
            wheel->FinishStep(rb, dt, c.driveTorque, c.brakeTorque, 0.0f, 0.0f, false);
            continue;
        }
        const WheelHit& hit = wheel->wheelHit();
        const float r = std::max(wheel->radius, 0.01f);
        const float load = wheel->load();
        const FrictionPreset& ground = wheel->activeFrictionPreset();
        c.point = hit.point;
        c.arm = hit.point - centre;
        c.normal = hit.normal;
        c.forward = hit.forwardDir;
        c.side = hit.sidewaysDir;
        c.massForward = effectiveMass(c.arm, c.forward);
        c.massSide = effectiveMass(c.arm, c.side);
        c.driveImpulse = c.driveTorque / r * dt;
        // Brakes and rolling resistance form a ceiling, not a push: the solve takes only what it
        // needs to stop the contact, so braking does not throw the car backwards.
        c.resistLimit = (std::max(c.brakeTorque, 0.0f) / r + ground.rollingResistance * load) * dt;
        c.gripForward = ground.forwardGrip * std::max(wheel->forwardFriction.forceCoefficient, 0.0f) * load * dt;
        c.gripSide = ground.sideGrip * std::max(wheel->sideFriction.forceCoefficient, 0.0f) * load * dt;
        // The spring pushes along the ground's normal.
        rb.AddForceAtPosition(c.normal * load, c.point);
        push(c.normal * load * dt, c.arm);
        contacts_.push_back(c);
    }

    for (int it = 0; it < kIterations; ++it) {
        for (TyreContact& c : contacts_) {
            const glm::vec3 pointVelocity = v + glm::cross(w, c.arm);
            // Adds the impulse that would stop the contact's forward motion, then clamps the
            // running total instead of the single change, so a later pass can take back what an
            // earlier one overdid.
            c.resist = std::clamp(c.resist - c.massForward * glm::dot(pointVelocity, c.forward), -c.resistLimit,
                                  c.resistLimit);
            c.lateral -= c.massSide * glm::dot(pointVelocity, c.side);
            float fx = c.driveImpulse + c.resist;
            float fy = c.lateral;
            // Without grip, any force counts as far over the limit and is scaled to almost
            // nothing, with no division by zero.
            const float ex = c.gripForward > 0.0f ? fx / c.gripForward : (fx != 0.0f ? 1e6f : 0.0f);
            const float ey = c.gripSide > 0.0f ? fy / c.gripSide : (fy != 0.0f ? 1e6f : 0.0f);
            const float e = std::sqrt(ex * ex + ey * ey);
            c.sliding = e > 1.0f;
            // Forward and side force share one ellipse of grip. Impulses of 60 and 80 against
            // grips of 50 give 1.2 and 1.6, so e is 2 and the tyre slides, keeping 30 and 40.
            if (c.sliding) {
                fx /= e;
                fy /= e;
                c.resist = std::clamp(fx - c.driveImpulse, -c.resistLimit, c.resistLimit);
                c.lateral = fy;
            }
            // Earlier passes are already in `v` and `w`, so only the change is pushed; pushing the
            // whole force would count it again on every pass.
            push(c.forward * (fx - c.appliedForward) + c.side * (fy - c.appliedSide), c.arm);
            c.appliedForward = fx;
            c.appliedSide = fy;
        }
    }

    for (TyreContact& c : contacts_) {
        const float fx = c.appliedForward / dt, fy = c.appliedSide / dt;
        rb.AddForceAtPosition(c.forward * fx + c.side * fy, c.point);
        c.wheel->FinishStep(rb, dt, c.driveTorque, c.brakeTorque, fx, fy, c.sliding);
    }
}

void VehicleController::FixedUpdate() {
    if (!initialized_) Initialize();
    physics::Rigidbody* rb = body_.Get();
    if (!rb) return;
    const float dt = engine::Time::deltaTime();
    if (!(dt > 0.0f)) return;

    // Wheels are sensed first because the gear choice asks whether any is grounded and SolveTyres
    // reads their hits and loads.
    for (const auto& w : wheels) {
        if (w) w->Sense(*rb, dt);
    }
    const float forwardSpeed = ForwardSpeed();
    float drive = 0.0f, brakeShare = 0.0f, engineBrake = 0.0f;
    UpdatePowerTrain(dt, forwardSpeed, drive, brakeShare, engineBrake);

    // A car asleep on its springs with nothing pressed stays asleep.
    const bool quiet = !input || (input->vertical == 0.0f && input->handbrake == 0.0f);
    // Skipping the solve also skips FinishStep for the wheels, while the power train and both
    // modules still run.
    if (!(rb->IsSleeping() && quiet)) SolveTyres(*rb, dt, drive, brakeShare, engineBrake);

    if (fuel) fuel->Update();
    if (flipControl) flipControl->Update();
}

FuelPause::FuelPause(VehicleController& car) {
    if (!car.fuel) return;
    car.fuel->Pause();
    car_ = car;
}

// Emptying the source hands over the duty to resume; otherwise both objects would resume the same
// pause.
FuelPause::FuelPause(FuelPause&& other) noexcept : car_(std::exchange(other.car_, nullptr)) {}

FuelPause& FuelPause::operator=(FuelPause&& other) noexcept {
    if (this != &other) {
        // The pause held so far must end first, or overwriting `car_` would lose its resume and
        // leave that tank paused.
        Release();
        car_ = std::exchange(other.car_, nullptr);
    }
    return *this;
}

void FuelPause::Release() {
    VehicleController* car = car_.Get();
    // Cleared before resuming, so a second Release, such as the destructor's, does nothing. A car
    // already gone reads as null and is skipped.
    car_ = nullptr;
    if (car && car->fuel) car->fuel->Resume();
}

}  // namespace vehicle_pkg
