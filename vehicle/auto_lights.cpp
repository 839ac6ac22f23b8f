/*
 * Adds up frame time and, once the sum passes the interval, compares the sun's intensity with the
 * threshold and writes the beam flag into the car's input.
 */
#include "vehicle/auto_lights.h"

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/vehicle/vehicle_controller.h"

void AutoLights::Update() {
    count += engine::Time::deltaTime();
    if (count <= kCheckInterval) return;
    count = 0.0f;
    auto* vc = gameObject().GetComponent<vehicle_pkg::VehicleController>();
    if (!vc || !vc->input) return;
    const render::Light* sun = render::RenderSettings::Current().sun.Get();
    // A missing sun counts as 0, which is below 0.2, so the lights go on.
    const float intensity = sun ? sun->intensity : 0.0f;
    vc->input->fullBeamLights = intensity < kDimSun;
}
