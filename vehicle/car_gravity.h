#pragma once
// The car's own pull downwards. When on, it replaces the rigid body's gravity with a force of
// `Gravity` times the mass along world y each physics step, so a model can fall harder or
// lighter than the rest of the world. With the default it matches standard gravity.

#include "platform/engine/component.h"

class CarGravity : public engine::Component {
public:
    float Gravity = -9.8f;  // units/s²
    bool UseGravity = false;

    void Start() override;
    void FixedUpdate() override;
};
