/*
 * Counts down real time while no wheel touches the ground, then turns the pedal into an angular
 * acceleration about the car's right axis on each step.
 */
#include "vehicle/flip_control.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/game_manager.h"

void FlipControl::Initialize(vehicle_pkg::VehicleController& controller) {
    vc = &controller;
    rb = controller.vehicleRigidbody();
    timer = TimeLeftBeforeFlip;
    // Pitch about the body's own right axis without the tensor's tilt steering it off.
    if (rb) rb->SetInertiaTensorRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void FlipControl::Update() {
    // While switched off, the timer is neither run down nor refilled; it goes on from where it
    // stood.
    if (!vc || !vc->input || !EnableFlip || flipDisabler_ || !rb) return;
    GameManager* run = GameManager::Instance();
    const int grounded = run ? run->WheelsGroundedCount() : vc->GroundedWheelCount();
    if (grounded == 0) {
        const float scale = std::max(engine::Time::timeScale(), kMinTimeScale);
        // Real seconds one physics step stands for.
        const float realStep = engine::Time::fixedDeltaTime() / scale;
        timer -= realStep;
        const float vertical = vc->input->vertical;
        if (timer <= 0.0f && vertical != 0.0f) {
            // Dividing by the scale a second time offsets slower turning in slow motion. At full
            // pedal, force 250 and a 0.02 s step, scale 1 gives 5 and scale 0.5 gives 20.
            const glm::vec3 right = rb->transform().right();
            rb->AddTorque(right * (-(vertical * FlipForce * realStep) / scale), physics::ForceMode::Acceleration);
        }
        return;
    }
    timer = TimeLeftBeforeFlip;
}
