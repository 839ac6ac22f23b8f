/*
 * Puts together a run without any scene file. The constructor registers the streaming service and
 * hands the track and car tables to the engine's assets, keeping plain pointers to them. A test
 * then registers segment builders under the addresses formed from the track rows, and BuildLevel
 * creates the manager, spawner, track root and loader and links them. AddFakeCar writes to that
 * manager, so BuildLevel has to come first.
 */
#include "tests/support/run_world.h"

#include <fstream>
#include <sstream>

#include "tests/support/stand_in_content.h"
#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "track/segment.h"
#include "track/segment_component_factory.h"
#include "track/track_root.h"
#include "track/track_segments_loader.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"

namespace tw_test {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAsset(const char* name) {
    std::ifstream in(std::string(TW_RUN_ASSETS_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

RunWorld::RunWorld(std::vector<RunTrack> rows) : trackRows(std::move(rows)) {
    engine().AddSubsystem(&streaming);
    auto table = std::make_unique<TracksSegmentsScriptableObject>();
    for (const RunTrack& row : trackRows) {
        TrackProps props;
        props.segmentsPrefabPrefix = row.prefix;
        // A count of zero sets no entry at all, so RegisterStandInSegments skips that track's Main
        // kind.
        if (row.mainSegments > 0) props.segmentsCount.Set(SegmentType::Main, row.mainSegments);
        props.TrackState = TrackState::Unlocked;
        props.carStartPosition = {0.0f, 1.0f, 4.0f};
        table->tracksProps.push_back(props);
    }
    tracks = &engine().assets().Add(std::move(table));
    auto carTable = LoadCarsTable(ReadAsset("cars.json"));
    if (carTable) cars = &engine().assets().Add(std::move(carTable));
    if (cars) content::RegisterStandInCars(engine(), *cars);
}

// The engine was given the address of a member, which is destroyed before `world`, so it must be
// unhooked here.
RunWorld::~RunWorld() { engine().RemoveSubsystem(&streaming); }

void RunWorld::RegisterFlatSegments(bool activeTemplates) {
    const SegmentFactory factory = MakeSegmentFactory();
    for (size_t t = 0; t < trackRows.size(); ++t) {
        const RunTrack row = trackRows[t];
        for (int i = 0; i < row.mainSegments; ++i) {
            const int trackIndex = int(t);
            // Addresses look like "Intro_Main_0". The builder captures by value because it
            // outlives this loop's variables.
            streaming.Register(row.prefix + "Main_" + std::to_string(i), [=](engine::GameObject& segmentRoot) {
                engine::GameObject& ground = engine::GameObject::Create("Ground", &segmentRoot.transform());
                // With length 300 the middle is at z 150; a box centred there spans 0 to 300, with
                // its top at height 0.
                ground.transform().SetLocalPosition({0.0f, -0.5f, row.segmentLength * 0.5f});
                ground.AddComponent<physics::BoxCollider>().SetSize({10.0f, 1.0f, row.segmentLength});
                engine::GameObject& end = engine::GameObject::Create("ConnectionPoint", &segmentRoot.transform());
                end.transform().SetLocalPosition({0.0f, 0.0f, row.segmentLength});
                factory(segmentRoot, SegmentType::Main, trackIndex, i, &end.transform());
                // Set last, once the children and the segment component exist.
                segmentRoot.SetActive(activeTemplates);
            });
        }
    }
}

void RunWorld::RegisterStandInSegments() { content::RegisterStandInSegments(streaming, *tracks, MakeSegmentFactory()); }

DataController& RunWorld::AddDataController(const std::filesystem::path& folder) {
    // The scope lasts until return, so the tables and the folder are assigned before it ends.
    engine::Engine::ConstructionScope scope(engine());
    DataController& data = engine::GameObject::Create("DataController").AddComponent<DataController>();
    data.CarProps = cars;
    data.TrackSegments = tracks;
    data.dataFolder = folder;
    return data;
}

void RunWorld::BuildLevel(int testTrack, glm::vec3 spawnerPosition) {
    // Held over the whole wiring: components are linked after AddComponent, and every link is in
    // place when the scope closes.
    engine::Engine::ConstructionScope scope(engine());
    engine::GameObject& level = engine::GameObject::Create("Level");
    manager = &engine::GameObject::Create("GameManager", &level.transform()).AddComponent<GameManager>();
    engine::GameObject& spawnerObject = engine::GameObject::Create("CarSpawner", &level.transform());
    spawnerObject.transform().SetPosition(spawnerPosition);
    spawner = &spawnerObject.AddComponent<LevelScene::CarSpawner>();
    manager->Spawner = spawner;
    engine::GameObject& rootObject = engine::GameObject::Create("TrackRoot", &level.transform());
    root = &rootObject.AddComponent<TrackRoot>();
    root->testTrackIndex = testTrack;
    mainLoader = &engine::GameObject::Create("MainLoader", &rootObject.transform()).AddComponent<TrackSegmentsLoader>();
    mainLoader->SegmentLoaderType = SegmentType::Main;
    root->loaders.emplace_back(mainLoader);
    // Handed over only after the root has its test track and its loader.
    manager->SetTrackRoot(root);
}

// Needs the manager made by BuildLevel, which is null until then. It replaces the manager's
// current vehicle properties with new ones that hold only this car.
engine::GameObject& RunWorld::AddFakeCar(float z) {
    engine::GameObject& car = engine::GameObject::Create("FakeCar");
    car.transform().SetPosition({0.0f, 0.0f, z});
    auto properties = std::make_shared<ActiveVehicleProperties>();
    properties->CurrentCar = &car;
    manager->CurrentVehicleProperties = properties;
    return car;
}

}  // namespace tw_test
