// Dealing the cards of the game's largest box (seven cards over the whole car table) from the
// engine's seeded generator, with the game's car table and a fresh save.

#include <benchmark/benchmark.h>

#include "content/scenes.h"
#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "progression/loot_box_records.h"
#include "progression/loot_generation.h"
#include "tests/support/temp_dir.h"

namespace {

// Sets up an engine on a temporary data folder, loads the data assets and gives a DataController
// the car table, then times GetReward alone, which takes its random draws from RngLootDraws and
// the player's state from that controller. The generator is made once before the loop, so
// successive deals go on through one random sequence that starts from the same seed in each run.
void BM_GetRewardOfASevenCardBox(benchmark::State& state) {
    testing_support::TempDir folder;
    engine::EngineConfig config;
    config.dataFolder = folder.path();
    engine::Engine engine(config);
    engine.assets().SetRoot(TW_ASSETS_DIR);
    content::LoadDataAssets(engine);
    DataController* data = nullptr;
    {
        engine::Engine::ConstructionScope scope(engine);
        data = &engine::GameObject::Create("DataController").AddComponent<DataController>();
        data->CarProps = engine.assets().Find<CarsPropertiesScriptableObject>();
    }
    const LootBoxesDropCycle* table = engine.assets().Find<LootBoxesDropCycle>();
    const LootBoxScriptableObj* box =
        table ? table->GetLootBoxSObjByType(LootBoxSubtype::None, RarityEnum::Legendary) : nullptr;
    // A missing table leaves box null too, so this one test covers both lookups before box is
    // dereferenced in the loop.
    if (!box || !data->CarProps) {
        state.SkipWithError("no loot-box or car table");
        return;
    }
    engine::Rng rng(11);
    RngLootDraws draws(rng);
    int64_t cards = 0;
    for (auto _ : state) {
        const LootBoxReward reward = box->GetReward(draws, *data);
        cards += int64_t(reward.rewardList.size());
        benchmark::DoNotOptimize(reward);
    }
    // kIsRate divides the total by the measured time: 1000 deals of seven cards in 0.01 s would
    // show as 700 000.
    state.counters["cards"] = benchmark::Counter(double(cards), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetRewardOfASevenCardBox);

}  // namespace

BENCHMARK_MAIN();
