/*
 * Computes how much shows through fog, and keeps the render settings, quality and screen size per
 * engine. The static accessors all go through PerEngine, which falls back to one process-wide
 * instance while no engine is current.
 */
#include "platform/render/render_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

namespace render {

namespace {

struct ScreenState {
    int width = 1280;
    int height = 720;
};

template <class S>
S& PerEngine() {
    if (engine::Engine* engine = engine::Engine::Current()) return engine->StaticState<S>();
    static S detached;
    return detached;
}

}  // namespace

float RenderSettings::FogVisibility(float distance) const {
    if (!fog) return 1.0f;
    const float d = std::max(distance, 0.0f);
    switch (fogMode) {
        case FogMode::Linear: {
            const float span = fogEndDistance - fogStartDistance;
            // The negated test also catches a NaN span, and a zero span never reaches the
            // division.
            if (!(span > 0.0f)) return d < fogEndDistance ? 1.0f : 0.0f;
            // With start 100 and end 300, a distance of 150 gives 150 / 200 = 0.75.
            return std::clamp((fogEndDistance - d) / span, 0.0f, 1.0f);
        }
        case FogMode::Exponential: return std::clamp(std::exp(-fogDensity * d), 0.0f, 1.0f);
        case FogMode::ExponentialSquared: {
            // Density 0.01 at 100 metres gives x = 1, so about 0.37 remains.
            const float x = fogDensity * d;
            return std::clamp(std::exp(-x * x), 0.0f, 1.0f);
        }
    }
    return 1.0f;
}

RenderSettings& RenderSettings::Current() { return PerEngine<RenderSettings>(); }
QualitySettings& QualitySettings::Current() { return PerEngine<QualitySettings>(); }

int Screen::width() { return PerEngine<ScreenState>().width; }
int Screen::height() { return PerEngine<ScreenState>().height; }

void Screen::SetResolution(int width, int height) {
    ScreenState& s = PerEngine<ScreenState>();
    s.width = std::max(width, 1);
    s.height = std::max(height, 1);
}

}  // namespace render
