// The run step against its physics floor, on the same machine in the same program.
//
// BM_PhysicsFloor is the bare physics of a run-like scene: a 600 m triangle-mesh road, 200
// static and 50 sleeping props and one ray-cast car, one fixed step (0.02 s) per iteration.
// BM_GameRunStep is the whole headless game as `tarnwick --headless --autoplay` plays it: every
// subsystem, the autopilot at the wheel, frames of 1/60 s, measured over steady run frames (the
// car on its way, segments streaming in). Both report `us_per_step`, the thread's CPU time per
// 0.02 s of game time; the game's `x_floor` is its figure over the floor's: the one to watch on
// a busy machine, where both move together. `allocs_per_frame` counts the heap allocations (operator new) of a
// steady run frame.
//
// Run the two together (the default): x_floor needs the floor measured first, and is each run
// step over the median of the floor's repetitions; read the median of the game's.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/headless_game.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/support/test_world.h"
#include "vehicle/game_manager.h"

// ---- counting allocator ------------------------------------------------------------------

namespace {
std::atomic<uint64_t> gAllocations{0};

void* Allocate(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = std::max<std::size_t>(std::size_t(align), sizeof(void*));
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr float kFixedStep = 0.02f;
constexpr float kGameFrame = bench_support::HeadlessGame::kFrame;
constexpr int kFramesPerIteration = 6;  // 0.1 s: five fixed steps
constexpr double kStepsPerIteration = kFramesPerIteration * double(kGameFrame) / double(kFixedStep);

// The floor's CPU seconds per step, one per repetition.
std::vector<double> gFloorSteps;

double FloorMedian() {
    if (gFloorSteps.empty()) return 0.0;
    std::vector<double> sorted = gFloorSteps;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

// ---- the floor ---------------------------------------------------------------------------

constexpr float kTrackLength = 600.0f;

glm::vec3 TrackPoint(float z) {
    physics::RaycastHit hit;
    physics::Physics::Raycast({tw_test::TestWorld::kTrackLaneX, 100.0f, z}, {0, -1, 0}, hit, 200.0f);
    return hit.point;
}

void BM_PhysicsFloor(benchmark::State& state) {
    tw_test::TestWorld world;
    world.AddHillyTrack(kTrackLength);
    world.AddStaticProps(200, kTrackLength);
    world.AddSleepingBodies(50, kTrackLength);
    tw_test::TestCar car = world.SpawnCar(TrackPoint(20.0f));
    car.controller->input->vertical = 1.0f;
    world.Step(10);  // first steps build caches and pairs
    // The thread's CPU time over the whole loop: a clock read costs a system call, too dear to
    // make around each step. The rare move back to the start is counted in, at a step's cost.
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        world.Step();
        // Keep the car on the road for long runs.
        if (car.position().z > kTrackLength - 50.0f || car.position().y < -50.0f) {
            state.PauseTiming();
            car.body->Teleport(TrackPoint(20.0f) + glm::vec3(0, 0.7f, 0), glm::quat(1, 0, 0, 0));
            car.body->SetVelocity(glm::vec3(0.0f));
            state.ResumeTiming();
        }
    }
    const double cpu = ThreadCpuSeconds() - start;
    const double perStep = state.iterations() ? cpu / double(state.iterations()) : 0.0;
    gFloorSteps.push_back(perStep);
    state.counters["us_per_step"] = perStep * 1e6;
    state.counters["bodies"] = double(world.physics().bodyCount());
}
// A fixed count, so every repetition is one run of the loop and no trial runs count.
BENCHMARK(BM_PhysicsFloor)->Unit(benchmark::kMicrosecond)->Iterations(40000)->Repetitions(5);

// ---- the whole game ----------------------------------------------------------------------

void BM_GameRunStep(benchmark::State& state) {
    engine::LogCapture quiet(true);
    bench_support::HeadlessGame game;
    // Into the run (the autopilot skips the intro and taps play), then a few seconds of driving.
    bool going = true;
    for (int i = 0; i < 20000 && going && !game.Driving(); ++i) going = game.Frame();
    for (int i = 0; i < 300 && going; ++i) going = game.Frame();
    if (!going || !game.Driving()) {
        state.SkipWithError("the autopilot did not get the run going");
        return;
    }
    // CPU time over the whole loop (a thread clock read is a system call); the worst frame by
    // the wall clock, which is cheap to read.
    double worst = 0.0;
    const uint64_t allocationsBefore = gAllocations.load(std::memory_order_relaxed);
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        for (int f = 0; f < kFramesPerIteration; ++f) {
            const auto frameStart = std::chrono::steady_clock::now();
            game.Frame();
            worst =
                std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count());
        }
    }
    const double cpu = ThreadCpuSeconds() - start;
    const uint64_t allocations = gAllocations.load(std::memory_order_relaxed) - allocationsBefore;
    if (!game.Driving()) {
        state.SkipWithError("the run ended while it was measured");
        return;
    }
    const double steps = double(state.iterations()) * kStepsPerIteration;
    const double frames = double(state.iterations()) * kFramesPerIteration;
    const double perStep = steps > 0 ? cpu / steps : 0.0;
    state.counters["us_per_step"] = perStep * 1e6;
    if (const double floor = FloorMedian(); floor > 0.0) state.counters["x_floor"] = perStep / floor;
    state.counters["allocs_per_frame"] = frames > 0 ? double(allocations) / frames : 0.0;
    state.counters["worst_frame_ms"] = worst * 1e3;
    if (const GameManager* manager = GameManager::Instance()) state.counters["distance_m"] = manager->Distance;
}
// 100 s of driving: well inside a tank.
BENCHMARK(BM_GameRunStep)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(5);

}  // namespace
