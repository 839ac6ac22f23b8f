#pragma once
// The three ways the track and the car end a run on their own (the fourth, an empty tank, is the
// tank's business):
//   GameOverDetector   on the car: the car lies on its roof, still, engine running, for 2 s;
//   GameOverManTrigger on the driver's head: the head rests on the ground;
//   GameOverOnTrigger  on a trap volume: something on the trap layers enters it.
// Each asks the run manager to end the run with its cause; the manager ignores all but the first.
// After a revive (the run manager's GameRunning set again) every detector counts afresh, so the
// run can end a second time.

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/physics/physics.h"

namespace physics {
class Rigidbody;
}
namespace vehicle_pkg {
class VehicleController;
}

class GameOverDetector : public engine::Component {
public:
    float DistToGround = 0.3f;                                       // length of the roof ray
    physics::LayerMask ScanLayers = physics::kDefaultRaycastLayers;  // what the roof ray can hit
    float ScanFrequency = 0.1f;                                      // s of game time between checks
    float WaitBeforeGameOver = 2.0f;                                 // s on the roof before the run ends
    float allowedAngle = 70.0f;                                      // degrees of tilt that count as rolled over
    float velocityThreshold = 0.25f;                                 // m/s at or below which the car is still

    // Time accumulated on the roof so far (s); a single-precision sum of ScanFrequency steps.
    float gameOverTimer() const { return gameOverTimer_; }
    // Checks made since the start; tests and the debug overlay read it.
    int checkCount() const { return checkCount_; }

    void Start() override;
    // One roof check; the routine calls it every ScanFrequency seconds.
    void Check();

private:
    engine::Routine ScanLoop();

    engine::Ref<vehicle_pkg::VehicleController> controller_;
    engine::Ref<physics::Rigidbody> carRigidbody_;
    float gameOverTimer_ = 0.0f;
    int checkCount_ = 0;
};

class GameOverManTrigger : public engine::Component {
public:
    physics::LayerMask ScanLayers = 1u;  // the ground
    bool rolledOver = false;             // this head has raised its game over
    int collisionFrameCounter = 0;       // qualifying contact callbacks in a row

    void Start() override;
    void OnCollisionEnter(const physics::Collision& collision) override;
    void OnCollisionStay(const physics::Collision& collision) override;
    void OnCollisionExit(const physics::Collision& collision) override;
    void OnTriggerEnter(physics::Collider& other) override;
    void OnTriggerStay(physics::Collider& other) override;

private:
    void OnContact(int otherLayer);

    engine::Ref<vehicle_pkg::VehicleController> controller_;
};

class GameOverOnTrigger : public engine::Component {
public:
    physics::LayerMask triggerMask = physics::kAllLayers;

    void OnTriggerEnter(physics::Collider& other) override;
};
