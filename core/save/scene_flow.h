#pragma once
// The scene switching that the data controller reacts to: it saves when a content scene is left,
// and restarts the garage after adopting a cloud copy. The scene controller implements this.

#include "platform/engine/event.h"

enum class SceneNamesEnum : int32_t { Garage = 0, LevelScene = 1, IntroScene = 2 };

class ISceneFlow {
public:
    virtual ~ISceneFlow() = default;
    // Raised with the scene about to be unloaded.
    engine::Event<SceneNamesEnum> BeforeSceneUnload;
    virtual SceneNamesEnum CurrentScene() const = 0;
    virtual void RestartScene() = 0;
};
