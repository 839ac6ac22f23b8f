#pragma once
// Headlights that follow the daylight: once a second the car's full beam is switched on when the
// scene's sun is dim (or there is none) and off when it is bright.

#include "platform/engine/component.h"

class AutoLights : public engine::Component {
public:
    static constexpr float kCheckInterval = 1.0f;  // s between checks
    static constexpr float kDimSun = 0.2f;         // sun intensity below which the lights go on

    float count = 0.0f;  // s since the last check

    void Update() override;
};
