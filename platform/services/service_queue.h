#pragma once
// Outside services answer through notifications, and the game only ever sees those answers on
// its main thread, once per frame. ServiceQueue is that hand-over point: any thread may Post an
// answer, and Pump (from the main thread) runs what was posted, in order. As an engine subsystem
// it pumps at the start of every frame, right after input, so a component sees an answer in the
// Update of the frame it arrived in.
//
// Stand-ins that need to move with real time (an advert's countdown, a notification falling due)
// register a ticker; tickers run on the main thread in every pump with the frame's unscaled time,
// so they keep going while the game is paused.
//
// Answers must not outlive the service that posted them: a service posts through a
// ServiceChannel, whose answers are dropped once the channel (and so its service) is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine/engine.h"

namespace services {

class ServiceQueue : public engine::Subsystem {
public:
    using Task = std::function<void()>;
    using Ticker = std::function<void(float unscaledSeconds)>;

    ServiceQueue() = default;
    ServiceQueue(const ServiceQueue&) = delete;
    ServiceQueue& operator=(const ServiceQueue&) = delete;

    // Thread-safe. The task runs in a later Pump on the main thread.
    void Post(Task task);
    // Runs the tickers with `unscaledSeconds`, then every task posted before this call started
    // (a task posted while pumping waits for the next pump). Main thread only.
    void Pump(float unscaledSeconds);
    // Tasks waiting for the next pump.
    size_t Pending() const;

    // Main thread only. The id removes it again.
    uint64_t AddTicker(Ticker ticker);
    void RemoveTicker(uint64_t id);

    // engine::Subsystem: one pump per frame with the frame's real time.
    void PollInput() override;

private:
    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
    std::vector<Task> running_;  // reused between pumps so a frame allocates nothing once warm
    struct TickerEntry {
        uint64_t id;
        Ticker ticker;
    };
    std::vector<TickerEntry> tickers_;
    uint64_t nextTicker_ = 1;
};

// A service's way into the queue. Tasks posted through a channel are skipped once the channel
// has been destroyed, so an answer never reaches a service that no longer exists.
class ServiceChannel {
public:
    explicit ServiceChannel(ServiceQueue& queue);
    ~ServiceChannel();
    ServiceChannel(const ServiceChannel&) = delete;
    ServiceChannel& operator=(const ServiceChannel&) = delete;

    // Thread-safe.
    void Post(std::function<void()> task);
    // Main thread; removed with the channel.
    void Tick(ServiceQueue::Ticker ticker);
    ServiceQueue& queue() { return queue_; }

private:
    ServiceQueue& queue_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::vector<uint64_t> tickers_;
};

}  // namespace services
