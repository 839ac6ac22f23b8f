#pragma once
// The run's camera until the run has cameras of its own: it keeps beside the spawner's current
// car, looking at it from +x.

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace LevelScene {
class CarSpawner;
}

class RunCameraFollow : public engine::Component {
public:
    engine::Ref<LevelScene::CarSpawner> spawner;
    glm::vec3 offset{18.0f, 3.0f, 4.0f};  // metres from the car

    void LateUpdate() override;
};
