#include "track/track_links.h"

#include "platform/render/camera.h"
#include "vehicle/car_spawner.h"

namespace LevelScene {

void TrackLinks::Awake() {
    DesignPatterns::SceneSingleton<TrackLinks>::Awake();
    // A scene that names its own camera keeps it: with the game's first scene still loaded, the
    // first main camera found may be that scene's and not the one that follows this run's car.
    if (!Camera) Camera = render::Camera::main();
    if (!TracksProps) TracksProps = TracksSegmentsScriptableObject::Instance();
}

}  // namespace LevelScene
