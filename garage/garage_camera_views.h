#pragma once
// The garage camera's two places: the street view at arrival from the game's start, the garage
// view on the way back from a run. Either looks at the car on show.

#include <glm/vec3.hpp>

#include "platform/engine/component.h"

namespace Garage {

class GarageCameraViews : public engine::Component {
public:
    glm::vec3 streetPosition{7.5f, 2.6f, 5.5f};
    glm::vec3 garagePosition{5.0f, 2.2f, -6.5f};
    glm::vec3 carTarget{0.0f, 0.9f, 0.0f};  // where the car on show stands, a little above the floor

    void ToStreet() { Place(streetPosition); }
    void ToGarage() { Place(garagePosition); }

private:
    void Place(glm::vec3 position);
};

}  // namespace Garage
