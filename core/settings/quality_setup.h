#pragma once
// A graphics tier: its index, the text key of its shown name, and the four graphics flags. Two
// tiers are equal when their flags are; the index and the name do not count.

#include <string>

#include "core/patterns/serialized_dictionary.h"

namespace MainScene {

struct QualitySetup {
    int TierLevel = 0;     // 0, 1 or 2
    std::string TierName;  // text key of the tier's shown name
    bool MaxFPS = false;
    bool Shadows = false;
    bool Details = false;
    bool HighRes = false;

    // A nameless tier 0 with these flags.
    static QualitySetup CreateInstance(bool maxFPS, bool shadows, bool details, bool highRes) {
        return QualitySetup{0, {}, maxFPS, shadows, details, highRes};
    }
    bool operator==(const QualitySetup& other) const {
        return MaxFPS == other.MaxFPS && Shadows == other.Shadows && Details == other.Details &&
               HighRes == other.HighRes;
    }
};

// The tier a graphics device gets on its first run, by its exact device name.
struct GpuQualitySetup {
    int TierLevel = 0;  // 0..2
};

using GpuSettingsDictionary = SerializedDictionary<std::string, GpuQualitySetup>;

}  // namespace MainScene
