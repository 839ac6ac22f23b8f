#include "track/track_links.h"

#include "platform/render/camera.h"
#include "vehicle/car_spawner.h"

namespace LevelScene {

void TrackLinks::Awake() {
    DesignPatterns::SceneSingleton<TrackLinks>::Awake();
    Camera = render::Camera::main();
    if (!TracksProps) TracksProps = TracksSegmentsScriptableObject::Instance();
}

}  // namespace LevelScene
