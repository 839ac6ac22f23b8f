#pragma once
// A pickup on the track and the spawn point it sits at.
//
// Spawn points (SetItemType) are fixed markers along the track that say what lies there and what
// it is worth; the visible pickups (ItemType) are a few pooled objects moved from point to point
// as the points come into view. When the car touches a pickup, the car's ItemsDetector credits
// it and the pickup itself flies to its heads-up display anchor, shrinking, then goes back to
// the pool. The Rotator spins and bobs a pickup in unscaled time, so it keeps turning through a
// pause or a time warp while its flight, in game time, waits.

#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "platform/engine/animation_curve.h"
#include "platform/engine/color.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "track/pickups/consumable_items.h"
#include "vehicle/pickup_point.h"

namespace physics {
class Collider;
}
namespace render {
class Camera;
class Mesh;
class MeshFilter;
class MeshRenderer;
}  // namespace render

class ItemType;

// A spawn point: its kind and state (`ItemTypeEnum`, `SpawnedObjDetails`) are the pickup point's.
class SetItemType : public PickupPoint {
public:
    const ScriptableObjects::ConsumableItemsContainerScriptableObj* ConsumableSOContainer = nullptr;
    bool DropItem = false;  // put the point on the ground before each placement
    engine::Color GizmoColor{255.0f / 255.0f, 180.0f / 255.0f, 20.0f / 255.0f, 10.0f / 255.0f};
    int Value = 0;
    bool Fixed = false;  // set by hand: never turned into a coin or the loot box

    // Track authoring: shows a copy of the kind's template under the marker (none for None).
    void SetType(const ScriptableObjects::ConsumableItemsContainerScriptableObj& items);
    void DeleteObj();
    // World z of the marker minus world z of the run's car spawner (0 without one).
    float GetCurrentItemDistance() const;
};

// Spin about the local axes and a vertical bob; moves the object's only child when it has
// exactly one, else the object itself.
class Rotator : public engine::Component {
public:
    glm::vec3 speed{0.0f, 90.0f, 0.0f};  // degrees per second about each local axis
    float treshhold = 0.0f;
    bool jump = false;
    float jumpAnimSpeed = 1.0f;  // bob cycles per second
    float jumpAnimProgress = 0.0f;
    bool AlwaysRotate = true;
    engine::AnimationCurve jumpAnimCurve;  // vertical speed over one cycle, from the style

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    bool posHasChanged() const;

private:
    engine::Ref<engine::Transform> transformCached_;
    glm::vec3 lastPos_{0.0f};
};

class ItemType : public engine::Component {
public:
    ConsumableItemsEnum ItemTypeEnum = ConsumableItemsEnum::None;
    engine::Ref<SetItemType> SetItemTypeLink;
    engine::Ref<render::MeshFilter> Mesh;
    engine::Ref<render::MeshRenderer> Renderer;  // its material goes with the mesh on a re-skin
    int Value = 10;
    engine::Ref<Rotator> rotator;
    engine::Ref<physics::Collider> collider;
    std::string pickupSoundEvent;  // the item's sound event path; a re-skinned item takes the template's

    void Start() override;
    void OnTriggerEnter(physics::Collider& other) override;

    // Starts the flight to the display anchor of this item's kind.
    void AnimatePickUp();
    // Shows the item at a spawn point: placed, linked, active, spinning and touchable again.
    void PlaceAt(SetItemType& point);
    // Credited by a detector already; a second touch in the same step finds this set.
    bool collected() const { return collected_; }
    void MarkCollected() { collected_ = true; }
    bool flying() const { return flying_; }

private:
    // Inactive: the pool may place it again.
    void ReturnToPool();
    engine::Routine Fly(engine::Ref<engine::Transform> anchor, float depth);

    engine::Ref<render::Camera> camera_;
    bool collected_ = false;
    bool flying_ = false;
};
