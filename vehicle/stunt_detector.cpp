/*
 * Turns the spawned car's wheel contacts and body spin into stunt records and events. Start picks
 * the current flip records and subscribes to the spawner; every car reported there goes to Watch,
 * which keeps one endless routine calling DetectStunts each frame. Distance stunts hold their
 * state in one point per kind, while flips gather degrees in BackFlip and FrontFlip until a wheel
 * touches down. The detector's own events fire whether or not the run is going; the hub hears of
 * distances and landed flips only while it is.
 */
#include "vehicle/stunt_detector.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "core/events/event_trigger_creator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"

using engine::Debug;

namespace {

// Whole units between two points along the track, whichever way the car went.
int DistanceAlong(float fromZ, float toZ) {
    // The fraction is dropped: from z 10 to z 3.4 the car covered 6.6, which gives 6. A position
    // that is not finite counts as 0, since converting such a float to int is undefined.
    const float covered = std::fabs(toZ - fromZ);
    return std::isfinite(covered) ? int(std::trunc(covered)) : 0;
}

}  // namespace

void StuntDetector::Start() {
    // The last editor record of each kind is the first current one.
    for (size_t i = 0; i < FlipList.size(); ++i) {
        if (FlipList[i].StuntName == StuntEnum::BackFlip) backFlipListIndex_ = int(i);
        if (FlipList[i].StuntName == StuntEnum::FrontFlip) frontFlipListIndex_ = int(i);
    }
    // These are copies: the list entry keeps its editor values while the flight is counted, until
    // Land writes the landed record back.
    if (backFlipListIndex_ >= 0) BackFlip = FlipList[size_t(backFlipListIndex_)];
    if (frontFlipListIndex_ >= 0) FrontFlip = FlipList[size_t(frontFlipListIndex_)];
    SavedFlips.clear();

    GameManager* manager = GameManager::Instance();
    if (!manager) {
        Debug::LogWarning("stunts: no run manager in the scene; no stunts are counted");
        return;
    }
    if (LevelScene::CarSpawner* spawner = manager->Spawner.Get()) {
        spawner->VehicleInstantiatedEvent.Add(this, &StuntDetector::OnVehicleInstantiated);
        // Kept so that OnDestroy can unsubscribe without going through the run manager again.
        spawner_ = spawner;
    }
    // A detector made after the spawn watches the car already there.
    if (manager->CurrentVehicleProperties) Watch(manager->CurrentVehicleProperties);
}

void StuntDetector::OnDestroy() {
    if (LevelScene::CarSpawner* spawner = spawner_.Get()) {
        spawner->VehicleInstantiatedEvent.Remove(this, &StuntDetector::OnVehicleInstantiated);
    }
}

void StuntDetector::OnVehicleInstantiated(std::shared_ptr<ActiveVehicleProperties> properties) {
    Watch(std::move(properties));
}

void StuntDetector::Watch(std::shared_ptr<ActiveVehicleProperties> properties) {
    // A null report changes nothing: the previous car stays watched.
    if (!properties) return;
    spawned_ = std::move(properties);
    vehicle_pkg::VehicleController* controller = spawned_->ActiveVehicleController.Get();
    // Only flips need the body. Without a controller they stop being counted, while the distance
    // stunts go on, as they read the run manager and the car's position.
    carRigidbody_ = controller ? controller->vehicleRigidbody() : nullptr;
    // One loop serves every later car too, because DetectStunts reads spawned_ afresh each frame.
    // A second loop would run the checks twice a frame and count spin double.
    if (!watching_) watching_ = StartCoroutine(WatchLoop());
}

engine::Routine StuntDetector::WatchLoop() {
    // A car just placed has not felt the ground yet: the first check waits for a physics step, or
    // every spawn would read as a jump.
    co_await engine::WaitForFixedUpdate();
    while (true) {
        co_await engine::NextFrame();
        DetectStunts(engine::Time::deltaTime());
    }
}

bool StuntDetector::RunGoing() const {
    const GameManager* manager = GameManager::Instance();
    return manager && manager->GameRunning;
}

void StuntDetector::DetectStunts(float dt) {
    GameManager* manager = GameManager::Instance();
    engine::GameObject* car = spawned_ ? spawned_->CurrentCar.Get() : nullptr;
    if (!manager || !car) return;
    const int grounded = manager->WheelsGroundedCount();
    const bool airborne = grounded == 0;
    const float carZ = car->transform().position().z;
    // The axle matters only with exactly two wheels down. An empty optional equals neither axle,
    // so with one, three or four wheels on the ground both the wheelie and the stoppie count as
    // over.
    const std::optional<WheelAxle> axle = grounded == 2 ? manager->GetGroundedWheelsAxles() : std::nullopt;

    CheckDistanceStunt(DistanceStunt::Jump, airborne, carZ);
    CheckFlips(airborne, dt);
    CheckDistanceStunt(DistanceStunt::Wheelie, axle == WheelAxle::Rear, carZ);
    CheckDistanceStunt(DistanceStunt::Stoppie, axle == WheelAxle::Front, carZ);
}

// Steps one stunt through start, progress and end. A jump starting at z 100 raises nothing on that
// frame; at 103.7 it reports Distance 3, at 108.2 Distance 8. The first grounded frame adds 8 to
// TotalDistance, lifts MaxDistance if that was lower, and reports once more with Distance 0.
// Frames with no stunt under way return early, so no events come between stunts.
void StuntDetector::CheckDistanceStunt(DistanceStunt kind, bool inStunt, float carZ) {
    DistanceDependsStunts& props = kind == DistanceStunt::Jump      ? JumpProps
                                   : kind == DistanceStunt::Wheelie ? WheelieProps
                                                                    : StoppieProps;
    glm::vec2& point = kind == DistanceStunt::Jump      ? JumpPoint
                       : kind == DistanceStunt::Wheelie ? WheeliePoint
                                                        : StoppiePoint;
    const bool inProgress = point.y != 0.0f;
    if (inStunt && !inProgress) {
        // The first frame only marks the start.
        point = {carZ, 1.0f};
        return;
    }
    if (!inStunt && !inProgress) return;
    if (inStunt) {
        props.Distance = DistanceAlong(point.x, carZ);
    } else {
        // What is added is the distance of the last frame in the stunt; the position on the ending
        // frame is not measured. Distance is cleared before the events below, so listeners get the
        // final report with new totals and a Distance of 0.
        props.TotalDistance += props.Distance;
        if (props.Distance > props.MaxDistance) props.MaxDistance = props.Distance;
        point.y = 0.0f;
        props.Distance = 0;
    }
    // Tasks and achievements stop counting at the game over; the stunt text decides for itself.
    const bool relay = RunGoing();
    EventTriggerCreator* hub = relay ? EventTriggerCreator::Instance() : nullptr;
    switch (kind) {
        case DistanceStunt::Jump:
            JumpDetectEvent.Invoke(props, JumpDistanceText);
            if (hub) hub->JumpDetectTrigger(props);
            break;
        case DistanceStunt::Wheelie:
            WheelieDetectEvent.Invoke(props, WheelieDistanceText);
            if (hub) hub->WheelieDetectTrigger(props);
            break;
        case DistanceStunt::Stoppie:
            StoppieDetectEvent.Invoke(props, StoppieDistanceText);
            if (hub) hub->StoppieDetectTrigger(props);
            break;
    }
}

void StuntDetector::CheckFlips(bool airborne, float dt) {
    // Runs on every frame with a wheel down, not only at touchdown, so spin on the ground never
    // builds up progress.
    if (!airborne) {
        Land(BackFlip, StuntEnum::BackFlip, BackFlipText);
        Land(FrontFlip, StuntEnum::FrontFlip, FrontFlipText);
        return;
    }
    physics::Rigidbody* body = carRigidbody_.Get();
    if (!body) return;
    const glm::vec3 omega = body->angularVelocity();
    const float rate = glm::length(omega);
    // A car that does not spin turns toward no flip.
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    // Dividing by the rate gives a unit axis, so its dot product with ±x in AddSpin is the cosine
    // of the angle between them.
    const glm::vec3 spinAxis = omega / rate;
    // Spin in this frame: 6 rad/s over 0.02 s is 0.12 rad, about 6.9 degrees.
    const float degrees = rate * dt * kRadiansToDegrees;
    // Nose up turns about −x: a back flip; nose down about +x: a front flip.
    AddSpin(BackFlip, FrontFlip, glm::vec3(-1.0f, 0.0f, 0.0f), spinAxis, degrees);
    AddSpin(FrontFlip, BackFlip, glm::vec3(1.0f, 0.0f, 0.0f), spinAxis, degrees);
    if (BackFlip.Progress >= BackFlip.AngleThreshold) CompleteTurn(BackFlip, BackFlipText);
    if (FrontFlip.Progress >= FrontFlip.AngleThreshold) CompleteTurn(FrontFlip, FrontFlipText);
}

// Credits the frame's whole turn to `grows` when the spin axis lies close enough to `axis`.
// Precision is the lowest cosine accepted: at 0.9 the axis may lean about 25 degrees. A spin that
// fails the test leaves both flips as they were, so a brief wobble does not lose the progress
// made. Only the opposite flip's Progress is cleared; its full turns stay in Count.
void StuntDetector::AddSpin(Flip& grows, Flip& clears, glm::vec3 axis, glm::vec3 spinAxis, float degrees) {
    if (glm::dot(spinAxis, axis) < grows.Precision) return;
    // Spinning the other way starts the other flip over.
    clears.Progress = 0.0f;
    grows.Progress += degrees;
}

void StuntDetector::CompleteTurn(Flip& flip, const localization::LocalizedString& text) {
    // Progress restarts at zero and the surplus is dropped: with a threshold of 350, a frame
    // reaching 354 loses 4 degrees. Count keeps growing, so one flight can hold several turns.
    flip.Progress = 0.0f;
    ++flip.Count;
    FlipDetectEvent.Invoke(flip, text);
}

// Settles one flip record with the car on the ground. A record that is not done only loses its
// partial turn; a done one is announced, saved, copied back to the editor's list on its kind's
// first landing, and then replaced.
void StuntDetector::Land(Flip& flip, StuntEnum kind, const localization::LocalizedString& text) {
    if (!flip.IsDone()) {
        flip.Progress = 0.0f;
        return;
    }
    FlipDoneEvent.Invoke(flip, text);
    if (RunGoing()) {
        if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->FlipDoneTrigger(flip);
    }
    // The copy must be taken before `flip` is replaced below, or the landed values would be lost.
    SavedFlips.push_back(flip);
    int& listIndex = kind == StuntEnum::BackFlip ? backFlipListIndex_ : frontFlipListIndex_;
    if (listIndex >= 0 && size_t(listIndex) < FlipList.size()) FlipList[size_t(listIndex)] = flip;
    // From here on, landings of this kind go to SavedFlips alone and leave the list entry as it
    // first landed.
    listIndex = -1;
    // Later flights count with fresh default records, whatever the editor's ones held.
    flip = Flip{kind};
}
