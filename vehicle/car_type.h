#pragma once
// Which car a model is, for code that meets a car object and wants to know its kind.

#include "core/save/save_enums.h"
#include "platform/engine/component.h"

class CarType : public engine::Component {
public:
    CarsEnum type = CarsEnum::Tractor;
};
