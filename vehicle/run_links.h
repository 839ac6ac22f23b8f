#pragma once
// The level scene's shared objects as the run's own parts see them. The track's links are the
// scene's directory and carry this part of it, so the heads-up display finds the car spawner
// without the track library.

#include "platform/engine/object.h"

namespace LevelScene {

class CarSpawner;

class RunLinks {
public:
    virtual ~RunLinks() = default;

    engine::Ref<LevelScene::CarSpawner> CarSpawner;
};

}  // namespace LevelScene
