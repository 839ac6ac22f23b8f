#include "app/game_app.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "content/scenes.h"
#include "platform/engine/data_folder.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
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
    content::LoadDataAssets(engine);
    content::RegisterAll(engine);
    engine.SetActiveScene(engine.LoadScene("MainScene"));
    if (!options.headless) engine::Debug::Log("tarnwick: no display backend yet, running headless");

    int64_t frames = 0;
    while (!engine.quitRequested() && (options.frames == 0 || frames < options.frames)) {
        engine.Step(kHeadlessFrame);
        ++frames;
    }
    engine::Debug::Log("tarnwick: stopped after " + std::to_string(frames) + " frames");
    return 0;
}

}  // namespace app
