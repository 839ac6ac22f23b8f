#pragma once
// Starting and running the game: the engine, its backends, the first scene and the frame loop.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct GameOptions {
    bool headless = false;
    int64_t frames = 0;  // 0: until the game quits
    std::optional<std::filesystem::path> dataDir;
    std::string assetsDir;
    uint64_t seed = 1;
    std::filesystem::path screenshot;  // written after the last frame (needs --frames and a window)
    std::filesystem::path fontPath;    // tried before the system fonts
    bool fullscreen = false;
    bool autoplay = false;  // play runs by itself and print one report line per run
    int runs = 1;           // runs the autoplay plays in a row
};

// Exit code of an autoplay that could not press a button or reach a scene it waited for.
inline constexpr int kAutoplayFailed = 4;

// Runs the game to its end; the process exit code.
int RunGame(const GameOptions& options);

// The assets folder: the option, else $TARNWICK_ASSETS, else "assets" beside or above the
// executable, else the source tree the game was built from.
std::filesystem::path FindAssetsFolder(const std::string& option);

}  // namespace app
