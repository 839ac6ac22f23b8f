/*
 * Keeps the frame-rate cap in the current engine's state, or in a local static while there is no
 * engine; a cap set there is not carried over to an engine.
 */
#include "platform/engine/application.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace engine {
namespace {

struct FrameRateState {
    int target = 0;
};

FrameRateState& State() {
    if (Engine* engine = Engine::Current()) return engine->StaticState<FrameRateState>();
    static FrameRateState detached;
    return detached;
}

}  // namespace

int Application::targetFrameRate() { return State().target; }

void Application::SetTargetFrameRate(int framesPerSecond) {
    State().target = framesPerSecond <= 0 ? 0 : std::min(framesPerSecond, kMaxFrameRate);
}

}  // namespace engine
