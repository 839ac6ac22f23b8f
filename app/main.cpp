// tarnwick: the game. Picks the backends from the command line and runs the frame loop.

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "app/game_app.h"

// Binds each option to a field of GameOptions, or to a local string for the three paths, so an
// option left out keeps the struct's default. Checks on a single value happen during parsing;
// rules that join options, such as a screenshot needing a frame count and a window, are left to
// RunGame, whose result becomes the exit code.
int main(int argc, char** argv) {
    app::GameOptions options;
    CLI::App cli{"Tarnwick: drive as far as the fuel takes you, over long hilly tracks."};
    // With --autoplay this bounds each drive instead of the whole program, and 0 then means the
    // autopilot's 36000 frames.
    cli.add_flag("--headless", options.headless, "run without a window, with a fixed frame step");
    cli.add_option("--frames", options.frames, "stop after this many frames (0: run until quit)")
        ->check(CLI::NonNegativeNumber);
    std::string dataDir;
    cli.add_option("--data-dir", dataDir, "folder for the save and preferences (default: the XDG data folder)");
    cli.add_option("--assets-dir", options.assetsDir, "folder of the game's data assets");
    cli.add_option("--seed", options.seed, "seed of the game's random numbers, for repeatable runs");
    std::string screenshot;
    cli.add_option("--screenshot", screenshot,
                   "after the last of --frames N frames, write what the window shows as PNG");
    std::string fontPath;
    cli.add_option("--font", fontPath, "a font file tried before the system fonts");
    cli.add_flag("--fullscreen", options.fullscreen, "start in fullscreen (F11 toggles)");
    CLI::Option* autoplay = cli.add_flag("--autoplay", options.autoplay,
                                         "play runs by itself through the game's buttons; one JSON line per run");
    cli.add_option("--runs", options.runs, "with --autoplay: how many runs to play in a row (at least 1)")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                int runs = 0;
                const char* end = value.data() + value.size();
                const auto [stop, error] = std::from_chars(value.data(), end, runs);
                // The number must fill the whole text: "3x" parses as 3 but stops at the x, "0" is
                // below 1, and 99999999999 overflows int and sets the error.
                if (error != std::errc() || stop != end || runs < 1) {
                    return "needs a whole number of runs from 1 to " + std::to_string(std::numeric_limits<int>::max()) +
                           ", not \"" + value + "\"";
                }
                // An empty string tells CLI11 that the value passed.
                return {};
            },
            "N>=1"))
        ->needs(autoplay);
    // Returns from main on a parse error or --help, so the lines below see only accepted values.
    CLI11_PARSE(cli, argc, argv);
    options.screenshot = screenshot;
    options.fontPath = fontPath;
    // Left unset when empty, so that RunGame can tell no folder was given.
    if (!dataDir.empty()) options.dataDir = dataDir;
    return app::RunGame(options);
}
