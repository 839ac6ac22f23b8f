#pragma once
// Puts the scene's shared car material on the renderer it sits beside when it starts: the first
// material the style lists for the scene the model stands in. The paint shop recolours those
// materials, so every model with a selector shows the car's applied scheme, in the garage and on
// the road. A scene the style names no material for leaves the model's own material in place.

#include "platform/engine/component.h"

class MaterialSelector : public engine::Component {
public:
    void Start() override;
};
