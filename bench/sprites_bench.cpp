// The interface's sprite atlas as the windowed game builds it at start, from the game's own
// sprite file: painted (the first start, or after the file changed), and loaded from the cache
// the first start wrote.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/engine/file_io.h"
#include "platform/sprites/sprite_atlas.h"

namespace {

std::optional<std::string> Sheet() { return engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json"); }

void BM_AtlasPaint(benchmark::State& state) {
    const auto sheet = Sheet();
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
BENCHMARK(BM_AtlasPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AtlasFromCache(benchmark::State& state) {
    const auto sheet = Sheet();
    if (!sheet) {
        state.SkipWithError("no sprite file");
        return;
    }
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("tarnwick_atlas_bench_" + std::to_string(getpid()) + ".cache");
    sprites::SpriteAtlas first;
    if (first.BuildFromJsonCached(*sheet, cache) != sprites::AtlasSource::Painted) {
        state.SkipWithError("the atlas was not painted");
        return;
    }
    for (auto _ : state) {
        sprites::SpriteAtlas atlas;
        if (atlas.BuildFromJsonCached(*sheet, cache) != sprites::AtlasSource::Cache)
            state.SkipWithError("cache refused");
        benchmark::DoNotOptimize(atlas.pixels().data());
    }
    std::error_code ec;
    std::filesystem::remove(cache, ec);
}
BENCHMARK(BM_AtlasFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
