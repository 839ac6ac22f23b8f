#pragma once
// A small world for the data controller's tests: an engine with a temporary data folder, the
// game's car and track tables, and stand-ins for the cloud and the scene switch.

#include <memory>
#include <string>
#include <vector>

#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "tests/support/temp_dir.h"

namespace save_test {

class FakeCloud : public ICloudSaveService {
public:
    bool signedIn = true;
    std::vector<std::string> written;
    bool CanSaveToCloud() const override { return signedIn; }
    void SaveToCloud(std::string_view name, std::string_view data) override {
        EXPECT_EQ(name, "cloud_data");
        written.emplace_back(data);
    }
};

class FakeScenes : public ISceneFlow {
public:
    SceneNamesEnum current = SceneNamesEnum::Garage;
    int restarts = 0;
    SceneNamesEnum CurrentScene() const override { return current; }
    void RestartScene() override { ++restarts; }
};

inline std::string AssetText(const std::string& name) {
    return engine::ReadFile(std::string(TW_ASSETS_DIR) + "/" + name).value_or("");
}

struct World {
    testing_support::TempDir dir;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<CarsPropertiesScriptableObject> cars = LoadCarsTable(AssetText("cars.json"));
    std::unique_ptr<TracksSegmentsScriptableObject> tracks = LoadTracksTable(AssetText("tracks.json"));
    FakeCloud cloud;
    FakeScenes scenes;

    World() { Restart(); }
    // The game ends before its stand-ins go: its last save still reaches them.
    ~World() { engine.reset(); }

    // A new process on the same device: a new engine, the same data folder.
    void Restart() {
        engine.reset();
        engine::EngineConfig config;
        config.dataFolder = dir.path();
        engine = std::make_unique<engine::Engine>(config);
    }

    std::filesystem::path SavePath() const { return dir / "game_data.json"; }

    DataController& MakeController() {
        engine::Engine::ConstructionScope scope(*engine);
        engine::GameObject& object = engine::GameObject::Create("MainScene");
        DataController& controller = object.AddComponent<DataController>();
        controller.CarProps = cars.get();
        controller.TrackSegments = tracks.get();
        controller.CloudService = &cloud;
        controller.SceneFlow = &scenes;
        return controller;
    }
};

}  // namespace save_test
