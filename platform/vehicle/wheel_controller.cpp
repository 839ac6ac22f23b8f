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
    const float r = std::max(radius, 0.0f);
    const float reach = std::max(spring.maxLength, 0.0f) + r;
    // The ray starts a tyre's radius above the mount: a landing that drives the suspension past
    // its full travel can push the mount under the ground, and a ray from there would find no
    // ground at all and leave the car on its belly.
    physics::RaycastHit h;
    physics::PhysicsWorld* world = physics::PhysicsWorld::Current();
    const bool hit = world && reach > 0.0f &&
                     world->RaycastIgnoring(mount + up * r, -up, h, reach + r, groundLayers, &body,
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
    const float fromMount = h.distance - r;
    spring.length = std::clamp(fromMount - radius, 0.0f, spring.maxLength);
    spring.compression = spring.maxLength - spring.length;
    // Pressed past its full travel, the spring goes on pushing as if it had more: bottoming out
    // is a hard knock, never a lost wheel.
    const float pressed = spring.compression + std::max(radius - fromMount, 0.0f);
    const float speed = dt > 0.0f ? (pressed - lastCompression_) / dt : 0.0f;
    lastCompression_ = pressed;
    spring.force = spring.rate() * pressed;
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

void WheelController::FinishStep(physics::Rigidbody& body, float dt, float driveTorque, float brakeTorque, float fx,
                                 float fy, bool sliding) {
    const float r = std::max(radius, 0.01f);
    const float inertia = std::max(0.5f * mass * r * r, 1e-3f);
    brakeTorque = std::max(brakeTorque, 0.0f);
    auto spin = [&](float torque) {
        omega_ += torque / inertia * dt;
        const float stop = brakeTorque / inertia * dt;
        omega_ = std::abs(omega_) <= stop ? 0.0f : omega_ - std::copysign(stop, omega_);
    };
    if (!grounded_) {
        // A free wheel spins up under drive and is stopped by the brake.
        spin(driveTorque);
        forwardFriction.slip = forwardFriction.force = 0.0f;
        sideFriction.slip = sideFriction.force = 0.0f;
        return;
    }
    // The hub's speed over the ground is what the tyre rolls at; the contact point also swings
    // with the body's pitch and roll.
    const glm::vec3 hub = transform().position() - body.transform().up() * spring.length;
    const float rolling = glm::dot(body.GetPointVelocity(hub), hit_.forwardDir);
    if (!sliding) {
        omega_ = rolling / r;
    } else {
        // The tyre slides: spare drive spins the wheel up, a brake stronger than the grip locks it.
        spin(driveTorque - fx * r);
        if (driveTorque == 0.0f && brakeTorque == 0.0f) omega_ = rolling / r;
    }
    forwardFriction.slip = omega_ * r - rolling;
    forwardFriction.force = std::abs(fx);
    sideFriction.slip = glm::dot(body.GetPointVelocity(hit_.point), hit_.sidewaysDir);
    sideFriction.force = std::abs(fy);
}

}  // namespace vehicle_pkg
