#pragma once
// The finish line at the end of a track: something on triggerMask entering its volume raises
// Crossed on every TrackFinishListener of the scene the line is in. Each entry raises it;
// listeners count once. Only the intro's track has a line, and only the intro listens for it.

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/physics/physics.h"

namespace physics {
class Collider;
}

// Placed by the scene that cares about the finish line (the intro). A scene without one ignores
// the line.
class TrackFinishListener : public engine::Component {
public:
    engine::Event<> Crossed;
};

class TrackFinishLine : public engine::Component {
public:
    physics::LayerMask triggerMask = physics::kAllLayers;

    void OnTriggerEnter(physics::Collider& other) override;
};
