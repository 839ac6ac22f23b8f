#pragma once
// A car's paint: a scheme's three colours held by a material as "_ColorR", "_ColorG" and
// "_ColorB". The car's meshes carry paint masks in their vertex colours (red, green and blue
// weigh the scheme's first, second and third colour), and the lit shader mixes the scheme by
// them, so one material paints the body, the cabin and the trim differently.
//
// The garage and road models draw through the scene's shared car material (`MaterialSelector`),
// which the paint shop recolours. A loot card shows a car in a scheme of its own: it paints its
// renderers' own copies of their materials, which no recolouring of the shared ones reaches.

#include <array>

#include "core/data/car_properties.h"
#include "platform/engine/color.h"

namespace engine {
class GameObject;
}
namespace render {
class Material;
}

struct PaintColors {
    std::array<engine::Color, 3> rgb{engine::Color::White(), engine::Color::White(), engine::Color::White()};
    bool operator==(const PaintColors&) const = default;
};

namespace car_paint {

// The colours of one of a car's schemes.
inline PaintColors ColorsOf(const ColorScheme& scheme) { return {{scheme.colorR, scheme.colorG, scheme.colorB}}; }
// Gives one material the scheme's three colours.
void SetScheme(render::Material& material, const PaintColors& colors);
PaintColors SchemeOf(const render::Material& material);
// Whether the material takes paint colours at all.
bool IsPaint(const render::Material& material);

// Paints every renderer of the model whose material takes paint, each on its own copy of that
// material; the shared materials stay as they were.
void PaintOwnCopies(engine::GameObject& model, const PaintColors& colors);
// The scheme the model's first painted renderer draws with (white when none takes paint).
PaintColors SchemeShownBy(const engine::GameObject& model);

}  // namespace car_paint
