#pragma once
// Air drag of a car, per axis of the car: quadratic in the speed along that axis and scaled by
// `DragMultiplier`, so a car can be slippery forward and draggy sideways or up and down. When
// on, it replaces the rigid body's own linear drag. The body upgrade and the spoiler change the
// multiplier.
//
// The multipliers are tuned as drag per step of the normal 50 Hz physics loop; the force is
// scaled by that fixed step rather than the present one, so the drag stays the same when the
// step changes (the time warp shortens it in slow motion, where the car would otherwise lose
// almost all its drag).

#include <glm/vec3.hpp>

#include "platform/engine/component.h"

class WindageResistance : public engine::Component {
public:
    // The physics step the multipliers are tuned for (s).
    static constexpr float kTunedStep = 0.02f;

    glm::vec3 DragMultiplier{0.0f, 0.0f, 0.5f};
    bool UseWindResist = true;

    void Start() override;
    void FixedUpdate() override;
};
