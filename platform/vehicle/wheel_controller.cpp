#include "platform/vehicle/wheel_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace vehicle_pkg {

using engine::Debug;

const std::vector<FrictionPreset>& FrictionPreset::All() {
    static const std::vector<FrictionPreset> presets = {
        {"Generic", 1.0f, 1.0f, 0.015f}, {"Gravel", 0.7f, 0.65f, 0.03f}, {"Grass", 0.6f, 0.55f, 0.04f},
        {"Sand", 0.5f, 0.45f, 0.08f},    {"Mud", 0.45f, 0.4f, 0.06f},    {"Snow", 0.35f, 0.3f, 0.03f},
        {"Ice", 0.12f, 0.1f, 0.01f},
    };
    return presets;
}

const FrictionPreset& FrictionPreset::Generic() { return All().front(); }

const FrictionPreset* FrictionPreset::Find(std::string_view name) {
    for (const FrictionPreset& p : All()) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

bool WheelController::SetActiveFrictionPreset(std::string_view name) {
    const FrictionPreset* p = FrictionPreset::Find(name);
    if (!p) {
        Debug::LogWarning("vehicle: no friction preset \"" + std::string(name) + "\"; wheel '" + gameObject().name +
                          "' keeps \"" + preset_->name + "\"");
        return false;
    }
    preset_ = p;
    return true;
}

physics::Collider* WheelController::hitCollider() const { return hit_.collider.Get(); }

float WheelController::rpm() const { return omega_ * 60.0f / (2.0f * 3.14159265f); }

void WheelController::Update() {
    spinAngle_ = std::fmod(spinAngle_ + glm::degrees(omega_) * engine::Time::deltaTime(), 360.0f);
    engine::Transform* v = visual.Get();
    if (!v) return;
    const engine::Transform& t = transform();
    v->SetPosition(t.position() - t.up() * spring.length);
    v->SetRotation(t.rotation() * glm::angleAxis(glm::radians(spinAngle_), glm::vec3(1.0f, 0.0f, 0.0f)));
}

void WheelController::Sense(physics::Rigidbody& body, float dt) {
    const engine::Transform& t = transform();
    const glm::vec3 up = body.transform().up();
    const glm::vec3 mount = t.position();
    const float reach = std::max(spring.maxLength, 0.0f) + std::max(radius, 0.0f);
    physics::RaycastHit h;
    physics::PhysicsWorld* world = physics::PhysicsWorld::Current();
    const bool hit = world && reach > 0.0f &&
                     world->RaycastIgnoring(mount, -up, h, reach, groundLayers, &body,
                                            physics::QueryTriggerInteraction::Ignore);
    if (!hit) {
        grounded_ = false;
        spring.length = spring.maxLength;
        spring.compression = 0.0f;
        spring.force = damper.force = 0.0f;
        load_ = 0.0f;
        lastCompression_ = 0.0f;
        hit_.collider = nullptr;
        return;
    }
    grounded_ = true;
    spring.length = std::clamp(h.distance - radius, 0.0f, spring.maxLength);
    spring.compression = spring.maxLength - spring.length;
    const float speed = dt > 0.0f ? (spring.compression - lastCompression_) / dt : 0.0f;
    lastCompression_ = spring.compression;
    spring.force = spring.rate() * spring.compression;
    damper.force = speed >= 0.0f ? damper.bumpForce * speed : damper.reboundForce * speed;
    load_ = std::max(0.0f, spring.force + damper.force);

    hit_.point = h.point;
    hit_.normal = h.normal;
    hit_.distance = h.distance;
    hit_.collider = h.collider;
    glm::vec3 f = body.transform().forward();
    f -= h.normal * glm::dot(f, h.normal);
    const float len = glm::length(f);
    hit_.forwardDir = len > 1e-5f ? f / len : body.transform().forward();
    hit_.sidewaysDir = glm::normalize(glm::cross(h.normal, hit_.forwardDir));
}

void WheelController::ApplyTyre(physics::Rigidbody& body, float dt, float driveTorque, float brakeTorque,
                                float massShare) {
    const float r = std::max(radius, 0.01f);
    const float inertia = std::max(0.5f * mass * r * r, 1e-3f);
    brakeTorque = std::max(brakeTorque, 0.0f);
    if (!grounded_) {
        // A free wheel spins up under drive and is stopped by the brake.
        omega_ += driveTorque / inertia * dt;
        const float stop = brakeTorque / inertia * dt;
        omega_ = std::abs(omega_) <= stop ? 0.0f : omega_ - std::copysign(stop, omega_);
        forwardFriction.slip = forwardFriction.force = 0.0f;
        sideFriction.slip = sideFriction.force = 0.0f;
        return;
    }
    const glm::vec3 up = body.transform().up();
    body.AddForceAtPosition(up * load_, hit_.point);

    const glm::vec3 f = hit_.forwardDir, s = hit_.sidewaysDir;
    const glm::vec3 v = body.GetPointVelocity(hit_.point);
    const float vf = glm::dot(v, f), vs = glm::dot(v, s);
    // The hub's speed over the ground is what the tyre rolls at; the contact point also swings
    // with the body's pitch and roll.
    const glm::vec3 hub = transform().position() - up * spring.length;
    const float rolling = glm::dot(body.GetPointVelocity(hub), f);
    const glm::vec3 g = body.useGravity() ? physics::Physics::gravity() : glm::vec3(0.0f);
    const float gf = glm::dot(g, f), gs = glm::dot(g, s);
    // Each wheel cancels its share of the slide at the contact point, as seen through the body's
    // effective mass there: four wheels acting at once then never overshoot.
    const float shareF = body.EffectiveMassAt(hit_.point, f) * massShare / std::max(body.mass(), 1e-6f);
    const float shareS = body.EffectiveMassAt(hit_.point, s) * massShare / std::max(body.mass(), 1e-6f);
    const float gripF = preset_->forwardGrip * std::max(forwardFriction.forceCoefficient, 0.0f) * load_;
    const float gripS = preset_->sideGrip * std::max(sideFriction.forceCoefficient, 0.0f) * load_;

    // Brakes and rolling loss hold the wheel's share of the car still when they can, and slow
    // it by at most their capacity when they cannot; drive adds on top.
    const float drive = driveTorque / r;
    const float resistCap = brakeTorque / r + preset_->rollingResistance * load_;
    const float needed = -shareF * vf / dt - massShare * gf - drive;
    float fx = drive + std::clamp(needed, -resistCap, resistCap);
    float fy = -shareS * vs / dt - massShare * gs;

    // Both directions share one grip: an ellipse of forwardGrip by sideGrip.
    const float ex = gripF > 0.0f ? fx / gripF : (fx != 0.0f ? 1e6f : 0.0f);
    const float ey = gripS > 0.0f ? fy / gripS : (fy != 0.0f ? 1e6f : 0.0f);
    const float e = std::sqrt(ex * ex + ey * ey);
    const bool sliding = e > 1.0f;
    if (sliding) {
        fx /= e;
        fy /= e;
    }
    if (!sliding) {
        omega_ = rolling / r;
    } else {
        // The tyre slides: spare drive spins the wheel up, a brake stronger than the grip locks it.
        omega_ += (driveTorque - fx * r) / inertia * dt;
        const float stop = brakeTorque / inertia * dt;
        omega_ = std::abs(omega_) <= stop ? 0.0f : omega_ - std::copysign(stop, omega_);
        if (drive == 0.0f && brakeTorque == 0.0f) omega_ = rolling / r;
    }
    forwardFriction.slip = omega_ * r - rolling;
    forwardFriction.force = std::abs(fx);
    sideFriction.slip = vs;
    sideFriction.force = std::abs(fy);
    body.AddForceAtPosition(f * fx + s * fy, hit_.point);
}

}  // namespace vehicle_pkg
