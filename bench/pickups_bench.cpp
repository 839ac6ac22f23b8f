// The pickup visibility pass on a track of 2 000 spawn points, with the camera moving along it
// the way a run's camera follows the car.

#include <benchmark/benchmark.h>

#include "content/pickups/pickup_templates.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/render/camera.h"
#include "track/pickups/consumable_items_system.h"
#include "track/pickups/item_type.h"

// Lays a straight line of coin markers under one parent, lets ConsumableItemsSystem list them, and
// runs a single engine step before timing. The loop then moves the camera object and calls
// CheckCameraView directly, with no engine step, so the rest of a frame stays out of the figure.
// The system keeps lastActiveItemIndex from pass to pass, so the camera's position and that index
// have to start over together.
static void BM_PickupVisibilityPass(benchmark::State& state) {
    constexpr int kPoints = 2000;
    constexpr float kSpacing = 6.0f;
    engine::Engine engine;
    engine.CreateScene("Bench");
    ScriptableObjects::ConsumableItemsContainerScriptableObj table;
    table.ConsumableItems[ConsumableItemsEnum::CoinBronze] = {"Pickups/CoinBronze", engine::Color::White(), 2};
    ConsumableItemsSystem* system = nullptr;
    engine::GameObject* cameraObject = nullptr;
    {
        engine::Engine::ConstructionScope scope(engine);
        content::RegisterPickupTemplates(engine, table);
        cameraObject = &engine::GameObject::Create("MainCamera");
        auto& camera = cameraObject->AddComponent<render::Camera>();
        engine::GameObject& lane = engine::GameObject::Create("Pickups");
        for (int i = 0; i < kPoints; ++i) {
            engine::GameObject& point = engine::GameObject::Create("SpawnPoint", &lane.transform());
            point.transform().SetLocalPosition({0.0f, 1.0f, kSpacing * float(i)});
            auto& marker = point.AddComponent<SetItemType>();
            marker.ItemTypeEnum = ConsumableItemsEnum::CoinBronze;
            marker.Value = 2;
        }
        system = &lane.AddComponent<ConsumableItemsSystem>();
        system->ItemsContainer = &table;
        system->ItemsPool = {content::kPooledPickupTemplate, content::kPoolSize};
        system->camera = &camera;
        // Called once the loop has put every marker under the lane, and after the table, pool and
        // camera are set.
        system->MakeSpawnPointsList();
    }
    engine.Step(1.0f / 60.0f);  // starts: the pool is made
    float z = 0.0f;
    for (auto _ : state) {
        z += 0.5f;  // 30 m/s at 60 frames a second
        // The points end at z = 1999 * 6 = 11994 and the limit is 12000, so at 0.5 a pass the
        // 24001st pass is the first to wrap. The comma keeps both resets under the if.
        if (z > kSpacing * float(kPoints)) z = 0.0f, system->lastActiveItemIndex = 0;
        cameraObject->transform().SetPosition({18.0f, 4.0f, z});
        cameraObject->transform().LookAt({0.0f, 1.0f, z - 4.0f});
        system->CheckCameraView();
        benchmark::DoNotOptimize(system->ShownCount());
    }
}
BENCHMARK(BM_PickupVisibilityPass);
