/*
 * Answers clock questions from the current engine's TimeState and writes the two adjustable
 * settings back to it. With no engine, reads come from a default state (time 0, scale 1, step
 * 0.02) and the setters do nothing.
 */
#include "platform/engine/time.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace engine {
namespace {

const TimeState& Now() {
    static const TimeState kIdle;
    const Engine* engine = Engine::Current();
    return engine ? engine->time() : kIdle;
}

}  // namespace

float Time::deltaTime() { return Now().deltaTime; }
float Time::unscaledDeltaTime() { return Now().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return Now().fixedDeltaTime; }
float Time::timeScale() { return Now().timeScale; }
float Time::time() { return float(Now().inFixedStep ? Now().fixedTime : Now().time); }
double Time::timeAsDouble() { return Now().inFixedStep ? Now().fixedTime : Now().time; }
float Time::unscaledTime() { return float(Now().unscaledTime); }
float Time::fixedTime() { return float(Now().fixedTime); }
// Subtracted as doubles and narrowed only then, so a long session costs no precision here.
float Time::timeSinceLevelLoad() { return float(Now().time - Now().levelLoadTime); }
uint64_t Time::frameCount() { return Now().frameCount; }

void Time::SetTimeScale(float scale) {
    // Written as a test for above 0 so that NaN becomes 0 as well.
    if (Engine* engine = Engine::Current()) engine->time().timeScale = scale > 0.0f ? scale : 0.0f;
}

void Time::SetFixedDeltaTime(float seconds) {
    if (Engine* engine = Engine::Current()) {
        engine->time().fixedDeltaTime = std::max(seconds, kMinFixedDeltaTime);
    }
}

}  // namespace engine
