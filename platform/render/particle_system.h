#pragma once
// A particle system: emits particles from its transform along its forward (within a cone),
// moves them under gravity and lets them die of age. The simulation is the game's own and runs
// in the component's Update on scaled time, seeded per system, so a run with the same seed shows
// the same particles with or without a screen; the drawing backend only reads them.
//
// Play starts emission (at `rateOverTime` × `rateOverTimeMultiplier` per second) and, for a
// system that does not loop, stops it after `duration` seconds; Emit adds particles at once,
// playing or not. Stop ends emission and lets live particles finish, or clears them too. A system
// whose object is deactivated is cleared; `playOnAwake` starts it again when it comes back.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/color.h"
#include "platform/engine/component.h"
#include "platform/engine/random.h"

namespace render {

struct RenderRegistry;

// A constant or a range that each new particle draws from.
struct MinMaxValue {
    float min = 0.0f;
    float max = 0.0f;
    MinMaxValue(float constant = 0.0f) : min(constant), max(constant) {}
    MinMaxValue(float lo, float hi) : min(lo), max(hi) {}
    float Evaluate(engine::Rng& rng) const { return min == max ? min : rng.Range(min, max); }
};

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

struct Particle {
    glm::vec3 position{0.0f};  // world
    glm::vec3 velocity{0.0f};
    engine::Color color = engine::Color::White();
    float size = 1.0f;
    float age = 0.0f;
    float lifetime = 1.0f;
};

class ParticleSystem : public engine::Component {
public:
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    MinMaxValue startLifetime{5.0f};
    MinMaxValue startSpeed{5.0f};
    MinMaxValue startSize{1.0f};
    engine::Color startColor = engine::Color::White();
    float gravityModifier = 0.0f;  // times 9.81 m/s² downwards
    int maxParticles = 1000;
    bool emissionEnabled = true;
    float rateOverTime = 10.0f;           // particles per second
    float rateOverTimeMultiplier = 1.0f;  // scales the rate (wheel debris sets it from slip)
    float shapeAngle = 25.0f;             // half-angle of the emission cone, degrees
    uint32_t randomSeed = 1;

    void Play();
    void Stop(ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause();
    void Clear();
    // Adds `count` particles now (limited by maxParticles).
    void Emit(int count);
    // Advances the simulation by `seconds` as Update would, playing or not.
    void Simulate(float seconds);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_ && particles_.empty(); }
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return int(particles_.size()); }
    // Seconds since Play within the current cycle.
    float time() const { return time_; }
    std::span<const Particle> particles() const { return particles_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Step(float dt);
    void SpawnOne();

    std::vector<Particle> particles_;
    engine::Rng rng_{1};
    float time_ = 0.0f;
    float emitCarry_ = 0.0f;
    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
    RenderRegistry* registry_ = nullptr;
};

}  // namespace render
