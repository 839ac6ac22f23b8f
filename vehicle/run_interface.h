#pragma once
// The run's interface as the run's own parts see it. The interface itself (pause, game-over
// screen, heads-up display) is laid out by the interface code; the run manager only keeps a link
// to it, and pickups fly toward its anchors.

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/transform.h"

// The heads-up display points toward which picked-up items fly. A missing anchor means no
// flight for that kind.
struct CollectableAnchors {
    engine::Ref<engine::Transform> softCurrency;
    engine::Ref<engine::Transform> hardCurrency;
    engine::Ref<engine::Transform> fuel;
    engine::Ref<engine::Transform> blueprints;
    engine::Ref<engine::Transform> lootBox;
};

// Base of the run interface's manager component.
class RunInterface : public engine::Component {
public:
    CollectableAnchors collectableAnchors;
};
