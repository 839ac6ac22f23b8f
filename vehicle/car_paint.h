#pragma once
// The paint of a car model: its recolourable materials, each taking one colour of a paint
// scheme (the body the first, the cabin the second, the trim the third). The materials are
// shared by every model of the car (the showroom, the road, the cards), so a scheme applied to
// one shows on all of them. Each material keeps the whole scheme too, as "_ColorR", "_ColorG"
// and "_ColorB".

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
    struct Part {
        std::shared_ptr<render::Material> material;
        int channel = 0;  // 0, 1 or 2: which colour of a scheme it takes
    };
    std::vector<Part> parts;

    void Apply(const PaintColors& colors);
    // The scheme the materials hold now (white without parts).
    PaintColors Current() const;
};
