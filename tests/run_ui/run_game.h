#pragma once
// The whole game, headless, for tests of the run's screen: the main scene with the save in a
// temporary folder, the generated cars and tracks, physics and streaming, and a level scene
// driven only through pointer events at the buttons' places on the screen.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "core/save/save_records.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_input_manager.h"

class GameManager;
class UIManager;
namespace ui {
class Text;
}

namespace tw_test {

class RunGame {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // `beforeStart` runs once the data is loaded and before the main scene opens (a window and
    // its renderer go there).
    explicit RunGame(const std::filesystem::path& folder, const std::function<void(RunGame&)>& beforeStart = {});
    ~RunGame();

    void Frames(int n);
    // Steps until `scene` is active, its run manager has a car and the fader is clear; false
    // after `maxFrames`.
    bool WaitForRun(const std::string& scene = "LevelScene", int maxFrames = 1200);
    bool WaitForScene(const std::string& scene, int maxFrames = 1200);
    // In a running intro: sets the car down on the road `before` metres short of the intro
    // track's finish line, rolling toward it at `speed` m/s with the throttle held (the track
    // streams in under the parked car first). False when there is no car or the road never came.
    bool PlaceCarBeforeFinish(float before = 20.0f, float speed = 8.0f);
    // Drives the car of a running intro across its finish line; true once the save marks the
    // intro finished.
    bool DriveThroughIntroFinish();
    // From the start of the game to a run: the intro for a new player (driven across its finish
    // line), then the garage and its play button.
    // `beforePlay` runs in the garage just before the tap.
    bool EnterLevel(const std::function<void()>& beforePlay = {});

    // The active object of that name in the active scene, or null.
    engine::GameObject* Find(const std::string& name) const;
    // A press and release at the centre of the named element, as a finger would; false when the
    // element is missing or something else lies on top of it there.
    bool Tap(const std::string& name);
    // Puts a finger down on the element (and keeps it there), or lifts it.
    bool Press(const std::string& name, int pointerId = 0);
    void Release(const std::string& name, int pointerId = 0);
    // A tap on an empty spot of the screen.
    void TapAnywhere();

    std::string TextOf(const std::string& name) const;  // the ui::Text on the named object
    float GroupAlpha(const std::string& name) const;    // the canvas group alpha of the named object

    GameManager* manager() const;
    UIManager* screen() const;
    // The save as written to disk.
    std::unique_ptr<DataContainer> ReadSave() const;

    engine::Engine engine;
    ui::UISystem interface;
    physics::PhysicsWorld physics{engine};
    streaming::AssetStreaming streaming{engine};

private:
    static engine::EngineConfig Config(const std::filesystem::path& folder);
    glm::vec2 CentreOf(const std::string& name) const;
    std::filesystem::path folder_;
    vehicle_pkg::PedalClaim foot_;  // the throttle held by PlaceCarBeforeFinish
};

}  // namespace tw_test
