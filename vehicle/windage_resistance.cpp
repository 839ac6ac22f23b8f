/*
 * Clears the body's own drag at start, then each physics step applies a force against its
 * velocity, axis by axis.
 */
#include "vehicle/windage_resistance.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/rigid_body.h"

void WindageResistance::Start() {
    if (!UseWindResist) return;
    if (auto* rb = gameObject().GetComponent<physics::Rigidbody>()) rb->drag = 0.0f;
}

void WindageResistance::FixedUpdate() {
    if (!UseWindResist) return;
    auto* rb = gameObject().GetComponent<physics::Rigidbody>();
    if (!rb) return;
    const glm::quat rotation = transform().rotation();
    const glm::vec3 v = glm::inverse(rotation) * rb->velocity();
    // Multiplying by the absolute value keeps the sign: v.z = -20 at 0.5 gives +200, against the
    // motion.
    const glm::vec3 d = glm::vec3(-std::fabs(v.x) * v.x, -std::fabs(v.y) * v.y, -std::fabs(v.z) * v.z) * DragMultiplier;
    // The mass factor keeps deceleration the same for light and heavy cars.
    rb->AddForce(rotation * d * rb->mass() * kTunedStep);
}
