#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/math.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/render/render_registry.h"

namespace render {

namespace {
constexpr float kGravity = 9.81f;
}

void ParticleSystem::Play() {
    if (paused_) {
        paused_ = false;
        playing_ = true;
        return;
    }
    if (playing_) return;
    if (particles_.empty()) rng_.Seed(randomSeed);
    particles_.reserve(size_t(std::max(maxParticles, 0)));
    playing_ = true;
    emitting_ = true;
    time_ = 0.0f;
    emitCarry_ = 0.0f;
}

void ParticleSystem::Stop(ParticleSystemStopBehavior behavior) {
    playing_ = false;
    emitting_ = false;
    paused_ = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) Clear();
}

void ParticleSystem::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void ParticleSystem::Clear() {
    particles_.clear();
    emitCarry_ = 0.0f;
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) SpawnOne();
}

void ParticleSystem::SpawnOne() {
    // A direction inside the cone around forward: a random turn off the axis, then about it.
    const float off = rng_.Range(0.0f, std::max(shapeAngle, 0.0f));
    const float around = rng_.Range(0.0f, 360.0f);
    const engine::Transform& t = transform();
    const glm::quat tilt = engine::Quat::AngleAxis(around, {0, 0, 1}) * engine::Quat::AngleAxis(off, {1, 0, 0});
    const glm::vec3 direction = t.rotation() * (tilt * glm::vec3(0.0f, 0.0f, 1.0f));
    Particle p;
    p.position = t.position();
    p.velocity = direction * startSpeed.Evaluate(rng_);
    p.color = startColor;
    p.size = startSize.Evaluate(rng_);
    p.lifetime = std::max(startLifetime.Evaluate(rng_), 1e-4f);
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float seconds) {
    if (seconds > 0.0f) Step(seconds);
}

void ParticleSystem::Step(float dt) {
    // Age and move what exists, then drop the dead by swapping in the last (order is not kept).
    const glm::vec3 gravity(0.0f, -kGravity * gravityModifier, 0.0f);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!playing_) return;
    if (emitting_) {
        float emitTime = dt;
        time_ += dt;
        if (!loop && time_ >= duration) {
            // Emit only for the part of the step that was still inside the duration.
            emitTime = std::max(0.0f, dt - (time_ - duration));
            time_ = duration;
            emitting_ = false;
        } else if (loop && duration > 0.0f && time_ >= duration) {
            time_ = std::fmod(time_, duration);
        }
        if (emissionEnabled) {
            emitCarry_ += std::max(rateOverTime * rateOverTimeMultiplier, 0.0f) * emitTime;
            // The small allowance keeps float drift from losing a particle of a whole second.
            const int whole = int(std::floor(emitCarry_ + 1e-4f));
            emitCarry_ -= float(whole);
            Emit(whole);
        }
    }
    // A finished system stays playing until its last particle is gone.
    if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Update() {
    const float dt = engine::Time::deltaTime();
    if (dt > 0.0f && !paused_) Step(dt);
}

void ParticleSystem::OnEnable() {
    registry_ = RenderRegistry::Current();
    if (registry_) RenderRegistry::Enlist(registry_->particleSystems, this);
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    if (registry_) RenderRegistry::Delist(registry_->particleSystems, this);
    registry_ = nullptr;
    Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
}

}  // namespace render
