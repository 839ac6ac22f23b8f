// What the goals cost a run's frame: the hub raising the run's distance (as it does every frame)
// to every achievement of the game's tasks file and the active car's three tasks listening, and
// the same frame with a coin picked up. No goal completes: the limits stay out of reach.

#include <memory>

#include <benchmark/benchmark.h>

#include "core/data/car_properties.h"
#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "progression/task_assets.h"
#include "progression/task_manager.h"
#include "tests/support/temp_dir.h"

namespace {

struct GoalsWorld {
    testing_support::TempDir dir;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<CarsPropertiesScriptableObject> cars;
    std::unique_ptr<TasksAsset> tasks;
    EventTriggerCreator* hub = nullptr;
    int listening = 0;

    GoalsWorld() {
        engine::EngineConfig config;
        config.dataFolder = dir.path();
        engine = std::make_unique<engine::Engine>(config);
        cars = LoadCarsTable(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json").value_or(""));
        tasks = LoadTasksTable(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/tasks.json").value_or(""));
        TaskManager* manager = nullptr;
        AchievementsManager* achievements = nullptr;
        {
            engine::Engine::ConstructionScope scope(*engine);
            engine::GameObject::Create("DataController").AddComponent<DataController>().CarProps = cars.get();
            hub = &engine::GameObject::Create("EventTriggerCreator").AddComponent<EventTriggerCreator>();
            manager = &engine::GameObject::Create("TaskManager").AddComponent<TaskManager>();
            achievements = &engine::GameObject::Create("AchievementsManager").AddComponent<AchievementsManager>();
        }
        manager->ApplySettings(*tasks);
        achievements->ApplySettings(*tasks);
        engine->Step(1.0f / 60.0f);  // the achievements start listening
        manager->TasksInit();
        for (const auto& task : tasks->tasks) listening += task->subscribed();
    }
    ~GoalsWorld() { engine.reset(); }
};

void BM_HubDistanceFrame(benchmark::State& state) {
    GoalsWorld world;
    int metres = 0;
    for (auto _ : state) {
        world.hub->AchieveDistanceTrigger(metres);
        metres = (metres + 1) % 400;  // short of every distance goal
    }
    state.counters["listening"] = world.listening;
}
BENCHMARK(BM_HubDistanceFrame);

void BM_HubDistanceFrameWithACoin(benchmark::State& state) {
    GoalsWorld world;
    int metres = 0;
    for (auto _ : state) {
        world.hub->AchieveDistanceTrigger(metres);
        world.hub->CoinPickedUpTrigger(0);
        metres = (metres + 1) % 400;
    }
    state.counters["listening"] = world.listening;
}
BENCHMARK(BM_HubDistanceFrameWithACoin);

}  // namespace

BENCHMARK_MAIN();
