#pragma once
// The content scenes, shown one at a time beside the persistent "MainScene".

#include <optional>
#include <string_view>

enum class SceneNamesEnum { Garage = 0, LevelScene = 1, IntroScene = 2 };

// The scene's name, which is the enum value's name.
std::string_view SceneName(SceneNamesEnum scene);
std::optional<SceneNamesEnum> ParseSceneName(std::string_view name);
