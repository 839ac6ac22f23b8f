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

// Saves with a rising coin count until killed.
[[noreturn]] void WriteSavesForever(const fs::path& path, int from) {
    DataContainer data;
    data.TrackSaves.resize(6);
    data.VehiclesData.resize(3);
    for (int coins = from;; ++coins) {
        data.Coins = Security::SafeInt(int32_t(coins));
        std::string json;
        SaveData::Save(path, data, json);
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
    std::uniform_int_distribution<int> delayMicroseconds(0, 25000);
    int lastCoins = 0;
    int advanced = 0;
    constexpr int kKills = 200;
    for (int round = 0; round < kKills; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriteSavesForever(path, lastCoins + 1);
        usleep(useconds_t(delayMicroseconds(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        SaveLoadResult loaded = SaveData::Load(path);
        ASSERT_EQ(loaded.status, SaveLoadStatus::Loaded) << "round " << round << ": " << loaded.error;
        const int coins = loaded.data->Coins.GetValue();
        ASSERT_GE(coins, lastCoins) << "round " << round << ": progress went backwards";
        advanced += coins > lastCoins;
        lastCoins = coins;
        // No file was ever judged unreadable and moved aside.
        ASSERT_FALSE(fs::exists(dir / "game_data.json.bad-1")) << "round " << round;
    }
    // The writer did get work done between kills, so kills landed in the middle of writing.
    EXPECT_GT(advanced, kKills / 4);
    // Temporaries of cut writes are cleared at the next start.
    EXPECT_EQ(SaveData::LoadWithRecovery(path).status, SaveLoadStatus::Loaded);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
