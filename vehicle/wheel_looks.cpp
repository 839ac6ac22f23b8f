/*
 * Drives two wheel effects: debris particles that follow the tyre's forward slip and force, and a
 * mesh that takes its material from a renderer above it. The debris finds its wheel on the parent
 * and makes its particle system at start, then adjusts it every frame.
 */
#include "vehicle/wheel_looks.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/wheel_controller.h"

float WheelDebris::EmissionRate(float slip, float force) {
    // Slip 0.5 at force 2000 gives 5 + 2 = 7, before the cap at kMaxRate. A negative sum emits
    // nothing.
    return std::clamp(slip * force / 200.0f + force / 1000.0f, 0.0f, kMaxRate);
}

float WheelDebris::StartSpeed(float force) { return std::clamp(force / 1000.0f, 0.0f, kMaxSpeed); }

void WheelDebris::Start() {
    if (engine::Transform* parent = transform().parent())
        wheel_ = parent->gameObject().GetComponent<vehicle_pkg::WheelController>();
    // Particles that are already assigned are kept, and no second system is made.
    if (debrisParticlesPrefab.empty() || particles) return;
    engine::GameObject* made = engine::Engine::Current()->templates().Instantiate(debrisParticlesPrefab, &transform());
    if (!made) return;
    made->transform().SetPosition(transform().position());
    particles = made->GetComponentInChildren<render::ParticleSystem>();
}

void WheelDebris::Update() {
    render::ParticleSystem* system = particles.Get();
    const vehicle_pkg::WheelController* wheel = wheel_.Get();
    if (!system || !wheel) return;
    // On the generic surface the rate drops to zero, so no new debris is emitted.
    if (wheel->activeFrictionPreset().name == vehicle_pkg::FrictionPreset::Generic().name) {
        system->rateOverTimeMultiplier = 0.0f;
        return;
    }
    const float slip = wheel->forwardFriction.slip;
    const float force = wheel->forwardFriction.force;
    system->rateOverTimeMultiplier = EmissionRate(slip, force);
    system->startSpeed = render::MinMaxValue(StartSpeed(force));
}

void WinterWheelBehaviour::Start() {
    auto* own = gameObject().GetComponent<render::MeshRenderer>();
    engine::Transform* parent = transform().parent();
    if (!own || !parent) return;
    // The search starts at the parent so that it cannot find this mesh's own renderer.
    if (const auto* above = parent->gameObject().GetComponentInParent<render::MeshRenderer>())
        own->SetSharedMaterial(above->sharedMaterial());
}
