#include "vehicle/car_gravity.h"

#include <glm/vec3.hpp>

#include "platform/engine/game_object.h"
#include "platform/physics/rigid_body.h"

void CarGravity::Start() {
    if (!UseGravity) return;
    if (auto* rb = gameObject().GetComponent<physics::Rigidbody>()) rb->SetUseGravity(false);
}

void CarGravity::FixedUpdate() {
    if (!UseGravity) return;
    auto* rb = gameObject().GetComponent<physics::Rigidbody>();
    // Like the world's own gravity, it leaves a car at rest asleep: a push would wake the body
    // for a step in which its springs, asleep with it, held nothing, and the car would drop.
    if (!rb || rb->IsSleeping()) return;
    rb->AddForce(glm::vec3(0.0f, Gravity * rb->mass(), 0.0f));
}
