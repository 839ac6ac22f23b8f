// Costs of the generated content: making one segment of each type from its template (geometry,
// collider, and the collider's entry in the physics world), and making one drivable car. A
// segment is made on the frame its fetch completes, so this is what that frame pays on top.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "content/cars/car_templates.h"
#include "content/tracks/track_segments.h"
#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics.h"
#include "platform/streaming/asset_streaming.h"
#include "tests/support/test_world.h"

namespace {

std::string AssetsDir() { return TW_ASSETS_DIR; }

struct ContentWorld {
    ContentWorld() : streaming(world.engine()) {
        world.engine().AddSubsystem(&streaming);
        tracks = LoadTracksTable(engine::ReadFile(AssetsDir() + "/tracks.json").value_or(""));
        cars = LoadCarsTable(engine::ReadFile(AssetsDir() + "/cars.json").value_or(""));
        if (tracks) content::RegisterTrackSegments(world.engine(), streaming, *tracks, {});
        if (cars) content::RegisterCarTemplates(world.engine(), *cars);
    }
    ~ContentWorld() { world.engine().RemoveSubsystem(&streaming); }

    tw_test::TestWorld world;
    streaming::AssetStreaming streaming;
    std::unique_ptr<TracksSegmentsScriptableObject> tracks;
    std::unique_ptr<CarsPropertiesScriptableObject> cars;
};

// One segment made, put into the physics world, and thrown away; arg 0 the track, arg 1 the type.
void BM_MakeSegment(benchmark::State& state) {
    ContentWorld w;
    if (!w.tracks) {
        state.SkipWithError("no track table");
        return;
    }
    const TrackProps& row = w.tracks->tracksProps[size_t(state.range(0))];
    const std::string address = SegmentAddress(row.segmentsPrefabPrefix, SegmentType(state.range(1)),
                                               1 % *row.segmentsCount.Find(SegmentType(state.range(1))));
    for (auto _ : state) {
        engine::GameObject* made = w.world.engine().templates().Instantiate(address);
        physics::Physics::SyncTransforms();
        benchmark::DoNotOptimize(made);
        state.PauseTiming();
        w.world.engine().DestroyImmediate(made);
        state.ResumeTiming();
    }
    state.SetLabel(address);
}
BENCHMARK(BM_MakeSegment)
    ->Args({1, 0})
    ->Args({5, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Unit(benchmark::kMicrosecond);

// The first physics step after a Main segment arrives: the collider's triangle tree is built
// when the world first meets it.
void BM_StepAfterMainSegment(benchmark::State& state) {
    ContentWorld w;
    const TrackProps& row = w.tracks->tracksProps[1];
    const std::string address = SegmentAddress(row.segmentsPrefabPrefix, SegmentType::Main, 1);
    for (auto _ : state) {
        state.PauseTiming();
        engine::GameObject* made = w.world.engine().templates().Instantiate(address);
        state.ResumeTiming();
        w.world.Step();
        state.PauseTiming();
        w.world.engine().DestroyImmediate(made);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StepAfterMainSegment)->Unit(benchmark::kMicrosecond);

void BM_MakeDrivableCar(benchmark::State& state) {
    ContentWorld w;
    const std::string path = content::CarTemplatePath(CarPrefabType::Track, CarsEnum(state.range(0)));
    for (auto _ : state) {
        engine::GameObject* made = w.world.engine().templates().Instantiate(path);
        benchmark::DoNotOptimize(made);
        state.PauseTiming();
        w.world.engine().DestroyImmediate(made);
        state.ResumeTiming();
    }
    state.SetLabel(path);
}
BENCHMARK(BM_MakeDrivableCar)->Arg(int(CarsEnum::Tractor))->Arg(int(CarsEnum::MAZ535))->Unit(benchmark::kMicrosecond);

}  // namespace
