#pragma once
// The progression world with the event hub and the two goal managers of the main scene, and
// helpers that make tasks of any kind without the tasks file.

#include <memory>
#include <string>
#include <vector>

#include "core/events/event_trigger_creator.h"
#include "progression/task_kinds.h"
#include "progression/task_manager.h"
#include "tests/progression/progression_world.h"

namespace progression_test {

struct TaskWorld : World {
    EventTriggerCreator* hub = nullptr;
    TaskManager* tasks = nullptr;
    AchievementsManager* achievements = nullptr;
    TasksAsset asset;

    TaskWorld() {
        asset.collections.reserve(8);  // the managers keep pointers to the collections
        asset.achievements.reserve(2);
        StartManagers();
    }
    // The managers go before the tasks they point at, as the game's engine ends its scenes first.
    ~TaskWorld() { engine.reset(); }

    void StartManagers() {
        engine::Engine::ConstructionScope scope(*engine);
        hub = &engine::GameObject::Create("EventTriggerCreator").AddComponent<EventTriggerCreator>();
        tasks = &engine::GameObject::Create("TaskManager").AddComponent<TaskManager>();
        achievements = &engine::GameObject::Create("AchievementsManager").AddComponent<AchievementsManager>();
    }
    // Lets the managers start (they subscribe to the save then).
    void Step() { engine->Step(1.0f / 60.0f); }

    template <class T>
    T& Add(int hash, int limit, std::vector<TaskReward> rewards = {{CurrencyType::Soft, 100}}) {
        auto task = std::make_unique<T>();
        task->Hash = hash;
        task->name = "task " + std::to_string(hash);
        task->Description = localization::LocalizedString("Task Distance");
        task->Limit = limit;
        task->Rewards = std::move(rewards);
        T& ref = *task;
        asset.tasks.push_back(std::move(task));
        return ref;
    }
    // A collection of `count` distance tasks for `car`, hashes from `firstHash`.
    TaskCollection& Collection(CarsEnum car, int firstHash, int count) {
        TaskCollection& c = asset.collections.emplace_back();
        c.CarTypeName = car;
        for (int i = 0; i < count; ++i) c.Tasks.push_back(&Add<AchieveDistanceTask>(firstHash + i, 100 * (i + 1)));
        return c;
    }
    void Apply() {
        tasks->ApplySettings(asset);
        achievements->ApplySettings(asset);
    }
};

}  // namespace progression_test
