/*
 * Keeps the enabled components in a list held by the current engine, in the order they were
 * enabled, and lets the front one set the frame's scale; without an engine or a listed component
 * the scale is 1.
 */
#include "platform/render/downsampling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/engine.h"

namespace render {
namespace {

struct Enabled {
    std::vector<const Downsampling*> list;
};

Enabled* State() {
    engine::Engine* engine = engine::Engine::Current();
    return engine ? &engine->StaticState<Enabled>() : nullptr;
}

}  // namespace

float Downsampling::Scale(bool cameraStatic) const {
    if (method == DownsamplingMethod::Disabled) return 1.0f;
    const float factor = cameraStatic ? staticCameraDownsamplingFactor : downsamplingFactor;
    // std::clamp would pass a NaN straight through, so a non-finite factor is replaced first.
    if (!std::isfinite(factor)) return 1.0f;
    return std::clamp(factor, kMinFactor, 1.0f);
}

float Downsampling::FrameScale(bool cameraStatic) {
    const Enabled* state = State();
    return state && !state->list.empty() ? state->list.front()->Scale(cameraStatic) : 1.0f;
}

void Downsampling::OnEnable() {
    if (Enabled* state = State()) {
        // Enabling twice keeps the component's place and adds no second entry.
        if (std::find(state->list.begin(), state->list.end(), this) == state->list.end()) state->list.push_back(this);
    }
}

void Downsampling::OnDisable() {
    if (Enabled* state = State()) std::erase(state->list, this);
}

}  // namespace render
