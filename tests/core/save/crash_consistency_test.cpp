// A process killed while it writes saves leaves a loadable save behind, every time.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "core/save/save_data.h"
#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Saves with a rising coin count until killed, telling the parent through `done` after each.
[[noreturn]] void WriteSavesForever(const fs::path& path, int from, int done) {
    DataContainer data;
    data.TrackSaves.resize(6);
    data.VehiclesData.resize(3);
    for (int coins = from;; ++coins) {
        data.Coins = Security::SafeInt(int32_t(coins));
        std::string json;
        if (SaveData::Save(path, data, json)) {
            const char tick = 1;
            if (write(done, &tick, 1) != 1) _exit(1);
        }
    }
}

TEST(SaveCrashConsistency, KilledWriterAlwaysLeavesALoadableSave) {
    testing_support::TempDir dir;
    const fs::path path = dir / "game_data.json";
    {
        DataContainer first;
        std::string json;
        ASSERT_TRUE(SaveData::Save(path, first, json));
    }
    engine::LogCapture log;  // the writer's lines stay out of the test output
    std::mt19937 random(20240601);
    // Each round lets the writer finish 0 to 2 saves, then kills it a random moment later, which
    // lands anywhere in the next write: while the text is made, the old file checked, the backup
    // or the main file written, synced or renamed.
    std::uniform_int_distribution<int> completedSaves(0, 2);
    std::uniform_int_distribution<int> delayMicroseconds(0, 8000);
    int lastCoins = 0;
    constexpr int kKills = 200;
    for (int round = 0; round < kKills; ++round) {
        int ticks[2];
        ASSERT_EQ(pipe(ticks), 0);
        const int wanted = completedSaves(random);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ticks[0]);
            WriteSavesForever(path, lastCoins + 1, ticks[1]);
        }
        close(ticks[1]);
        for (int i = 0; i < wanted; ++i) {
            char tick = 0;
            ASSERT_EQ(read(ticks[0], &tick, 1), 1) << "round " << round << ": the writer stopped";
        }
        usleep(useconds_t(delayMicroseconds(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(ticks[0]);

        SaveLoadResult loaded = SaveData::Load(path);
        ASSERT_EQ(loaded.status, SaveLoadStatus::Loaded) << "round " << round << ": " << loaded.error;
        const int coins = loaded.data->Coins.GetValue();
        // Every save the writer reported finished is in the file, or a later one.
        ASSERT_GE(coins, lastCoins + wanted) << "round " << round << ": progress went backwards";
        lastCoins = coins;
        // No file was ever judged unreadable and moved aside.
        ASSERT_FALSE(fs::exists(dir / "game_data.json.bad-1")) << "round " << round;
    }
    // Temporaries of cut writes are cleared at the next start.
    EXPECT_EQ(SaveData::LoadWithRecovery(path).status, SaveLoadStatus::Loaded);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
