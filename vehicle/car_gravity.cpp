#include "vehicle/car_gravity.h"

#include <glm/vec3.hpp>

#include "platform/engine/game_object.h"
#include "platform/physics/rigid_body.h"

void CarGravity::Start() {
    if (!UseGravity)
        return;
    if (auto* rb = gameObject().GetComponent<physics::Rigidbody>())
        rb->SetUseGravity(false);
}

void CarGravity::FixedUpdate() {
    if (!UseGravity)
        return;
    if (auto* rb = gameObject().GetComponent<physics::Rigidbody>())
        rb->AddForce(glm::vec3(0.0f, Gravity * rb->mass(), 0.0f));
}
