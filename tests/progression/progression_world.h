#pragma once
// The data controller's test world (temporary data folder, the game's car and track tables) with
// the economy manager beside the controller, as in the main scene.

#include "progression/economics_manager.h"
#include "tests/core/save/save_world.h"

namespace progression_test {

using save_test::AssetText;

struct World : save_test::World {
    DataController* data = nullptr;
    EconomicsManager* economy = nullptr;

    World() { Start(); }

    // A new process on the same device: the controller reads the save, the economy starts.
    void Start() {
        Restart();
        data = &MakeController();
        engine::Engine::ConstructionScope scope(*engine);
        economy = &engine::GameObject::Create("EconomicsManager").AddComponent<EconomicsManager>();
    }
};

}  // namespace progression_test
