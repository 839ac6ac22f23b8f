// The save writer's thread: one write at a time, a newer save replacing a waiting one, failures
// handed back, and nothing handed over lost when the writer goes.

#include "core/save/save_writer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <semaphore>

namespace {

namespace fs = std::filesystem;

// A write the test holds until it lets it go, recording what reached the "disk".
struct GatedDisk {
    std::binary_semaphore started{0};
    std::binary_semaphore release{0};
    bool gated = true;
    bool failing = false;
    std::mutex mutex;
    std::vector<std::string> written;  // "<file>:<coins>"

    SaveWriter::WriteFunction Function() {
        return [this](const fs::path& path, const DataContainer& save) -> std::optional<std::string> {
            if (gated) {
                started.release();
                release.acquire();
            }
            if (failing) return std::nullopt;
            const std::string coins = std::to_string(save.Coins.GetValue());
            std::lock_guard lock(mutex);
            written.push_back(path.filename().string() + ":" + coins);
            return "stored " + coins;
        };
    }
};

// A save told apart by its coins.
DataContainer Save(int coins) {
    DataContainer save;
    save.Coins = Security::SafeInt(int32_t(coins));
    return save;
}

TEST(SaveWriter, ANewerSaveReplacesTheWaitingOneWhileTheOneBeingWrittenFinishes) {
    GatedDisk disk;
    SaveWriter writer(disk.Function());
    writer.Submit("game.json", Save(1));
    disk.started.acquire();  // "1" is being written
    writer.Submit("game.json", Save(2));
    writer.Submit("game.json", Save(3));  // replaces "2", which never started
    writer.Submit("other.json", Save(4));
    writer.Submit("game.json", Save(5));  // after "4": not merged across another file's save
    EXPECT_FALSE(writer.HasFinished());
    disk.gated = false;
    disk.release.release();
    writer.WaitUntilIdle();

    EXPECT_EQ(disk.written, (std::vector<std::string>{"game.json:1", "game.json:3", "other.json:4", "game.json:5"}));
    ASSERT_TRUE(writer.HasFinished());
    const std::vector<SaveWriter::Finished> finished = writer.TakeFinished();
    ASSERT_EQ(finished.size(), 4u);
    const int saves[] = {1, 2, 1, 1};
    for (size_t i = 0; i < finished.size(); ++i) {
        EXPECT_TRUE(finished[i].written);
        EXPECT_EQ(finished[i].saves, saves[i]) << i;
    }
    EXPECT_EQ(finished[1].stored, "stored 3");
    EXPECT_EQ(finished[1].path, fs::path("game.json"));
    EXPECT_FALSE(writer.HasFinished());
    EXPECT_TRUE(writer.TakeFinished().empty());
}

TEST(SaveWriter, AFailedWriteIsHandedBackAndTheNextOneIsTried) {
    GatedDisk disk;
    disk.gated = false;
    disk.failing = true;
    SaveWriter writer(disk.Function());
    writer.Submit("game.json", Save(1));
    writer.WaitUntilIdle();
    disk.failing = false;  // the writer is idle: nothing reads this meanwhile
    writer.Submit("game.json", Save(2));
    writer.WaitUntilIdle();
    const std::vector<SaveWriter::Finished> finished = writer.TakeFinished();
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_FALSE(finished[0].written);
    EXPECT_TRUE(finished[0].stored.empty());
    EXPECT_TRUE(finished[1].written);
    EXPECT_EQ(disk.written, std::vector<std::string>{"game.json:2"});
}

TEST(SaveWriter, GoingAwayWaitsForEverySaveHandedOver) {
    GatedDisk disk;
    {
        SaveWriter writer(disk.Function());
        writer.Submit("game.json", Save(1));
        disk.started.acquire();
        writer.Submit("other.json", Save(2));
        disk.gated = false;
        disk.release.release();
    }
    EXPECT_EQ(disk.written, (std::vector<std::string>{"game.json:1", "other.json:2"}));
    SaveWriter unused(disk.Function());  // never started, nothing to wait for
}

}  // namespace
