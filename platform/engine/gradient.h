#pragma once
// Colour gradients over 0..1 with separate colour and alpha keys, as the editor makes them for
// fog and sky strips. The two key lists are evaluated independently and combined.

#include <vector>

#include "platform/engine/color.h"

namespace engine {

enum class GradientMode {
    Blend,  // linear blend between neighbouring keys
    Fixed,  // each key's value holds from the previous key up to and including its own time
};

struct GradientColorKey {
    Color color;        // alpha ignored
    float time = 0.0f;  // 0..1
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;  // 0..1
};

class Gradient {
public:
    GradientMode mode = GradientMode::Blend;

    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
             GradientMode gradientMode = GradientMode::Blend);

    // Times are clamped to 0..1 and the keys sorted by time (equal times keep their order).
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);

    // t clamped to 0..1 (NaN reads 0). No colour keys give white, no alpha keys full alpha;
    // before the first key and after the last the end key's value holds.
    Color Evaluate(float t) const;

    const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys_; }

private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace engine
