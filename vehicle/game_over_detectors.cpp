#include "vehicle/game_over_detectors.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "vehicle/game_manager.h"

using engine::Debug;

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

// Angle in degrees between two directions; 0 when either has no length.
float AngleBetween(glm::vec3 a, glm::vec3 b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (!(la > 0.0f) || !(lb > 0.0f)) return 0.0f;
    const float cosine = glm::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(cosine) * kRadiansToDegrees;
}

}  // namespace

// --- GameOverDetector ------------------------------------------------------------------------

void GameOverDetector::Start() {
    GameManager* manager = GameManager::Instance();
    if (!manager || !manager->CurrentVehicleProperties) {
        Debug::LogWarning("game over: no car spawned when the roof detector started; it stays idle");
        return;
    }
    controller_ = manager->CurrentVehicleProperties->ActiveVehicleController.Get();
    carRigidbody_ = controller_ ? controller_->vehicleRigidbody() : nullptr;
    StartCoroutine(ScanLoop());
}

engine::Routine GameOverDetector::ScanLoop() {
    while (true) {
        // Scaled time: a paused or slowed run checks less often. Every wait lasts at least a frame.
        co_await engine::WaitForSeconds{ScanFrequency};
        Check();
    }
}

void GameOverDetector::Check() {
    ++checkCount_;
    GameManager* manager = GameManager::Instance();
    const glm::vec3 f = transform().forward();
    // The car's roof direction: forward turned a quarter back about the track's cross axis.
    const glm::vec3 roof{f.x, f.z, -f.y};
    const bool hit = physics::Physics::Raycast(transform().position(), roof, DistToGround, ScanLayers,
                                               physics::QueryTriggerInteraction::Ignore);
    // In the air or after the game over the time on the roof is kept, neither grown nor reset.
    if (!hit || !manager || !manager->GameRunning) return;

    vehicle_pkg::VehicleController* controller = controller_.Get();
    physics::Rigidbody* body = carRigidbody_.Get();
    if (!controller || !body) return;
    const glm::vec3 gravity = physics::Physics::gravity();
    const glm::vec3 skyward = glm::length(gravity) > 0.0f ? -gravity : glm::vec3(0.0f, 1.0f, 0.0f);
    const float tilt = AngleBetween(controller->transform().up(), skyward);
    const float speed = glm::length(body->velocity());
    if (controller->engine.running() && tilt > allowedAngle && speed <= velocityThreshold) {
        gameOverTimer_ += ScanFrequency;
        if (WaitBeforeGameOver < gameOverTimer_ && manager->GameOver(GameOverCasesEnum::RolledOver)) {
            // A revived car needs its full time on the roof again.
            gameOverTimer_ = 0.0f;
        }
        return;
    }
    gameOverTimer_ = 0.0f;
}

// --- GameOverManTrigger ----------------------------------------------------------------------

void GameOverManTrigger::Start() {
    if (GameManager* manager = GameManager::Instance(); manager && manager->CurrentVehicleProperties) {
        controller_ = manager->CurrentVehicleProperties->ActiveVehicleController.Get();
    }
}

void GameOverManTrigger::OnContact(int otherLayer) {
    if (!enabled()) return;
    GameManager* manager = GameManager::Instance();
    if (rolledOver) {
        // The run was revived after this head raised its game over: count afresh.
        if (!manager || !manager->GameRunning) return;
        rolledOver = false;
        collisionFrameCounter = 0;
    }
    if (!ScanLayers.Contains(otherLayer)) return;
    if (collisionFrameCounter > 1) {
        rolledOver = true;
        if (manager) manager->GameOver(GameOverCasesEnum::DriverDown);
    }
    ++collisionFrameCounter;
}

void GameOverManTrigger::OnCollisionEnter(const physics::Collision& collision) {
    if (engine::GameObject* other = collision.gameObject()) OnContact(other->layer);
}

void GameOverManTrigger::OnCollisionStay(const physics::Collision& collision) {
    if (engine::GameObject* other = collision.gameObject()) OnContact(other->layer);
}

void GameOverManTrigger::OnCollisionExit(const physics::Collision&) { collisionFrameCounter = 0; }

void GameOverManTrigger::OnTriggerEnter(physics::Collider& other) { OnContact(other.gameObject().layer); }

void GameOverManTrigger::OnTriggerStay(physics::Collider& other) { OnContact(other.gameObject().layer); }

// --- GameOverOnTrigger -----------------------------------------------------------------------

void GameOverOnTrigger::OnTriggerEnter(physics::Collider& other) {
    if (!triggerMask.Contains(other.gameObject().layer)) return;
    if (GameManager* manager = GameManager::Instance()) manager->GameOver(GameOverCasesEnum::Trigerred);
}
