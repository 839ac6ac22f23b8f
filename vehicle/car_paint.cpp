#include "vehicle/car_paint.h"

#include "platform/render/material.h"

namespace {
constexpr std::array<const char*, 3> kChannels{"_ColorR", "_ColorG", "_ColorB"};
}

void CarPaint::SetScheme(render::Material& material, const PaintColors& colors) {
    for (size_t i = 0; i < kChannels.size(); ++i) material.SetColor(kChannels[i], colors.rgb[i]);
}

PaintColors CarPaint::SchemeOf(const render::Material& material) {
    PaintColors colors;
    for (size_t i = 0; i < kChannels.size(); ++i) colors.rgb[i] = material.GetColor(kChannels[i]);
    return colors;
}

void CarPaint::Apply(const PaintColors& colors) {
    for (const auto& material : materials) {
        if (material) SetScheme(*material, colors);
    }
}

PaintColors CarPaint::Current() const {
    if (materials.empty() || !materials.front()) return {};
    return SchemeOf(*materials.front());
}
