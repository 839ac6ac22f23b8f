/*
 * Keeps a wheel's friction preset matched to the ground it touches. In each physics step
 * FixedUpdate takes the collider under a grounded wheel, MarkingOf supplies that collider's
 * marking, and the wheel is switched only when the preset names differ.
 */
#include "vehicle/ground_type.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/wheel_controller.h"

void GroundTypeDetector::Start() {
    if (!wheelController) wheelController = gameObject().GetComponent<vehicle_pkg::WheelController>();
}

void GroundTypeDetector::FixedUpdate() {
    vehicle_pkg::WheelController* wheel = wheelController.Get();
    if (!wheel || !wheel->isGrounded()) return;
    physics::Collider* collider = wheel->hitCollider();
    if (!collider) return;
    const GroundType* ground = MarkingOf(*collider);
    if (!ground) return;
    if (wheel->activeFrictionPreset().name != ground->groundType) wheel->SetActiveFrictionPreset(ground->groundType);
}

const GroundType* GroundTypeDetector::MarkingOf(physics::Collider& collider) {
    const engine::Engine* engine = engine::Engine::Current();
    const uint64_t version = engine ? engine->hierarchyVersion() : 0;
    GroundType* kept = lastMarking_.Get();
    // A marking that was there and is gone (destroyed) sends the detector looking again.
    if (lastCollider_.Get() != &collider || version != lastVersion_ || (hadMarking_ && !kept)) {
        kept = collider.gameObject().GetComponent<GroundType>();
        lastCollider_ = &collider;
        lastMarking_ = kept;
        // Remembering that nothing was found keeps an unmarked collider from being searched every
        // step: a null marking then counts as an answer, not as a destroyed marking.
        hadMarking_ = kept != nullptr;
        lastVersion_ = version;
    }
    return kept;
}
