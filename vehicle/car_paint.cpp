/*
 * Copies a three-colour scheme into and out of materials by property name, and applies that to
 * whole models by walking their renderers. IsPaint decides which materials take part in both model
 * functions.
 */
#include "vehicle/car_paint.h"

#include "platform/engine/game_object.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"

namespace car_paint {
namespace {
// The order is the link to PaintColors: entry i here names the property for rgb[i].
constexpr std::array<const char*, 3> kChannels{"_ColorR", "_ColorG", "_ColorB"};
}

void SetScheme(render::Material& material, const PaintColors& colors) {
    for (size_t i = 0; i < kChannels.size(); ++i) material.SetColor(kChannels[i], colors.rgb[i]);
}

PaintColors SchemeOf(const render::Material& material) {
    PaintColors colors;
    for (size_t i = 0; i < kChannels.size(); ++i) colors.rgb[i] = material.GetColor(kChannels[i]);
    return colors;
}

// The first channel stands for all three.
bool IsPaint(const render::Material& material) { return material.HasProperty(kChannels[0]); }

void PaintOwnCopies(engine::GameObject& model, const PaintColors& colors) {
    for (render::Renderer* renderer : model.GetComponentsInChildren<render::Renderer>(true)) {
        const std::shared_ptr<render::Material> shared = renderer->sharedMaterial();
        // The shared material is tested first, so a renderer without paint is passed over before
        // its own copy is asked for.
        if (!shared || !IsPaint(*shared)) continue;
        if (const std::shared_ptr<render::Material> own = renderer->material()) SetScheme(*own, colors);
    }
}

PaintColors SchemeShownBy(const engine::GameObject& model) {
    for (render::Renderer* renderer : model.GetComponentsInChildren<render::Renderer>(true)) {
        if (const std::shared_ptr<render::Material> shown = renderer->sharedMaterial(); shown && IsPaint(*shown))
            return SchemeOf(*shown);
    }
    return {};
}

}  // namespace car_paint
