/*
 * Makes the driver's body under the seat, poses it and ties its seat joints to the car body, then
 * reacts to the end and the revival of a run. CreateMan does the building, from Awake and again
 * from OnRevive when the old driver has left the seat. The hierarchy carries the state: a driver
 * whose parent is still the spawner is seated, and DisconnectMan ends that by taking him out. The
 * pose methods work by object name on whatever is below the spawner, so they no longer reach a
 * driver who has been let go. Small helper components on the body's parts adjust its bones,
 * animation and joints.
 */
#include "vehicle/driver_ragdoll.h"

#include <array>
#include <string_view>

#include <glm/geometric.hpp>

#include "platform/anim/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/templates.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/game_manager.h"
#include "vehicle/game_over_detectors.h"

using engine::Debug;

// --- ManSpawner ------------------------------------------------------------------------------

void ManSpawner::Awake() { CreateMan(); }

void ManSpawner::CreateMan() {
    // The search for the car body starts at the parent, so a rigid body on the spawner's own
    // object is not taken for the car.
    engine::Transform* parent = transform().parent();
    physics::Rigidbody* carBody = parent ? parent->gameObject().GetComponentInParent<physics::Rigidbody>() : nullptr;
    if (!carBody) Debug::LogWarning("driver: the seat has no car body above it; the driver sits unjointed");

    engine::Engine* e = engine::Engine::Current();
    engine::GameObject* man = e ? e->templates().Instantiate(manPrefab, &transform()) : nullptr;
    if (!man) {
        Debug::LogError("driver: no driver template \"" + manPrefab + "\"; the car drives without one");
        return;
    }
    // Clears any offset or turn stored in the template, so the spawner's own transform alone
    // decides where the driver sits. The quaternion takes w first, so this is the identity.
    man->transform().SetLocalPosition(glm::vec3(0.0f));
    man->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    man_ = &man->transform();

    // CreateMan can run again after a revive, and references to the former driver's joints must
    // not mix with the new ones.
    seatJoints_.clear();
    for (physics::Joint* joint : man->GetComponentsInChildren<physics::Joint>(true)) {
        // Fixed and spring joints are the ones that hold the driver to the car. Joints of other
        // kinds are left out, since connecting them to the car body would break the links between
        // his limbs.
        if (dynamic_cast<physics::FixedJoint*>(joint) || dynamic_cast<physics::SpringJoint*>(joint)) {
            seatJoints_.emplace_back(joint);
        }
    }
    manRigidbody_ = man->GetComponentInChildren<physics::Rigidbody>(true);
    if (GameManager* manager = GameManager::Instance(); manager && manRigidbody_) {
        // The game-over camera follows the driver.
        manager->ManTransform = &manRigidbody_->transform();
    }
    // The pose must come before the joints are anchored: the anchors are computed from where the
    // jointed parts are at that moment, and a later pose would move the parts away from them.
    LoadPose();
    for (const auto& joint : seatJoints_) {
        physics::Joint* j = joint.Get();
        if (!j) continue;
        j->SetConnectedBody(carBody);
        // Anchored where the driver sits in the car now. The car may just have been moved by hand
        // and the physics not have caught up; the seat must follow the car's object, not that pose.
        if (carBody) {
            // The anchor goes from the joint's space to the world and from there into the car's
            // space. With an unturned, unscaled car at (100, 2, 50) and a seat point at (100, 3,
            // 50.5), the connected anchor is (0, 1, 0.5).
            const glm::vec3 seatPoint = j->transform().TransformPoint(j->anchor());
            j->SetConnectedAnchor(carBody->transform().InverseTransformPoint(seatPoint));
        }
    }
    if (hideLegs) HideLegs();
    if (GameOverManTrigger* head = man->GetComponentInChildren<GameOverManTrigger>(true)) {
        head->SetEnabled(headGameOverCollider);
        // With the head trigger on, the whole driver is on this layer from the beginning of the
        // run. It needs man_, which was set above.
        if (headGameOverCollider) SetDriverLayer(layerAfterGameOver);
    }
}

// The match is case-sensitive and may fall anywhere in the name: "foot_L" is hidden, "LeftFoot" is
// not.
void ManSpawner::HideLegs() {
    static constexpr std::array<std::string_view, 4> kLegParts{"foot", "thigh", "shin", "down"};
    std::vector<engine::Transform*> below;
    CollectBelow(transform(), below);
    for (engine::Transform* t : below) {
        const std::string_view name = t->gameObject().Name();
        for (std::string_view part : kLegParts) {
            if (name.find(part) != std::string_view::npos) {
                t->gameObject().SetActive(false);
                break;
            }
        }
    }
}

void ManSpawner::SetDriverLayer(int layer) {
    engine::Transform* man = man_.Get();
    if (!man) return;
    // The driver's root is added by hand because CollectBelow leaves out the object it starts
    // from.
    std::vector<engine::Transform*> parts{man};
    CollectBelow(*man, parts);
    for (engine::Transform* t : parts) t->gameObject().layer = layer;
}

// Goes depth first, each parent before its children. The list holds plain pointers, so use it at
// once and do not keep it across frames.
void ManSpawner::CollectBelow(engine::Transform& from, std::vector<engine::Transform*>& out) const {
    for (engine::Transform* child : from.children()) {
        out.push_back(child);
        CollectBelow(*child, out);
    }
}

void ManSpawner::OnEnable() {
    // The flag prevents a second pair of handlers. Without a manager it stays false, so the next
    // enable tries again.
    if (subscribed_) return;
    if (GameManager* manager = GameManager::Instance()) {
        manager->GameOverEvent.Add(this, &ManSpawner::OnGameOver);
        manager->ReviveEvent.Add(this, &ManSpawner::OnRevive);
        subscribed_ = true;
    }
}

void ManSpawner::OnDisable() {
    if (!subscribed_) return;
    if (GameManager* manager = GameManager::Instance()) {
        manager->GameOverEvent.Remove(this, &ManSpawner::OnGameOver);
        manager->ReviveEvent.Remove(this, &ManSpawner::OnRevive);
    }
    subscribed_ = false;
}

void ManSpawner::OnRevive() {
    engine::Transform* man = man_.Get();
    if (man && man->parent() == &transform()) {
        // Still in the seat: back into the seated pose.
        LoadPose();
        return;
    }
    // The driver fell out at the game over. A fresh one takes the seat; the old body, lying on
    // the ground with its head down, would end the revived run at once.
    if (man) engine::Engine::Current()->DestroyImmediate(&man->gameObject());
    // Cleared before the rebuild because CreateMan returns early when the template is missing, and
    // the old driver's references must not outlive him.
    man_ = nullptr;
    manRigidbody_ = nullptr;
    CreateMan();
}

// The flag governs the whole reaction: when it is off, neither the layer nor the joints change.
void ManSpawner::OnGameOver(GameOverCasesEnum cause) {
    if (!detachFromCarAfterGameOver) return;
    SetDriverLayer(layerAfterGameOver);
    if (cause == GameOverCasesEnum::DriverDown) DisconnectMan();
}

// man_ is kept, because OnRevive needs it to find and destroy the fallen body. The joints between
// his limbs are not in seatJoints_, so he falls as one jointed body.
void ManSpawner::DisconnectMan() {
    engine::Transform* man = man_.Get();
    if (!man) return;
    man->SetParent(nullptr, true);
    engine::Engine* e = engine::Engine::Current();
    for (const auto& joint : seatJoints_) {
        // At once: the body is free from the next physics step on.
        if (physics::Joint* j = joint.Get(); j && e) e->DestroyImmediate(j);
    }
    seatJoints_.clear();
}

// Only rotations are restored, not positions. Objects that share a name get the same rotation, and
// those without an entry keep theirs.
void ManSpawner::LoadPose() {
    if (humanPose.empty()) return;
    std::vector<engine::Transform*> below;
    CollectBelow(transform(), below);
    for (engine::Transform* t : below) {
        const auto found = humanPose.find(std::string(t->gameObject().Name()));
        if (found != humanPose.end()) t->SetLocalRotation(found->second);
    }
}

// The new map replaces the old one completely, so names no longer present disappear. If two
// objects share a name, the one visited last is stored.
void ManSpawner::SavePose() {
    std::vector<engine::Transform*> below;
    CollectBelow(transform(), below);
    std::map<std::string, glm::quat> pose;
    for (engine::Transform* t : below) pose[std::string(t->gameObject().Name())] = t->localRotation();
    humanPose = std::move(pose);
}

// Meant to be called repeatedly: each call removes about a tenth of what is left, so after ten
// calls roughly 0.9^10, or 35 percent, of the turn remains.
void ManSpawner::TargetToStartPose() {
    std::vector<engine::Transform*> below;
    CollectBelow(transform(), below);
    for (engine::Transform* t : below) {
        const auto found = humanPose.find(std::string(t->gameObject().Name()));
        if (found == humanPose.end()) continue;
        glm::quat from = t->localRotation();
        // A quaternion and its negative are the same rotation, so flipping the sign changes only
        // the path of the blend, not its goal.
        glm::quat to = found->second;
        // Blend along the shorter way round.
        if (glm::dot(from, to) < 0.0f) to = -to;
        const glm::quat blended = from * (1.0f - kPoseBlend) + to * kPoseBlend;
        // A weighted sum of two unit quaternions is usually shorter than 1 and has to be scaled
        // back to be a rotation. The test below avoids a division by zero.
        const float length = glm::length(blended);
        if (length > 0.0f) t->SetLocalRotation(blended / length);
    }
}

// The impulse is (0, 800, 400) and is not turned with the car here. On a body of 80 kg alone it
// would add 10 m/s up and 5 m/s along z; the other limbs follow through their joints.
void ManSpawner::Catapulta() {
    if (physics::Rigidbody* body = manRigidbody_.Get()) {
        body->AddForce(glm::vec3(0.0f, 1.0f, 0.5f) * kCatapultImpulse, physics::ForceMode::Impulse);
    }
}

// --- ManNeck, ManStartPose -------------------------------------------------------------------

void ManNeck::Start() { pos = transform().localPosition(); }

// Only the position is written back each frame; the rotation stays free, so the neck can still
// bend.
void ManNeck::LateUpdate() { transform().SetLocalPosition(pos); }

void ManStartPose::Start() {
    anim::Animation* animation = gameObject().GetComponent<anim::Animation>();
    if (!animation) return;
    // Rewind has to come first, since Sample applies the pose of the animation's current time.
    animation->Rewind();
    animation->Sample();
}

// --- HumanJointsStabilization ----------------------------------------------------------------

void HumanJointsStabilization::Start() {
    // Inactive parts are included, so legs hidden by the spawner get the same settings. The tiny
    // limit lets overlapping limbs part slowly instead of being flung apart by the solver.
    for (physics::Rigidbody* body : gameObject().GetComponentsInChildren<physics::Rigidbody>(true)) {
        body->maxDepenetrationVelocity = kDepenetrationVelocity;
    }
    for (physics::CharacterJoint* joint : gameObject().GetComponentsInChildren<physics::CharacterJoint>(true)) {
        joint->enableProjection = false;
        joint->Invalidate();
    }
    // Looked up once while the driver is still under the seat; after he is let go, a search upward
    // would no longer find the spawner.
    spawner_ = gameObject().GetComponentInParent<ManSpawner>();
    if (rootBone) StartCoroutine(WatchRootBone());
}

engine::Routine HumanJointsStabilization::WatchRootBone() {
    physics::Rigidbody* bone = rootBone.Get();
    if (!bone) co_return;
    // The driver is at rest when the car is made, so this is the speed of a seated driver.
    const float reference = glm::length(bone->velocity());
    while (true) {
        co_await engine::WaitForSeconds{kCheckInterval};  // scaled: a paused run checks nothing
        // The body may have been destroyed during the wait, for example by a revive, so the
        // pointer is fetched again each time and the routine ends when it is gone.
        bone = rootBone.Get();
        if (!bone) co_return;
        if (reference - glm::length(bone->velocity()) > kSpeedDrop) {
            if (ManSpawner* spawner = spawner_.Get()) spawner->LoadPose();
        }
    }
}
