#pragma once
// The driver: a jointed body of rigid bodies sitting in every drivable car, held in the seat by
// fixed and spring joints to the car body. It sways with the car, its head can end the run (the
// head carries a GameOverManTrigger), and at the game over it moves to the after-game-over physics
// layer and, when the head ended the run, lets go of the car and falls free. A revived run seats
// a fresh driver in place of one who fell out.
//
//   ManSpawner               on a child of the car body: makes the driver, seats and poses it;
//   ManNeck                  on the neck bone: keeps the bone from stretching away from the body;
//   ManStartPose             on an animated part: takes the first frame of its animation at start;
//   HumanJointsStabilization in the driver: calms the joints and restores the seated pose after a
//                            sudden loss of speed.

#include <map>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/events/gameplay_records.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/transform.h"

namespace physics {
class Joint;
class Rigidbody;
}  // namespace physics

class ManSpawner : public engine::Component {
public:
    static constexpr int kLayerAfterGameOver = 13;
    static constexpr float kCatapultImpulse = 800.0f;  // N·s along (0, 1, 0.5)
    static constexpr float kPoseBlend = 0.1f;

    std::string manPrefab;  // template path of the driver's body
    bool detachFromCarAfterGameOver = false;
    bool hideLegs = false;
    bool headGameOverCollider = false;
    int layerAfterGameOver = kLayerAfterGameOver;
    // The seated pose: local rotation of every object under the spawner, by object name.
    std::map<std::string, glm::quat> humanPose;

    engine::Transform* Man() const { return man_.Get(); }
    physics::Rigidbody* ManRigidbody() const { return manRigidbody_.Get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Puts every object under the spawner into its stored rotation; nothing without a pose.
    void LoadPose();
    // Stores the present rotation of every object under the spawner as the pose.
    void SavePose();
    // Moves every object a tenth of the way toward its stored rotation.
    void TargetToStartPose();
    // Throws the driver up and forward.
    void Catapulta();
    // Lets the driver go: it leaves the car's hierarchy and loses every seat joint.
    void DisconnectMan();

private:
    void CreateMan();
    void HideLegs();
    void SetDriverLayer(int layer);
    void OnGameOver(GameOverCasesEnum cause);
    // The run was revived: a driver who fell out is replaced by a fresh one in the seat.
    void OnRevive();
    // Every object under the spawner (the spawner's own object excluded), inactive ones too.
    void CollectBelow(engine::Transform& from, std::vector<engine::Transform*>& out) const;

    engine::Ref<engine::Transform> man_;
    engine::Ref<physics::Rigidbody> manRigidbody_;
    std::vector<engine::Ref<physics::Joint>> seatJoints_;
    bool subscribed_ = false;
};

class ManNeck : public engine::Component {
public:
    glm::vec3 pos{0.0f};  // the neck's local position at start

    void Start() override;
    void LateUpdate() override;
};

class ManStartPose : public engine::Component {
public:
    void Start() override;
};

class HumanJointsStabilization : public engine::Component {
public:
    static constexpr float kDepenetrationVelocity = 0.001f;  // m/s
    static constexpr float kCheckInterval = 0.33f;           // s of game time
    static constexpr float kSpeedDrop = 5.0f;                // m/s lost that restores the pose

    engine::Ref<physics::Rigidbody> rootBone;

    void Start() override;

private:
    engine::Routine WatchRootBone();

    engine::Ref<ManSpawner> spawner_;
};
