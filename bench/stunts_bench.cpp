// The frame cost the car's run extras add: one frame of a car driving the tests' flat lane over
// a bump every 25 m alone, and with its driver ragdoll (pelvis, torso and head on joints), the roof detector
// and the stunt detector watching it. The ratio of the two is the extras' share of a frame.

#include <memory>

#include <benchmark/benchmark.h>

#include "core/events/event_trigger_creator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/templates.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/support/test_world.h"
#include "vehicle/driver_ragdoll.h"
#include "vehicle/game_manager.h"
#include "vehicle/game_over_detectors.h"
#include "vehicle/stunt_detector.h"

namespace {

// Times single world steps of a car held at full throttle. Both benchmarks go through RunFrames,
// which builds a fresh world for each run; its extras flag alone decides whether the driver, roof
// detector and stunt detector exist, so the ground, bumps, hub and manager match in both. Setup
// and warm-up steps come before the timed loop, and a car that leaves the lane or ends its run is
// put back at the start with the timer paused.
constexpr float kLaneEnd = 400.0f;
constexpr int kCarLayer = 8;
constexpr int kDriverLayer = 9;

const glm::vec3 kStart{tw_test::TestWorld::kFlatLaneX, 0.0f, 0.0f};

// Walks down the transform tree, so it reaches only children that exist at the time of the call.
void SetLayer(engine::GameObject& o, int layer) {
    o.layer = layer;
    for (engine::Transform* c : o.transform().children()) SetLayer(c->gameObject(), layer);
}

// Must run before the spawner's seat is activated, since the spawner finds the driver by this
// template name.
void RegisterDriver(engine::Engine& e) {
    e.templates().Register("Bench/Driver", [](engine::GameObject& root) {
        engine::GameObject& pelvis = engine::GameObject::Create("Pelvis", &root.transform());
        pelvis.AddComponent<physics::BoxCollider>().SetSize(glm::vec3(0.3f));
        auto& pelvisBody = pelvis.AddComponent<physics::Rigidbody>();
        pelvisBody.SetMass(30.0f);
        pelvis.AddComponent<physics::FixedJoint>();
        // Each part joins to the one before it: the torso at y = 0.3 to the pelvis, then the head
        // at 0.6 to the torso.
        physics::Rigidbody* below = &pelvisBody;
        float y = 0.0f;
        for (const char* part : {"Torso", "Head"}) {
            y += 0.3f;
            engine::GameObject& p = engine::GameObject::Create(part, &root.transform());
            p.transform().SetLocalPosition({0.0f, y, 0.0f});
            p.AddComponent<physics::SphereCollider>().SetRadius(0.12f);
            auto& body = p.AddComponent<physics::Rigidbody>();
            body.SetMass(10.0f);
            p.AddComponent<physics::CharacterJoint>().SetConnectedBody(below);
            p.AddComponent<physics::SpringJoint>().spring = 2000.0f;
            below = &body;
        }
        // The last child is the head, because the loop creates it last; a part added after it
        // would take the trigger instead.
        root.transform().children().back()->gameObject().AddComponent<GameOverManTrigger>();
        root.AddComponent<HumanJointsStabilization>().rootBone = &pelvisBody;
    });
}

void RunFrames(benchmark::State& state, bool extras) {
    tw_test::TestWorld world;
    world.AddFlatGround();
    // Sixteen bumps, at z = 20, 45 and so on up to 395.
    for (float z = 20.0f; z < kLaneEnd; z += 25.0f) world.AddBump(z, 0.4f, 3.0f);
    engine::GameObject::Create("Hub").AddComponent<EventTriggerCreator>();
    GameManager& manager = engine::GameObject::Create("Run").AddComponent<GameManager>();
    tw_test::TestCar car = world.SpawnCar(kStart);
    SetLayer(*car.root, kCarLayer);
    auto properties = std::make_shared<ActiveVehicleProperties>();
    properties->ActiveVehicleController = car.controller;
    properties->CurrentCar = car.root;
    manager.CurrentVehicleProperties = properties;
    if (extras) {
        RegisterDriver(world.engine());
        physics::Physics::IgnoreLayerCollision(kDriverLayer, kCarLayer);
        engine::GameObject& seat = engine::GameObject::Create("Seat", &car.root->transform());
        seat.transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
        // Kept inactive while the spawner's fields are filled in, so that it wakes with its prefab
        // name and layer already set.
        seat.SetActive(false);
        ManSpawner& spawner = seat.AddComponent<ManSpawner>();
        spawner.manPrefab = "Bench/Driver";
        spawner.layerAfterGameOver = kDriverLayer;
        spawner.headGameOverCollider = true;
        seat.SetActive(true);
        engine::GameObject& roof = engine::GameObject::Create("RoofDetector", &car.root->transform());
        roof.transform().SetLocalPosition({0.0f, 0.7f, 0.0f});
        // Bit 0 alone: the scan sees layer 0 and not the car's own parts on layer 8.
        roof.AddComponent<GameOverDetector>().ScanLayers = 1u;
        engine::GameObject::Create("Stunts").AddComponent<StuntDetector>();
    }
    car.controller->input->vertical = 1.0f;
    world.Step(10);  // the first steps build caches and pairs
    int resets = 0, gameOvers = 0;
    for (auto _ : state) {
        world.Step();
        if (car.position().z > kLaneEnd || car.position().y < -50.0f || !manager.GameRunning) {
            state.PauseTiming();
            ++resets;
            // Adds 0 or 1, and has to be read before GameRunning is set back to true below.
            gameOvers += !manager.GameRunning;
            // The identity rotation also rights a car that ended up tilted or on its roof.
            car.body->Teleport(kStart + glm::vec3(0, 0.7f, 0), glm::quat(1, 0, 0, 0));
            car.body->SetVelocity(glm::vec3(0.0f));
            manager.GameRunning = true;
            car.controller->StartEngine();
            state.ResumeTiming();
        }
    }
    // Plain totals for the whole run, so they grow with the number of iterations.
    state.counters["resets"] = resets;
    state.counters["gameOvers"] = gameOvers;
    state.counters["bodies"] = double(world.physics().bodyCount());
}

void BM_RunFrameCarOnly(benchmark::State& state) { RunFrames(state, false); }
void BM_RunFrameWithDriverAndStunts(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_RunFrameCarOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunFrameWithDriverAndStunts)->Unit(benchmark::kMicrosecond);

}  // namespace
