/*
 * Checks emission, ageing, stopping and restarting of a particle system by stepping an engine in
 * fixed frames and counting the particles. Every test makes its Engine before its objects. A
 * system is already playing when AddComponent returns, so tests that need a fresh run stop and
 * clear it before calling Play, and tests of Emit stop it first so that the rate adds nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/particle_system.h"

using namespace render;
using engine::Engine;
using engine::GameObject;

namespace {

constexpr float kFrame = 0.02f;

// Whole frames of 20 ms, so the frame count does not depend on float sums.
void RunFrames(Engine& engine, float seconds) {
    // The cast cuts off the fraction, so 0.5 is added to round to the nearest frame: 0.6 seconds
    // gives 30 steps.
    const int frames = int(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) engine.Step(kFrame);
}

ParticleSystem& Dust(float rate = 10.0f) {
    GameObject& object = GameObject::Create("Dust");
    auto& ps = object.AddComponent<ParticleSystem>();  // plays on awake
    ps.rateOverTime = rate;
    // Far longer than the tests that keep it run, so no particle dies of age and the count equals
    // the number emitted.
    ps.startLifetime = 100.0f;
    return ps;
}

TEST(ParticleSystem, EmitsAtTheRateTimesTheMultiplierOnScaledTime) {
    Engine engine;
    ParticleSystem& ps = Dust(10.0f);
    EXPECT_TRUE(ps.isPlaying());
    RunFrames(engine, 1.0f);
    // A rate of 10 per second is 0.2 of a particle per frame, so the fraction has to carry over
    // between frames to reach 10 after 50 of them.
    EXPECT_EQ(ps.particleCount(), 10);
    ps.rateOverTimeMultiplier = 3.0f;
    RunFrames(engine, 1.0f);
    EXPECT_EQ(ps.particleCount(), 40);
    ps.rateOverTimeMultiplier = 0.0f;  // wheel debris on a frictionless preset
    RunFrames(engine, 1.0f);
    EXPECT_EQ(ps.particleCount(), 40);
    ps.rateOverTimeMultiplier = 1.0f;
    engine.time().timeScale = 0.0f;
    RunFrames(engine, 1.0f);
    EXPECT_EQ(ps.particleCount(), 40);
}

TEST(ParticleSystem, AOneShotStopsEmittingAfterItsDurationAndEndsWithItsLastParticle) {
    Engine engine;
    ParticleSystem& ps = Dust(10.0f);
    ps.Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
    ps.loop = false;
    ps.duration = 0.5f;
    ps.startLifetime = 1.0f;
    ps.Play();
    RunFrames(engine, 0.6f);
    // Emission covers 0.5 of the 0.6 seconds: 10 x 0.5 = 5 particles. The last is born by 0.5 and
    // lives 1 second, so after 1.6 seconds none is left.
    EXPECT_EQ(ps.particleCount(), 5);
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());  // its particles still fly
    RunFrames(engine, 1.0f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(ps.isStopped());
}

TEST(ParticleSystem, StopLetsParticlesFinishOrClearsThem) {
    Engine engine;
    ParticleSystem& ps = Dust();
    RunFrames(engine, 1.0f);
    ps.Stop();
    EXPECT_FALSE(ps.isPlaying());
    RunFrames(engine, 1.0f);
    EXPECT_EQ(ps.particleCount(), 10);
    ps.Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST(ParticleSystem, EmitWorksWhileStoppedUpToTheLimitAndParticlesDieOfAge) {
    Engine engine;
    ParticleSystem& ps = Dust();
    ps.Stop();
    ps.maxParticles = 30;
    ps.startLifetime = MinMaxValue(0.5f, 1.5f);
    ps.Emit(50);
    EXPECT_EQ(ps.particleCount(), 30);
    RunFrames(engine, 0.49f);
    EXPECT_EQ(ps.particleCount(), 30);
    RunFrames(engine, 1.1f);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST(ParticleSystem, ParticlesStartWithTheStartColourAndSpeedInsideTheCone) {
    Engine engine;
    ParticleSystem& ps = Dust();
    ps.Stop();
    ps.transform().SetPosition({1, 2, 3});
    ps.startColor = engine::Color::Yellow();
    ps.startSpeed = MinMaxValue(0.0f, 4.0f);
    ps.shapeAngle = 10.0f;
    ps.Emit(200);
    float fastest = 0.0f;
    for (const Particle& p : ps.particles()) {
        EXPECT_EQ(p.color, engine::Color::Yellow());
        EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
        const float speed = glm::length(p.velocity);
        EXPECT_LE(speed, 4.0f + 1e-4f);
        fastest = std::max(fastest, speed);
        if (speed > 1e-3f) {
            // The z part of the unit direction is the cosine of its angle to the cone's axis, so
            // within 10 degrees it is at least 0.985. Near-zero speeds are skipped because they
            // give no usable direction.
            EXPECT_GE(p.velocity.z / speed, std::cos(glm::radians(10.0f)) - 1e-4f);
        }
    }
    EXPECT_GT(fastest, 3.0f);
}

TEST(ParticleSystem, TheSameSeedGivesTheSameParticles) {
    auto run = [](uint32_t seed) {
        Engine engine;
        GameObject& object = GameObject::Create("Sparks");
        auto& ps = object.AddComponent<ParticleSystem>();
        ps.randomSeed = seed;
        ps.startSpeed = MinMaxValue(1.0f, 6.0f);
        ps.gravityModifier = 1.0f;
        // The component began playing when it was added, so it is cleared and started anew for the
        // seed to shape the run from its first particle.
        ps.Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
        ps.Play();
        RunFrames(engine, 1.5f);
        std::vector<glm::vec3> out;
        for (const Particle& p : ps.particles()) out.push_back(p.position);
        return out;
    };
    const auto a = run(7);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, run(7));
    EXPECT_NE(a, run(8));
}

TEST(ParticleSystem, DeactivationClearsAndPlayOnAwakeRestartsOnReturn) {
    Engine engine;
    ParticleSystem& ps = Dust();
    RunFrames(engine, 0.5f);
    ASSERT_GT(ps.particleCount(), 0);
    ps.gameObject().SetActive(false);
    // The clearing happens inside SetActive, with no frame stepped in between.
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
    ps.gameObject().SetActive(true);
    EXPECT_TRUE(ps.isPlaying());
    ps.Pause();
    EXPECT_TRUE(ps.isPaused());
    RunFrames(engine, 0.5f);
    EXPECT_EQ(ps.particleCount(), 0);
    ps.Play();
    EXPECT_TRUE(ps.isPlaying());
}

}  // namespace
