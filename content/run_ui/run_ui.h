#pragma once
// The run's interface as laid out for a phone held in landscape (reference 1920x1080): the
// heads-up display (distance, target, best, stunt text, fuel and nitro bars, the warning, the
// pickup anchors, the pedals, the nitro and pause buttons), the game-over panel and the pause
// dialog, every colour from the style asset and every label a text key.

namespace engine {
class Transform;
}
namespace vehicle_pkg {
class VehicleInputManager;
}
class GameManager;
class UIManager;

namespace content {

// Builds the run's canvas under `parent` and links it with the run manager (its spawner, stunt
// detector and time warp must be set already) and the scene's pedal input. Without the game-over
// panel (the intro, whose game over restarts or ends it) a game over only puts the display away.
UIManager& BuildRunInterface(engine::Transform& parent, GameManager& manager, vehicle_pkg::VehicleInputManager& input,
                             bool withGameOverPanel = true);

}  // namespace content
