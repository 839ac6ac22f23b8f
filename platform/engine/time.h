#pragma once
// The game's clocks, as the current engine keeps them. Inside FixedUpdate and physics callbacks
// deltaTime is the fixed step.

#include <cstdint>

namespace engine {

struct TimeState {
    float deltaTime = 0.0f;          // scaled seconds of this frame (the fixed step inside the fixed pass)
    float unscaledDeltaTime = 0.0f;  // real seconds of this frame
    float fixedDeltaTime = 0.02f;    // seconds of one physics step
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;  // a long frame is cut to this
    double time = 0.0;                     // scaled seconds since start
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    double levelLoadTime = 0.0;  // `time` when the last scene finished loading
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    static constexpr float kMinFixedDeltaTime = 0.0001f;
    static constexpr int kMaxFixedStepsPerFrame = 50;

    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static float realtimeSinceStartup() { return unscaledTime(); }
    static float fixedTime();
    static float timeSinceLevelLoad();
    static uint64_t frameCount();

    // A negative scale is taken as 0.
    static void SetTimeScale(float scale);
    // Floored at kMinFixedDeltaTime so the fixed loop can never spin.
    static void SetFixedDeltaTime(float seconds);
};

}  // namespace engine
