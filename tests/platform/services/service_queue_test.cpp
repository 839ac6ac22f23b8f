/*
 * Pins down when ServiceQueue runs the work given to it. Posted closures wait until Pump and then
 * run in order on the pumping thread, while tickers receive the seconds of each pump. A
 * ServiceChannel ties both to its own lifetime, and an Engine can pump the queue as a subsystem.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/engine.h"
#include "platform/services/service_queue.h"

namespace {

using services::ServiceChannel;
using services::ServiceQueue;

TEST(ServiceQueue, RunsAnswersFromAnyThreadOnlyWhenPumpedInOrder) {
    ServiceQueue queue;
    std::vector<int> seen;
    std::thread([&] {
        for (int i = 0; i < 3; ++i) queue.Post([&seen, i] { seen.push_back(i); });
    }).join();
    EXPECT_TRUE(seen.empty());
    queue.Pump(0.0f);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(ServiceQueue, AnAnswerPostedWhilePumpingWaitsForTheNextFrame) {
    ServiceQueue queue;
    int runs = 0;
    queue.Post([&] {
        ++runs;
        queue.Post([&] { ++runs; });
    });
    // A Pump that drained the queue until it was empty would already give 2 here.
    queue.Pump(0.0f);
    EXPECT_EQ(runs, 1);
    queue.Pump(0.0f);
    EXPECT_EQ(runs, 2);
}

TEST(ServiceQueue, DropsAnswersOfAChannelThatIsGone) {
    ServiceQueue queue;
    int runs = 0;
    float ticked = 0.0f;
    {
        ServiceChannel channel(queue);
        channel.Post([&] { ++runs; });
        channel.Tick([&](float dt) { ticked += dt; });
    }
    queue.Pump(0.5f);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(ticked, 0.0f);
}

TEST(ServiceQueue, PumpsOncePerEngineFrameWithRealTime) {
    engine::Engine engine;
    ServiceQueue queue;
    engine.AddSubsystem(&queue);
    float ticked = 0.0f;
    const uint64_t id = queue.AddTicker([&](float dt) { ticked += dt; });
    engine.time().timeScale = 0.0f;  // paused: the services still see real time
    int runs = 0;
    queue.Post([&] { ++runs; });
    engine.Step(0.25f);
    EXPECT_EQ(runs, 1);
    EXPECT_FLOAT_EQ(ticked, 0.25f);
    queue.RemoveTicker(id);
    engine.Step(0.25f);
    EXPECT_FLOAT_EQ(ticked, 0.25f);
    // The queue is destroyed before the engine, so it is taken out first and the engine keeps no
    // dangling pointer.
    engine.RemoveSubsystem(&queue);
}

}  // namespace
