/*
 * Keeps colour and alpha keys sorted by time and works out the colour at a given point. SetKeys
 * tidies both lists up front, so Evaluate can binary search them on each call. Both lists go
 * through the Sample template, which takes the way to read and blend a key's value as lambdas.
 */
#include "platform/engine/gradient.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

float Clamp01(float t) { return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; }  // NaN -> 0

template <typename Key>
void Tidy(std::vector<Key>& keys) {
    // Clamping comes first because it turns NaN into 0; a NaN time would break the ordering the
    // sort relies on.
    for (Key& key : keys) key.time = Clamp01(key.time);
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Evaluates one key list; `value` reads a key's payload, `blend` mixes two payloads.
template <typename Key, typename Value, typename Blend>
auto Sample(const std::vector<Key>& keys, float t, GradientMode mode, Value value, Blend blend) {
    // The first key at or after t.
    const auto after =
        std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float time) { return k.time < time; });
    // The list must not be empty here, which Evaluate checks before it calls.
    if (after == keys.end()) return value(keys.back());
    if (after == keys.begin() || mode == GradientMode::Fixed) return value(*after);
    // With keys at 0.2 and 0.6, t = 0.3 blends by 0.1 / 0.4 = 0.25.
    const Key& k0 = *(after - 1);
    const Key& k1 = *after;
    // k0.time < t <= k1.time, so the span is positive.
    return blend(value(k0), value(k1), (t - k0.time) / (k1.time - k0.time));
}

}  // namespace

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode gradientMode)
    : mode(gradientMode) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
    Tidy(colorKeys_);
    Tidy(alphaKeys_);
}

Color Gradient::Evaluate(float t) const {
    t = Clamp01(t);
    Color out = Color::White();
    if (!colorKeys_.empty()) {
        out = Sample(
            colorKeys_, t, mode, [](const GradientColorKey& k) { return k.color; },
            [](const Color& a, const Color& b, float f) { return LerpUnclamped(a, b, f); });
    }
    // Overwrites whatever alpha the colour keys produced, so only alpha keys can lower it.
    out.a = 1.0f;
    if (!alphaKeys_.empty()) {
        out.a = Sample(
            alphaKeys_, t, mode, [](const GradientAlphaKey& k) { return k.alpha; },
            [](float a, float b, float f) { return a + (b - a) * f; });
    }
    return out;
}

}  // namespace engine
