// Physics costs on the tests' world: suspension-style ray casts on a 600 m triangle-mesh track
// among 200 static props and 50 sleeping bodies. The step of a car on that track is the floor in
// floor_bench.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/physics/physics.h"
#include "tests/support/test_world.h"

namespace {

constexpr float kTrackLength = 600.0f;

void BuildTrack(tw_test::TestWorld& world) {
    world.AddHillyTrack(kTrackLength);
    world.AddStaticProps(200, kTrackLength);
    world.AddSleepingBodies(50, kTrackLength);
}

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
