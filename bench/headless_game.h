#pragma once
// The headless game as the program assembles it, for benchmarks that play the real thing:
// interface with real text metrics, the headless renderer and null sound, physics, streaming,
// local notifications and the game's content, the data folder a fresh temporary one, the
// autopilot at the buttons and the wheel, frames of 1/60 s.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "app/autoplay.h"
#include "content/scenes.h"
#include "core/scenes/scene_controller.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/render/null/null_backend.h"
#include "platform/render/render_system.h"
#include "platform/services/desktop_notifications.h"
#include "platform/services/service_queue.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/ui/ui_system.h"
#include "tests/support/temp_dir.h"
#include "vehicle/game_manager.h"

namespace bench_support {

struct HeadlessGame {
    static constexpr float kFrame = 1.0f / 60.0f;  // the headless game's frame

    testing_support::TempDir folder;
    services::ServiceQueue serviceQueue;
    services::DesktopNotifications notifications{serviceQueue, folder.path()};
    engine::Engine engine{Config(folder.path())};
    ui::UISystem interface { engine };
    text::FontLibrary fonts;
    std::unique_ptr<text::FreeTypeTextMetrics> metrics;
    render::RenderSystem renderer{std::make_unique<render::HeadlessBackend>()};
    audio::AudioSystem sound{std::make_unique<audio::NullAudioBackend>()};
    physics::PhysicsWorld physicsWorld{engine};
    streaming::AssetStreaming streaming{engine};
    app::Autopilot autopilot;
    int64_t driveFrames;
    int64_t frame = 0;

    static engine::EngineConfig Config(const std::filesystem::path& data) {
        engine::EngineConfig config;
        config.seed = 7;
        config.dataFolder = data;
        return config;
    }

    // `runs` runs in a row, each driven for at most `driveFrames` frames.
    explicit HeadlessGame(int runs = 1, int64_t drive = app::Autopilot::kDefaultDriveFrames)
        : autopilot(runs), driveFrames(drive) {
        engine.assets().SetRoot(TW_ASSETS_DIR);
        if (fonts.LoadDefaults()) {
            metrics = std::make_unique<text::FreeTypeTextMetrics>(fonts);
            interface.SetTextMetrics(metrics.get());
        }
        engine.AddSubsystem(&renderer);
        engine.AddSubsystem(&sound);
        sound.LoadBankAsset(engine.assets());
        engine.AddSubsystem(&streaming);
        engine.AddSubsystem(&serviceQueue);
        content::LoadDataAssets(engine);
        content::RegisterAll(engine);
        engine::Scene* main = engine.LoadScene("MainScene");
        content::ConnectServices(engine, {&notifications});
        engine.SetActiveScene(main);
        autopilot.Prepare(engine);
    }
    ~HeadlessGame() {
        engine.RemoveSubsystem(&sound);
        engine.RemoveSubsystem(&renderer);
        engine.RemoveSubsystem(&streaming);
    }

    // One frame; false once the autopilot is done or has failed.
    bool Frame() {
        engine.Step(kFrame);
        return autopilot.AfterFrame(engine, frame++, driveFrames);
    }
    bool Driving() const {
        const GameManager* manager = GameManager::Instance();
        const SceneController* scenes = SceneController::Instance();
        return manager && manager->GameRunning && manager->CurrentVehicleProperties && scenes &&
               !scenes->IsSwitching() && engine.ActiveScene() && engine.ActiveScene()->name() == "LevelScene";
    }
};

}  // namespace bench_support
