// Save and load of a long-played player's container: every car with equipment and paints, every
// track, 100 tasks and 50 offers.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/save/data_controller.h"
#include "core/save/save_data.h"
#include "core/save/save_json.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace {

namespace fs = std::filesystem;
using Security::SafeInt;

DataContainer FullContainer() {
    DataContainer d;
    d.Coins = SafeInt(int32_t(987654));
    d.ExperienceNum = SafeInt(int32_t(45000));
    for (int c = 0; c < kCarsCount; ++c) {
        CarsData car;
        car.CarType = static_cast<CarsEnum>(c);
        car.Access = VehicleAccess::Unlocked;
        car.VehicleLevel = c % 7;
        car.EngineGrade.PurchasedLevel = SafeInt(int32_t(c % 6));
        car.WheelsGrade.CurrentLevel = SafeInt(int32_t(c % 5));
        for (int k = 0; k < 5; ++k)
            car.carColorSave.push_back({0, k == 0 ? CarColorState::Applied : CarColorState::Locked});
        for (int e = 0; e < 6; ++e) {
            car.InventoryEquipment.push_back({static_cast<EquipmentEnum>((c + e) % kEquipmentKindsCount),
                                              SafeInt(int32_t(e)), SafeInt(int32_t(3 * e)), e < 3});
        }
        d.VehiclesData.push_back(std::move(car));
    }
    for (int t = 0; t < 6; ++t)
        d.TrackSaves.push_back({SafeInt(int32_t(1000 * t)), SafeInt(int32_t(300 * t)), {}, TrackState::Unlocked});
    auto& tasks = d.TasksData.emplace();
    for (int i = 0; i < 100; ++i)
        tasks.Set(1000003 * i, TaskData{"task_" + std::to_string(i), TaskState::InProgress, i * 7});
    auto& offers = d.OffersData.emplace();
    for (int i = 0; i < 50; ++i)
        offers.Set(-7919 * i, OfferData{"offer_" + std::to_string(i), OfferStateEnum::Cooldown,
                                        JsonDateTime(int64_t{132223104000000000} + i), 3600});
    for (int i = 0; i < 4; ++i) d.PendingLootBoxes.push_back({});
    d.Sessions.emplace().SessionsCount = 240;
    d.PlayTime = 1234.5f;
    d.PreviousPlayTime = 98765.25f;
    return d;
}

fs::path BenchFolder() {
    fs::path folder = fs::temp_directory_path() / ("tw_save_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

// The folder a save benchmark writes into: TW_SAVE_BENCH_DIR names another disk to measure than
// the one holding the temporary folder.
fs::path SaveFolder() {
    const char* chosen = std::getenv("TW_SAVE_BENCH_DIR");
    const fs::path folder =
        chosen && *chosen ? fs::path(chosen) / ("tw_save_bench_" + std::to_string(::getpid())) : BenchFolder();
    fs::create_directories(folder);
    return folder;
}

void BM_CopyContainer(benchmark::State& state) {
    const DataContainer d = FullContainer();
    for (auto _ : state) {
        DataContainer copy = d;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyContainer);

void BM_SaveToJsonText(benchmark::State& state) {
    const DataContainer d = FullContainer();
    for (auto _ : state) benchmark::DoNotOptimize(SaveToJsonText(d));
    state.counters["json_bytes"] = double(SaveToJsonText(d).size());
}
BENCHMARK(BM_SaveToJsonText);

void BM_SaveFromJsonText(benchmark::State& state) {
    const std::string text = SaveToJsonText(FullContainer());
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(SaveFromJsonText(text, error));
}
BENCHMARK(BM_SaveFromJsonText);

void BM_EncryptedText(benchmark::State& state) {
    const DataContainer d = FullContainer();
    for (auto _ : state) benchmark::DoNotOptimize(SecureJsonSerializer::SerializeToJson(d, true));
    state.counters["stored_bytes"] = double(SecureJsonSerializer::SerializeToJson(d, true).size());
}
BENCHMARK(BM_EncryptedText);

// A whole save on one thread: text, cipher, check of the old file, backup and atomic replace with
// syncs, over and over into one folder (the real time is the figure; most of it is waiting on the
// disk). This is what the save writer's thread does with each save.
void BM_SaveFile(benchmark::State& state) {
    engine::LogCapture quiet;
    const fs::path folder = SaveFolder();
    const DataContainer d = FullContainer();
    std::string json;
    for (auto _ : state) benchmark::DoNotOptimize(SaveData::Save(folder / "game_data.json", d, json));
    state.counters["stored_bytes"] = double(json.size());
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a save costs the frame that makes it, as the game saves at a scene change: the data
// controller's events, the snapshot of the container and the hand-over to the save writer, whose
// thread does the rest. Each save first waits, untimed, for the one before it to be written, as
// saves a scene change apart do.
void BM_SaveGameDataOnTheFrame(benchmark::State& state) {
    engine::LogCapture quiet;
    const fs::path folder = SaveFolder();
    {
        engine::EngineConfig config;
        config.dataFolder = folder;
        engine::Engine engine(config);
        DataController* data = nullptr;
        {
            engine::Engine::ConstructionScope scope(engine);
            data = &engine::GameObject::Create("MainScene").AddComponent<DataController>();
        }
        data->GameData = FullContainer();
        for (auto _ : state) {
            state.PauseTiming();
            data->WaitForPendingSave();
            state.ResumeTiming();
            benchmark::DoNotOptimize(data->SaveGameData());
        }
        data->WaitForPendingSave();
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveGameDataOnTheFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LoadFile(benchmark::State& state) {
    const fs::path folder = BenchFolder();
    std::string json;
    SaveData::Save(folder / "game_data.json", FullContainer(), json);
    for (auto _ : state) benchmark::DoNotOptimize(SaveData::LoadWithRecovery(folder / "game_data.json"));
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

}  // namespace
