/*
 * Tasks may come from any thread and are guarded by mutex_, while the tickers have no lock and
 * belong to the main thread. Each pump runs the tickers first, then the posted tasks in order.
 * ServiceChannel ties both to the life of its owner.
 */
#include "platform/services/service_queue.h"

#include <utility>

#include "platform/engine/time.h"

namespace services {

void ServiceQueue::Post(Task task) {
    if (!task) return;
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void ServiceQueue::Pump(float unscaledSeconds) {
    // Tickers may add or remove tickers; walk a count taken first and look entries up by index.
    const size_t tickerCount = tickers_.size();
    for (size_t i = 0; i < tickerCount && i < tickers_.size(); ++i) {
        Ticker ticker = tickers_[i].ticker;  // the entry may be removed while it runs
        if (ticker) ticker(unscaledSeconds);
    }
    {
        std::lock_guard lock(mutex_);
        // The swap keeps the lock short and lets tasks run without it, so a task can call Post
        // without deadlock. What it posts lands in tasks_ and waits for the next pump.
        running_.swap(tasks_);
    }
    for (Task& task : running_) task();
    running_.clear();
}

size_t ServiceQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

uint64_t ServiceQueue::AddTicker(Ticker ticker) {
    const uint64_t id = nextTicker_++;
    tickers_.push_back({id, std::move(ticker)});
    return id;
}

void ServiceQueue::RemoveTicker(uint64_t id) {
    std::erase_if(tickers_, [id](const TickerEntry& e) { return e.id == id; });
}

void ServiceQueue::PollInput() { Pump(engine::Time::unscaledDeltaTime()); }

ServiceChannel::ServiceChannel(ServiceQueue& queue) : queue_(queue) {}

ServiceChannel::~ServiceChannel() {
    for (uint64_t id : tickers_) queue_.RemoveTicker(id);
}

void ServiceChannel::Post(std::function<void()> task) {
    if (!task) return;
    // Only the channel holds the shared pointer, so this weak one expires with it and the task is
    // skipped.
    std::weak_ptr<int> life = life_;
    queue_.Post([life = std::move(life), task = std::move(task)] {
        if (life.lock()) task();
    });
}

void ServiceChannel::Tick(ServiceQueue::Ticker ticker) { tickers_.push_back(queue_.AddTicker(std::move(ticker))); }

}  // namespace services
