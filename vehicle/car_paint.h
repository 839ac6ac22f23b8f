#pragma once
// The paint of a car model: its recolourable materials, which hold a paint scheme's three
// colours as "_ColorR", "_ColorG" and "_ColorB". The car's meshes carry paint masks in their
// vertex colours (red, green and blue weigh the scheme's first, second and third colour), and
// the lit shader mixes the scheme by them, so one material paints the body and the cabin
// differently. The materials are shared by every model of the car (the showroom, the road, the
// cards), so a scheme applied to one shows on all of them.

#include <array>
#include <memory>
#include <vector>

#include "platform/engine/color.h"
#include "platform/engine/component.h"

namespace render {
class Material;
}

struct PaintColors {
    std::array<engine::Color, 3> rgb{engine::Color::White(), engine::Color::White(), engine::Color::White()};
};

class CarPaint : public engine::Component {
public:
    std::vector<std::shared_ptr<render::Material>> materials;

    void Apply(const PaintColors& colors);
    // The scheme the materials hold now (white without materials).
    PaintColors Current() const;

    // Gives one material the scheme's three colours.
    static void SetScheme(render::Material& material, const PaintColors& colors);
    static PaintColors SchemeOf(const render::Material& material);
};
