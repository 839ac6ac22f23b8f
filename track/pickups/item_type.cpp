/*
 * Carries a pickup through its life: PlaceAt shows it at a spawn point, a trigger contact starts
 * AnimatePickUp, the Fly coroutine moves it to a display anchor, and ReturnToPool switches it off
 * for reuse. The flags collected_ and flying_ guard against repeated touches and are cleared by
 * PlaceAt. Rotator turns the object while it stands and is disabled for the flight, so the two do
 * not both move it. The SetItemType functions preview a kind under its marker and measure the
 * marker's distance from the car spawner.
 */
#include "track/pickups/item_type.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "core/style/style.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "track/track_links.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"
#include "vehicle/run_interface.h"

void SetItemType::SetType(const ScriptableObjects::ConsumableItemsContainerScriptableObj& items) {
    // Clearing first keeps repeated calls from stacking copies, and it means that None, an unknown
    // kind or a failed template leaves the marker empty. Every child goes, whoever put it there.
    DeleteObj();
    if (ItemTypeEnum == ConsumableItemsEnum::None) return;
    const ScriptableObjects::ConsumableItem* entry = items.Find(ItemTypeEnum);
    engine::Engine* e = engine::Engine::Current();
    if (!entry || !e) return;
    engine::GameObject* copy = e->templates().Instantiate(entry->Prefab, &transform());
    if (!copy) {
        engine::Debug::LogError("spawn point: no template " + entry->Prefab);
        return;
    }
    copy->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
}

void SetItemType::DeleteObj() {
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    // Copy first: destroying now edits the child list.
    const std::vector<engine::Transform*> children = transform().children();
    for (engine::Transform* child : children) e->DestroyImmediate(&child->gameObject());
}

float SetItemType::GetCurrentItemDistance() const {
    const LevelScene::TrackLinks* links = LevelScene::TrackLinks::Instance();
    const LevelScene::CarSpawner* spawner = links ? links->CarSpawner.Get() : nullptr;
    if (!spawner) return 0.0f;
    // Positive when the point lies further along z than the spawner: a point at z = 120 with the
    // spawner at 20 gives 100.
    return transform().position().z - spawner->transform().position().z;
}

void Rotator::Awake() {
    engine::Transform& self = transform();
    // The choice is made once, here; children added or removed later do not change what is turned.
    transformCached_ = self.childCount() == 1 ? self.GetChild(0) : &self;
}

void Rotator::Start() {
    // Without a style the curve already set on the component stays in use.
    if (const Style* style = Style::Instance()) jumpAnimCurve = style->collectableJumpAnimation;
    lastPos_ = transform().position();
}

void Rotator::LateUpdate() {
    engine::Transform* target = transformCached_.Get();
    if (!target) return;
    const float dt = engine::Time::unscaledDeltaTime();
    if (AlwaysRotate) target->Rotate(speed * dt);
    if (jump) {
        // The wrap is tested before the step is added, so progress can pass 1 for one frame: 0.99
        // plus 0.02 is evaluated at 1.01, and the next frame starts again from 0.
        if (jumpAnimProgress >= 1.0f) jumpAnimProgress = 0.0f;
        jumpAnimProgress += dt * jumpAnimSpeed;
        // The curve gives a speed, so the steps add up; rises and falls that do not cancel over a
        // cycle make the object drift. World space keeps the bob vertical however the object is
        // turned.
        target->Translate(glm::vec3(0.0f, 1.0f, 0.0f) * jumpAnimCurve.Evaluate(jumpAnimProgress) * dt,
                          engine::Space::World);
    }
}

bool Rotator::posHasChanged() const { return std::fabs(transform().position().x - lastPos_.x) > treshhold; }

void ItemType::Start() {
    const LevelScene::TrackLinks* links = LevelScene::TrackLinks::Instance();
    camera_ = links && links->Camera ? links->Camera.Get() : render::Camera::main();
}

// An item that went back to the pool at once has flying_ false, so the active test is what stops a
// second contact in that case.
void ItemType::OnTriggerEnter(physics::Collider&) {
    // Several colliders of one car may touch the item in one step; the first starts the flight.
    if (flying_ || !gameObject().activeInHierarchy()) return;
    AnimatePickUp();
}

void ItemType::PlaceAt(SetItemType& point) {
    const engine::Transform& at = point.transform();
    transform().SetPositionAndRotation(at.position(), at.rotation());
    SetItemTypeLink = &point;
    // Both flags are cleared before the collider is enabled, so the first touch at the new point
    // counts as a fresh one.
    collected_ = false;
    flying_ = false;
    gameObject().SetActive(true);
    if (Rotator* r = rotator.Get()) r->SetEnabled(true);
    if (physics::Collider* c = collider.Get()) c->SetEnabled(true);
}

void ItemType::AnimatePickUp() {
    if (Rotator* r = rotator.Get()) r->SetEnabled(false);
    if (physics::Collider* c = collider.Get()) c->SetEnabled(false);
    transform().SetEulerAngles({0.0f, 0.0f, 0.0f});

    // Without a display to fly to, the item leaves the track at once. Left standing it would
    // hold its pool slot for the rest of the run, and the pool would run dry after a few pickups.
    const GameManager* run = GameManager::Instance();
    const RunInterface* ui = run ? run->uiManager.Get() : nullptr;
    if (!ui) {
        ReturnToPool();
        return;
    }
    const CollectableAnchors& anchors = ui->collectableAnchors;
    engine::Ref<engine::Transform> anchor;
    // Scales the distance from the camera at which the flight ends. With the camera at x = 20,
    // most kinds end 25 units along the ray and the fuel group ends at 5.
    float k = 1.25f;
    switch (ItemTypeEnum) {
        case ConsumableItemsEnum::Jerrycan:
        case ConsumableItemsEnum::Battery:
        case ConsumableItemsEnum::Nitro:
            anchor = anchors.fuel;
            k = 0.25f;
            break;
        case ConsumableItemsEnum::Blueprint: anchor = anchors.blueprints; break;
        case ConsumableItemsEnum::LootBox: anchor = anchors.lootBox; break;
        case ConsumableItemsEnum::HardCurrency: anchor = anchors.hardCurrency; break;
        case ConsumableItemsEnum::None: ReturnToPool(); return;
        default: anchor = anchors.softCurrency; break;
    }
    render::Camera* camera = camera_.Get();
    if (!anchor || !camera) {
        ReturnToPool();
        return;
    }
    const float depth = camera->transform().position().x * k;
    // Set before the coroutine starts, because Fly clears the flag itself on landing; a flight
    // that finished during the start would otherwise be left marked as flying.
    flying_ = true;
    StartCoroutine(Fly(anchor, depth));
}

void ItemType::ReturnToPool() {
    if (physics::Collider* c = collider.Get()) c->SetEnabled(true);
    // The rotator stays disabled until PlaceAt turns it on again.
    gameObject().SetActive(false);
}

engine::Routine ItemType::Fly(engine::Ref<engine::Transform> anchor, float depth) {
    const Style* style = Style::Instance();
    const float duration = style ? style->collectablePickupDuration : 0.5f;
    const engine::AnimationCurve* curve = style ? &style->collectablePickupAnimation : nullptr;
    // Start position and scale are taken once, while the target is worked out anew each frame, so
    // the item follows the anchor as the camera moves.
    const glm::vec3 from = transform().position();
    const glm::vec3 scaleFrom = transform().localScale();
    const glm::vec3 scaleTo = scaleFrom / 4.0f;
    float p = 0.0f;
    // A flight of no length lands at once; its share of the way is 1.
    auto share = [&] { return duration > 0.0f ? p / duration : 1.0f; };
    while (share() < 1.0f) {
        p += engine::Time::deltaTime();  // game time: a paused game holds the flight
        render::Camera* camera = camera_.Get();
        engine::Transform* target = anchor.Get();
        // Losing the camera or the anchor ends the flight early but still runs the landing steps
        // below, so the pool slot is freed.
        if (!camera || !target) break;
        // The anchor's position is read as screen coordinates and turned into a world point on the
        // camera ray.
        const glm::vec3 screen = target->position();
        const glm::vec3 to = camera->ScreenPointToRay({screen.x, screen.y}).GetPoint(depth);
        // The clamp holds a curve that overshoots to the straight path. The scale ignores the
        // curve: at p = 0.1 of a 0.5 duration the share is 0.2, and the item is at 0.85 of its
        // size.
        const float eased = std::clamp(curve ? curve->Evaluate(share()) : share(), 0.0f, 1.0f);
        transform().SetPosition(glm::mix(from, to, eased));
        transform().SetLocalScale(glm::mix(scaleFrom, scaleTo, std::clamp(share(), 0.0f, 1.0f)));
        co_await engine::NextFrame{};
    }
    flying_ = false;
    // The object is reused, so its size must be restored; otherwise each flight would start from a
    // quarter of the one before.
    transform().SetLocalScale(scaleFrom);
    if (engine::Transform* target = anchor.Get()) target->gameObject().SetActive(true);
    ReturnToPool();
}
