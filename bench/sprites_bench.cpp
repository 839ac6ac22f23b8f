// The interface's sprite atlas as the windowed game builds it at start: the game's own sprite
// file, parsed and painted.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/file_io.h"
#include "platform/sprites/sprite_atlas.h"

static void BM_AtlasPaint(benchmark::State& state) {
    const auto sheet = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json");
    if (!sheet) {
        state.SkipWithError("no sprite file");
        return;
    }
    for (auto _ : state) {
        sprites::SpriteAtlas atlas;
        benchmark::DoNotOptimize(atlas.BuildFromJson(*sheet));
        benchmark::DoNotOptimize(atlas.pixels().data());
    }
}
BENCHMARK(BM_AtlasPaint)->Unit(benchmark::kMillisecond);
