#pragma once
// How the wheels look: dirt thrown by a slipping tyre on loose ground, and winter tyres that
// take the car body's material.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace render {
class ParticleSystem;
}
namespace vehicle_pkg {
class WheelController;
}

// On a child of a wheel. Makes its particle system from a template and, every frame, throws
// more dirt the harder the tyre pulls and slips; on hard ground (the generic preset) none.
class WheelDebris : public engine::Component {
public:
    static constexpr float kMaxRate = 15.0f;  // emission multiplier
    static constexpr float kMaxSpeed = 6.0f;  // particle start speed, m/s

    std::string debrisParticlesPrefab;  // template path; no debris when empty
    engine::Ref<render::ParticleSystem> particles;

    // Emission multiplier for a tyre slipping `slip` m/s under `force` N.
    static float EmissionRate(float slip, float force);
    static float StartSpeed(float force);

    void Start() override;
    void Update() override;

private:
    engine::Ref<vehicle_pkg::WheelController> wheel_;
};

// On the mesh of a winter tyre: at start it takes the material of the nearest mesh above it.
class WinterWheelBehaviour : public engine::Component {
public:
    void Start() override;
};
