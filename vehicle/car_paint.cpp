#include "vehicle/car_paint.h"

#include <algorithm>

#include "platform/render/material.h"

namespace {
constexpr std::array<const char*, 3> kChannels{"_ColorR", "_ColorG", "_ColorB"};
}

void CarPaint::Apply(const PaintColors& colors) {
    for (const Part& part : parts) {
        if (!part.material) continue;
        for (size_t i = 0; i < kChannels.size(); ++i) part.material->SetColor(kChannels[i], colors.rgb[i]);
        part.material->SetColor(colors.rgb[size_t(std::clamp(part.channel, 0, 2))]);
    }
}

PaintColors CarPaint::Current() const {
    PaintColors colors;
    if (parts.empty() || !parts.front().material) return colors;
    for (size_t i = 0; i < kChannels.size(); ++i) colors.rgb[i] = parts.front().material->GetColor(kChannels[i]);
    return colors;
}
