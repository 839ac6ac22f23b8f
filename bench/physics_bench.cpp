// Physics costs on the tests' world: one fixed step of a car driving a 600 m triangle-mesh track
// among 200 static props and 50 sleeping bodies, and suspension-style ray casts.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/support/test_world.h"

namespace {

constexpr float kTrackLength = 600.0f;

glm::vec3 TrackPoint(float z) {
    physics::RaycastHit hit;
    physics::Physics::Raycast({tw_test::TestWorld::kTrackLaneX, 100.0f, z}, {0, -1, 0}, hit, 200.0f);
    return hit.point;
}

void BuildTrack(tw_test::TestWorld& world) {
    world.AddHillyTrack(kTrackLength);
    world.AddStaticProps(200, kTrackLength);
    world.AddSleepingBodies(50, kTrackLength);
}

void BM_CarStepOnTrack(benchmark::State& state) {
    tw_test::TestWorld world;
    BuildTrack(world);
    tw_test::TestCar car = world.SpawnCar(TrackPoint(20.0f));
    car.controller->input->vertical = 1.0f;
    world.Step(10);  // first steps build caches and pairs
    for (auto _ : state) {
        world.Step();
        // Keep the car on the track for long runs.
        if (car.position().z > kTrackLength - 50.0f || car.position().y < -50.0f) {
            state.PauseTiming();
            car.body->Teleport(TrackPoint(20.0f) + glm::vec3(0, 0.7f, 0), glm::quat(1, 0, 0, 0));
            car.body->SetVelocity(glm::vec3(0.0f));
            state.ResumeTiming();
        }
    }
    state.counters["bodies"] = double(world.physics().bodyCount());
}
BENCHMARK(BM_CarStepOnTrack)->Unit(benchmark::kMicrosecond);

void BM_RaycastThroughput(benchmark::State& state) {
    tw_test::TestWorld world;
    BuildTrack(world);
    world.Step();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> along(0.0f, kTrackLength), across(-20.0f, 20.0f);
    std::vector<glm::vec3> origins(1024);
    for (glm::vec3& o : origins) o = {tw_test::TestWorld::kTrackLaneX + across(rng), 30.0f, along(rng)};
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        physics::RaycastHit hit;
        hits += physics::Physics::Raycast(origins[i++ & 1023], {0, -1, 0}, hit, 60.0f) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RaycastThroughput);

}  // namespace
