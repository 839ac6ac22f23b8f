#pragma once
// The game's scenes as an editor would have laid them out: the persistent "MainScene" with the
// long-lived managers and the fader, and the content scenes beside it.

namespace engine {
class Engine;
}

namespace content {

// Registers every scene builder and object template of the game with the engine.
void RegisterAll(engine::Engine& engine);

}  // namespace content
