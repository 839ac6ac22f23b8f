#pragma once
// The stunt detector watches the spawned car every frame and recognises five stunts: back and
// front flips (turns of the car's spin about the track's cross axis while all wheels are off the
// ground), jumps (all wheels off), wheelies (only the two rear wheels down) and stoppies (only the
// two front wheels down). Jumps, wheelies and stoppies are measured in whole units along the
// track; a flip counts a turn at AngleThreshold degrees of spin, a little short of a full circle.
//
// It raises its own events for the stunt text and the flip booster, relays each to the event hub
// for tasks and achievements while the run is going, and keeps the records the game-over screen
// turns into the stunt bonus. Records accumulate over the run and are never reset.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "core/events/gameplay_records.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/localization/localization.h"
#include "vehicle/active_vehicle_properties.h"

namespace physics {
class Rigidbody;
}
namespace LevelScene {
class CarSpawner;
}

class StuntDetector : public engine::Component {
public:
    static constexpr float kRadiansToDegrees = 57.29578f;

    DistanceDependsStunts JumpProps;
    DistanceDependsStunts WheelieProps;
    DistanceDependsStunts StoppieProps;

    localization::LocalizedString JumpDistanceText;
    localization::LocalizedString WheelieDistanceText;
    localization::LocalizedString FrontFlipText;
    localization::LocalizedString BackFlipText;
    localization::LocalizedString StoppieDistanceText;

    // The editor's flip records, one per kind. The last entry of a kind is the first current
    // record of that kind, and keeps the values it landed with once a flip of its kind lands.
    std::vector<Flip> FlipList;
    // The records counting the present flight's flips.
    Flip BackFlip{StuntEnum::BackFlip};
    Flip FrontFlip{StuntEnum::FrontFlip};

    // x: the car's z where the stunt began; y: 1 while it is in progress, else 0.
    glm::vec2 JumpPoint{0.0f};
    glm::vec2 WheeliePoint{0.0f};
    glm::vec2 StoppiePoint{0.0f};

    // Every flip record landed this run, in landing order.
    std::vector<Flip> SavedFlips;

    engine::Event<const Flip&, const localization::LocalizedString&> FlipDetectEvent;
    engine::Event<const Flip&, const localization::LocalizedString&> FlipDoneEvent;
    engine::Event<const DistanceDependsStunts&, const localization::LocalizedString&> JumpDetectEvent;
    engine::Event<const DistanceDependsStunts&, const localization::LocalizedString&> WheelieDetectEvent;
    engine::Event<const DistanceDependsStunts&, const localization::LocalizedString&> StoppieDetectEvent;

    void Start() override;
    void OnDestroy() override;

    // The checks of one frame, in order: jump, flip, wheelie, stoppie; `dt` is the frame time.
    void DetectStunts(float dt);

private:
    enum class DistanceStunt { Jump, Wheelie, Stoppie };

    void OnVehicleInstantiated(std::shared_ptr<ActiveVehicleProperties> properties);
    void Watch(std::shared_ptr<ActiveVehicleProperties> properties);
    engine::Routine WatchLoop();
    void CheckDistanceStunt(DistanceStunt kind, bool inStunt, float carZ);
    void CheckFlips(bool airborne, float dt);
    void AddSpin(Flip& grows, Flip& clears, glm::vec3 axis, glm::vec3 spinAxis, float degrees);
    void CompleteTurn(Flip& flip, const localization::LocalizedString& text);
    void Land(Flip& flip, StuntEnum kind, const localization::LocalizedString& text);
    bool RunGoing() const;

    std::shared_ptr<ActiveVehicleProperties> spawned_;
    engine::Ref<physics::Rigidbody> carRigidbody_;
    engine::Ref<LevelScene::CarSpawner> spawner_;
    engine::Coroutine watching_;
    // Where the first current record of each kind sits in FlipList, until its first landing.
    int backFlipListIndex_ = -1;
    int frontFlipListIndex_ = -1;
};
