#pragma once
// SaveWriter: the thread that puts saves on disk, so the frame that saves never waits on the
// text, the cipher or the disk. The main thread hands over a copy of the container (a copy costs
// microseconds, its text a millisecond); the writer makes its text, encrypts it, refreshes the
// backup and writes and syncs the file, one save at a time, in the order handed over. A save
// handed over for a file that already has one waiting replaces the waiting one: it holds
// everything the older one did. The save being written always finishes.
//
// What became of each write waits in a queue for the main thread to take (the data controller
// takes it once a frame). The writer's thread touches nothing of the game's: it sees only the
// path and the copy it was given, and hands back the result.
//
// Destroying the writer waits for every save handed over to be written.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/save/save_records.h"

class SaveWriter {
public:
    // Writes the container to the file; the stored text, or nullopt (logged) when nothing was
    // written. Runs on the writer's thread.
    using WriteFunction = std::function<std::optional<std::string>(const std::filesystem::path&, const DataContainer&)>;

    struct Finished {
        std::filesystem::path path;
        bool written = false;
        std::string stored;  // the text now in the file, when written
        int saves = 1;       // the saves this write carried: its own and those it replaced
    };

    // Writes with SaveData::Save.
    SaveWriter();
    explicit SaveWriter(WriteFunction write);
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Queues the save of `snapshot` to `path`. Main thread.
    void Submit(std::filesystem::path path, DataContainer snapshot);
    // True when a finished write waits to be taken; cheap enough for every frame.
    bool HasFinished() const { return hasFinished_.load(std::memory_order_acquire); }
    // The finished writes, oldest first, and none of them again.
    std::vector<Finished> TakeFinished();
    // Blocks until every save handed over is finished.
    void WaitUntilIdle();

private:
    struct Job {
        std::filesystem::path path;
        DataContainer snapshot;
        int saves = 1;
    };
    void Run();

    WriteFunction write_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a job came, or the writer is stopping
    std::condition_variable idle_;  // a job finished
    std::deque<Job> waiting_;
    std::vector<Finished> finished_;
    std::atomic<bool> hasFinished_{false};
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;  // started with the first save
};
