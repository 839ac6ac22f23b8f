#pragma once
// A small run for tests and benchmarks: the physics test world with a streaming service, a track
// table of a few short tracks, the game's car table, stand-in car templates, and a level made of
// a run manager, a car spawner and a track root with one loader per requested kind. There is no
// scene controller, so the level runs as a scene opened on its own: the track root loads its test
// track itself.

#include <memory>
#include <vector>

#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "platform/streaming/asset_streaming.h"
#include "tests/support/test_world.h"

class GameManager;
class TrackRoot;
class TrackSegmentsLoader;
class DataController;
namespace LevelScene {
class CarSpawner;
}

namespace tw_test {

struct RunTrack {
    std::string prefix;
    int mainSegments = 3;
    float segmentLength = 300.0f;  // of this track's test segments
};

class RunWorld {
public:
    explicit RunWorld(std::vector<RunTrack> tracks = {{"Intro_", 2}, {"One_", 3}, {"Two_", 2}});
    ~RunWorld();

    engine::Engine& engine() { return world.engine(); }

    // Flat test segments (a ground box) of every track, each `segmentLength` long; the template
    // root's active flag is `activeTemplates`.
    void RegisterFlatSegments(bool activeTemplates = true);
    // The stand-in rolling road of the game.
    void RegisterStandInSegments();

    // A data controller with a fresh save in `folder`, made before the level.
    DataController& AddDataController(const std::filesystem::path& folder);

    // Run manager, spawner (at `spawnerPosition`) and track root with a Main loader; the root
    // loads `testTrack` once started.
    void BuildLevel(int testTrack = 1, glm::vec3 spawnerPosition = {0.0f, 1.0f, 4.0f});
    // A stand-in for the car: a plain object the run manager takes as the run's car.
    engine::GameObject& AddFakeCar(float z);

    void Step(int frames = 1) { world.Step(frames); }

    TestWorld world;
    streaming::AssetStreaming streaming{world.engine()};
    TracksSegmentsScriptableObject* tracks = nullptr;
    CarsPropertiesScriptableObject* cars = nullptr;
    std::vector<RunTrack> trackRows;
    GameManager* manager = nullptr;
    LevelScene::CarSpawner* spawner = nullptr;
    TrackRoot* root = nullptr;
    TrackSegmentsLoader* mainLoader = nullptr;
};

}  // namespace tw_test
