#pragma once
// Where the game keeps its files on this device: the preference store and the save file.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
std::optional<std::string> ProcessEnvironment(std::string_view name);

// The data folder, created (mode 0700 for each folder made) when missing:
//   1. `override` (the --data-dir flag) when given and not empty; a relative one is taken from
//      the working folder;
//   2. $XDG_DATA_HOME/tarnwick when XDG_DATA_HOME is an absolute path (others are ignored);
//   3. $HOME/.local/share/tarnwick when HOME is an absolute path.
// An existing folder keeps its mode. Answers an absolute path, or an empty one with a warning
// when no folder can be named or made.
std::filesystem::path ResolveDataFolder(std::optional<std::filesystem::path> override);
std::filesystem::path ResolveDataFolder(std::optional<std::filesystem::path> override,
                                        const EnvironmentLookup& environment);

}  // namespace engine
