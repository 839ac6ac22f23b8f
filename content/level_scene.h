#pragma once
// The run's scenes: "LevelScene" and "IntroScene" (the intro: a run on the intro track whose
// game over restarts it and whose finish line ends it, without the game-over panel), with the track root and its four
// loaders, the track links, the run manager with its time warp and stunt detector, the car spawner, the input manager
// and a camera following the car from +x.

namespace engine {
class Engine;
}

namespace content {

// Registers the two run scenes, and the stand-in cars and segments for whatever the generated
// content has not registered. Needs the engine's streaming service and the two tables loaded.
void RegisterRunScenes(engine::Engine& engine);

}  // namespace content
