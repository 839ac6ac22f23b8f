#pragma once
// The game's scenes as an editor would have laid them out: the persistent "MainScene" with the
// long-lived managers and the fader, and the content scenes beside it.

#include <string>

namespace engine {
class Engine;
}
namespace services {
class AdClient;
class AnalyticsService;
class DesktopAdClient;
class DesktopNotifications;
class DeviceInfo;
class GamesServiceClient;
class NotificationService;
}  // namespace services

namespace content {

// Loads the game's data assets (car and track tables, texts) from the engine's assets folder.
// False, with a log line naming the file, when one is missing or unreadable. `fatal`, when
// given, is set to "<file>: <fault>" when a table the game cannot run without (cars, tracks,
// style) is missing or broken; the other tables fall back to built-in values.
bool LoadDataAssets(engine::Engine& engine, std::string* fatal = nullptr);

// Registers every scene builder and object template of the game with the engine.
void RegisterAll(engine::Engine& engine);

// The outside services the program picked (null: none), linked into the loaded "MainScene" the
// way the editor would link them. Call after loading "MainScene" and before its first frame.
// It also picks the language: the player's kept choice, else the device's, else English.
struct GameServices {
    services::NotificationService* notifications = nullptr;
    services::DeviceInfo* device = nullptr;
    services::GamesServiceClient* gamesService = nullptr;
    services::AdClient* ads = nullptr;
    services::AnalyticsService* analytics = nullptr;
    // What the desktop stand-ins draw over the game: the advert panel and the notification banner.
    services::DesktopAdClient* advertPanel = nullptr;
    const services::DesktopNotifications* banner = nullptr;
};
void ConnectServices(engine::Engine& engine, const GameServices& services);

}  // namespace content
