#include "app/game_app.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "app/autoplay.h"
#include "content/scenes.h"
#include "platform/engine/data_folder.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/ui/ui_system.h"

namespace app {
namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace

std::filesystem::path FindAssetsFolder(const std::string& option) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("TARNWICK_ASSETS"); env && *env) return env;
    std::filesystem::path dir = ExecutableFolder();
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (std::filesystem::is_directory(dir / "assets")) return dir / "assets";
    }
    return TW_SOURCE_ASSETS_DIR;
}

int RunGame(const GameOptions& options) {
    const std::filesystem::path dataFolder = engine::ResolveDataFolder(options.dataDir);
    if (dataFolder.empty()) {
        engine::Debug::LogError("tarnwick: no data folder can be used; give one with --data-dir");
        return 2;
    }
    engine::EngineConfig config;
    config.seed = options.seed;
    config.dataFolder = dataFolder;
    engine::Engine engine(config);
    engine.assets().SetRoot(FindAssetsFolder(options.assetsDir));
    engine::Debug::Log("tarnwick: data folder " + dataFolder.string());

    ui::UISystem interface(engine);  // goes before the engine it is registered with
    // One physics world and one streaming service for the life of the game.
    physics::PhysicsWorld physicsWorld(engine);
    streaming::AssetStreaming streaming(engine);
    engine.AddSubsystem(&streaming);
    content::RegisterAll(engine);
    engine.SetActiveScene(engine.LoadScene("MainScene"));
    Autopilot autopilot;
    if (options.autoplay) autopilot.Prepare(engine);
    if (!options.headless) engine::Debug::Log("tarnwick: no display backend yet, running headless");

    int64_t frames = 0;
    // With the autopilot, --frames bounds the drive; the trip back to the garage is on top.
    const int64_t driveFrames = options.frames > 0 ? options.frames : Autopilot::kDefaultDriveFrames;
    const int64_t frameLimit = options.autoplay ? driveFrames + Autopilot::kDefaultDriveFrames : options.frames;
    while (!engine.quitRequested() && (frameLimit == 0 || frames < frameLimit)) {
        engine.Step(kHeadlessFrame);
        ++frames;
        if (options.autoplay && !autopilot.AfterFrame(engine, frames - 1, driveFrames)) break;
    }
    engine.RemoveSubsystem(&streaming);
    engine::Debug::Log("tarnwick: stopped after " + std::to_string(frames) + " frames");
    if (options.autoplay) std::printf("%s\n", ToJson(autopilot.report()).c_str());
    return 0;
}

}  // namespace app
