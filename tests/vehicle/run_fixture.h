#pragma once
// A run on the physics test world: flat ground, the event hub, a run manager and the real test
// car announced to it as the spawned car. The car sits on its own layer so rays and traps can
// tell it from the ground.

#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "core/events/event_trigger_creator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "tests/support/test_world.h"
#include "vehicle/active_vehicle_properties.h"
#include "vehicle/game_manager.h"

namespace tw_test {

constexpr int kCarLayer = 8;
constexpr uint32_t kGroundMask = 1u;  // the default layer: the test world's scenery

inline void SetLayerRecursively(engine::GameObject& object, int layer) {
    object.layer = layer;
    for (engine::Transform* child : object.transform().children()) SetLayerRecursively(child->gameObject(), layer);
}

struct RunFixture {
    TestWorld world;
    GameManager* manager = nullptr;
    EventTriggerCreator* hub = nullptr;
    TestCar car;
    std::vector<GameOverCasesEnum> gameOvers;

    RunFixture() {
        world.AddFlatGround();
        hub = &engine::GameObject::Create("Hub").AddComponent<EventTriggerCreator>();
        manager = &engine::GameObject::Create("Run").AddComponent<GameManager>();
        manager->GameOverEvent.Add([this](GameOverCasesEnum cause) { gameOvers.push_back(cause); });
    }

    TestCar& Spawn(glm::vec3 groundPoint, glm::quat rotation = glm::quat(1, 0, 0, 0), const CarSetup& setup = {}) {
        car = world.SpawnCar(groundPoint, rotation, setup);
        SetLayerRecursively(*car.root, kCarLayer);
        auto properties = std::make_shared<ActiveVehicleProperties>();
        properties->ActiveVehicleController = car.controller;
        properties->CurrentCar = car.root;
        manager->CurrentVehicleProperties = properties;
        return car;
    }

    // Steps until the run ends or `seconds` pass; the seconds stepped.
    float StepUntilOver(float seconds) {
        float t = 0.0f;
        while (manager->GameRunning && t < seconds) {
            world.Step();
            t += TestWorld::kStep;
        }
        return t;
    }
};

}  // namespace tw_test
