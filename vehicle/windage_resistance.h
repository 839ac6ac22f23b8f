#pragma once
// Air drag of a car, per axis of the car: quadratic in the speed along that axis and scaled by
// `DragMultiplier`, so a car can be slippery forward and draggy sideways or up and down. When
// on, it replaces the rigid body's own linear drag. The body upgrade and the spoiler change the
// multiplier.

#include <glm/vec3.hpp>

#include "platform/engine/component.h"

class WindageResistance : public engine::Component {
public:
    glm::vec3 DragMultiplier{0.0f, 0.0f, 0.5f};
    bool UseWindResist = true;

    void Start() override;
    void FixedUpdate() override;
};
