#pragma once
// The level scene's directory of shared objects: the car spawner (the run's part of it), the track
// table and the main camera, through which the track's pieces reach them.

#include "core/data/track_props.h"
#include "core/patterns/singleton_pattern.h"
#include "platform/engine/object.h"
#include "vehicle/run_links.h"

namespace render {
class Camera;
}

namespace LevelScene {

class TrackLinks : public DesignPatterns::SceneSingleton<TrackLinks>, public RunLinks {
public:
    TracksSegmentsScriptableObject* TracksProps = nullptr;
    engine::Ref<render::Camera> Camera;

    void Awake() override;
};

}  // namespace LevelScene
