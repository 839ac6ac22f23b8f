#pragma once
// The scene switching that the data controller reacts to: it saves when a content scene is left,
// and restarts the garage after adopting a cloud copy. Without one wired in, the data
// controller uses the game's SceneController; tests wire a small stand-in.

#include "core/scenes/scene_names.h"
#include "platform/engine/event.h"

class ISceneFlow {
public:
    virtual ~ISceneFlow() = default;
    // Raised with the scene about to be unloaded.
    engine::Event<SceneNamesEnum> BeforeSceneUnload;
    virtual SceneNamesEnum CurrentScene() const = 0;
    virtual void RestartScene() = 0;
};
