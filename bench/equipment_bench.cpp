// The cost of a run frame with equipment: the game's Tractor driving along flat ground past a
// track of 2 000 pickup spawn points, its pickups' visibility pass following the car, with every
// kind of equipment fitted at level 10 (the magnet pulling what comes in reach, the nitro held,
// the boosters bursting) against the same car bare.

#include <benchmark/benchmark.h>

#include <memory>

#include "content/cars/car_templates.h"
#include "content/cars/equipment_templates.h"
#include "content/pickups/pickup_templates.h"
#include "core/data/car_properties.h"
#include "core/events/event_trigger_creator.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "track/pickups/consumable_items_system.h"
#include "track/pickups/item_type.h"
#include "vehicle/equipment/abstract_equipment.h"
#include "vehicle/fuel_by_time.h"
#include "vehicle/game_manager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPoints = 2000;
// Metres between points: the first is at z = 20 and the last at 20 + 3 * 1999 = 6017.
constexpr float kSpacing = 3.0f;

// Builds the scene, steps it once untimed, then times one engine frame per iteration. The two
// benchmarks share this body, so their difference comes from the equipment block alone. The small
// per-frame work before each step (nitro, camera) is timed in both.
void RunFrames(benchmark::State& state, bool equipped) {
    engine::LogCapture quiet(true);
    engine::Engine engine;
    physics::PhysicsWorld world(engine);
    engine.CreateScene("LevelScene");
    auto table = LoadCarsTable(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json").value_or(""));
    if (!table) {
        state.SkipWithError("no car table");
        return;
    }
    // The table is moved into the engine's assets here, so the code below must go through this
    // reference; the local pointer is empty from now on.
    CarsPropertiesScriptableObject& cars = engine.assets().Add(std::move(table));
    ScriptableObjects::ConsumableItemsContainerScriptableObj items;
    items.ConsumableItems[ConsumableItemsEnum::CoinBronze] = {"Pickups/CoinBronze", engine::Color::White(), 2};
    engine::GameObject* car = nullptr;
    engine::GameObject* cameraObject = nullptr;
    GameManager* run = nullptr;
    EventTriggerCreator* hub = nullptr;
    {
        engine::Engine::ConstructionScope scope(engine);
        content::RegisterCarTemplates(engine, cars);
        content::RegisterPickupTemplates(engine, items);
        engine::GameObject& ground = engine::GameObject::Create("Ground");
        // Half the 1 m thickness below zero puts the driving surface at y = 0. The centre at z =
        // 3000 and the length of 6200 make the ground run from -100 to 6100, past the last spawn
        // point.
        ground.transform().SetPosition({0.0f, -0.5f, kSpacing * kPoints * 0.5f});
        ground.AddComponent<physics::BoxCollider>().SetSize({20.0f, 1.0f, kSpacing * kPoints + 200.0f});
        hub = &engine::GameObject::Create("Hub").AddComponent<EventTriggerCreator>();
        run = &engine::GameObject::Create("Run").AddComponent<GameManager>();
        cameraObject = &engine::GameObject::Create("MainCamera");
        auto& camera = cameraObject->AddComponent<render::Camera>();
        engine::GameObject& lane = engine::GameObject::Create("Pickups");
        for (int i = 0; i < kPoints; ++i) {
            engine::GameObject& point = engine::GameObject::Create("SpawnPoint", &lane.transform());
            point.transform().SetLocalPosition({0.0f, 1.0f, 20.0f + kSpacing * float(i)});
            auto& marker = point.AddComponent<SetItemType>();
            marker.ItemTypeEnum = ConsumableItemsEnum::CoinBronze;
            marker.Value = 2;
        }
        auto& system = lane.AddComponent<ConsumableItemsSystem>();
        system.ItemsContainer = &items;
        system.ItemsPool = {content::kPooledPickupTemplate, content::kPoolSize};
        system.camera = &camera;
        // Comes after the loop and the assignments above, so the points, container, pool and
        // camera are all in place when the list is made.
        system.MakeSpawnPointsList();
        car = engine.templates().Instantiate(content::CarTemplatePath(CarPrefabType::Track, CarsEnum::Tractor));
    }
    if (!car) {
        state.SkipWithError("no car");
        return;
    }
    car->transform().SetPosition({0.0f, 1.2f, 0.0f});
    auto* vc = car->GetComponent<vehicle_pkg::VehicleController>();
    auto properties = std::make_shared<ActiveVehicleProperties>();
    properties->ActiveVehicleController = vc;
    properties->CurrentCar = car;
    run->CurrentVehicleProperties = properties;
    if (equipped) {
        // Every kind at once, past the three places a player has.
        for (const auto& definition : cars.equipmentDefinitions) {
            engine::GameObject* model = engine.templates().Instantiate(definition->prefab, &car->transform());
            auto* kind = model ? model->GetComponent<AbstractEquipment>() : nullptr;
            // A definition with no template, no equipment component or no tuning is passed over
            // without an error, so the run goes on with fewer kinds fitted.
            if (!kind || !definition->Tuning) continue;
            kind->ApplyTuning(*definition->Tuning);
            kind->SetEquipmentLevel(AbstractEquipment::MaxLevel);
        }
    }
    // One frame outside the timed loop keeps first-frame work out of the figures.
    engine.Step(kFrame);
    auto* tank = dynamic_cast<FuelByTime*>(vc->fuel.get());
    // Lives until the function returns, so it covers every measured frame; it must stay a named
    // local for that.
    vehicle_pkg::FuelPause tankLeftAlone(*vc);
    if (tank) tank->Reset();
    vc->input->vertical = 1.0f;
    int frames = 0;
    for (auto _ : state) {
        // 1200 frames are 20 s of game time. Counting up before the test means the first move
        // comes on the 1200th frame, not the first; in 3000 iterations it happens twice, at 1200
        // and 2400.
        if (++frames % 1200 == 0) {
            // Back to the start before the road runs out; the points stay collected.
            car->GetComponent<physics::Rigidbody>()->SetPosition({0.0f, 1.2f, 0.0f});
        }
        // Refilled before every step so that the burst cannot run dry partway and make later
        // frames cheaper than earlier ones.
        vc->engine.forcedInduction.nitroAmount = vc->engine.forcedInduction.maxNitroAmount;
        hub->NitroDownTrigger();
        const glm::vec3 at = car->transform().position();
        // Placed before the step, from the car's position after the previous one, so the camera
        // trails the car by a frame. Its x is fixed at 18 while y and z follow the car, which
        // keeps new spawn points coming into view.
        cameraObject->transform().SetPosition({18.0f, at.y + 4.0f, at.z});
        cameraObject->transform().LookAt({0.0f, at.y + 1.0f, at.z + 4.0f});
        engine.Step(kFrame);
    }
    // The car's final z, not the total driven: after the move at frame 2400 it covers just the
    // last 601 steps.
    state.counters["distance_m"] = car->transform().position().z;
}

void BM_RunFrameBare(benchmark::State& state) { RunFrames(state, false); }
void BM_RunFrameEveryKindFitted(benchmark::State& state) { RunFrames(state, true); }
// The fixed count gives both variants the same 50 s of game time and the same two moves back, so
// their averages cover like stretches of driving.
BENCHMARK(BM_RunFrameBare)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_RunFrameEveryKindFitted)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
