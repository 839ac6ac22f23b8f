/*
 * Runs saves on one background thread fed by a queue. Submit adds or merges jobs, Run takes them
 * from the front and writes them, and TakeFinished hands the results back. The queues and flags
 * are shared under mutex_, which Run releases only while waiting or writing.
 */
#include "core/save/save_writer.h"

#include <exception>
#include <utility>

#include "core/save/save_data.h"
#include "platform/engine/log.h"

SaveWriter::SaveWriter()
    : SaveWriter([](const std::filesystem::path& path, const DataContainer& snapshot) -> std::optional<std::string> {
          std::string stored;
          if (!SaveData::Save(path, snapshot, stored)) return std::nullopt;
          return stored;
      }) {}

SaveWriter::SaveWriter(WriteFunction write) : write_(std::move(write)) {}

SaveWriter::~SaveWriter() {
    {
        // Set under the mutex so the change cannot fall between Run's test and its sleep, which
        // would lose the wake-up and leave join waiting.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread leaves only once nothing waits, so every save handed over reaches the disk.
    if (thread_.joinable()) thread_.join();
}

void SaveWriter::Submit(std::filesystem::path path, DataContainer snapshot) {
    {
        std::lock_guard lock(mutex_);
        // Only the newest waiting job is compared, which keeps the order: A, A becomes one job
        // with saves 2, while A, B, A stays three. A job being written has already left the queue,
        // so it is not replaced.
        if (!waiting_.empty() && waiting_.back().path == path) {
            waiting_.back().snapshot = std::move(snapshot);
            waiting_.back().saves += 1;
        } else {
            waiting_.push_back({std::move(path), std::move(snapshot), 1});
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

std::vector<SaveWriter::Finished> SaveWriter::TakeFinished() {
    std::lock_guard lock(mutex_);
    hasFinished_.store(false, std::memory_order_relaxed);
    return std::exchange(finished_, {});
}

void SaveWriter::WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    // Both tests are needed, since the queue is already empty while its last job is still being
    // written.
    idle_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void SaveWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return;  // stopping, and everything is written
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        lock.unlock();

        std::optional<std::string> stored;
        try {
            // A std::exception leaves `stored` empty, so the job is still reported, with written
            // false, and the loop goes on.
            stored = write_(job.path, job.snapshot);
        } catch (const std::exception& e) {
            engine::Debug::LogError("save: writing " + job.path.filename().string() + " failed: " + e.what());
        }

        lock.lock();
        Finished done;
        done.path = std::move(job.path);
        done.written = stored.has_value();
        if (stored) done.stored = std::move(*stored);
        done.saves = job.saves;
        finished_.push_back(std::move(done));
        hasFinished_.store(true, std::memory_order_release);
        writing_ = false;
        idle_.notify_all();
    }
}
