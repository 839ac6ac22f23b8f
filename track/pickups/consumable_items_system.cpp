/*
 * Keeps a fixed set of reusable pickup objects standing at the spawn points the camera can see.
 * Awake lists the points, Start builds the pool and records each kind's look, and Update then runs
 * CheckCameraView at intervals to fill points that came into view and empty those that left it.
 * Three things have to agree: a point's SpawnedObjDetails, its index in shown_, and the item's
 * active flag, which doubles as the pool's "in use" mark. ItemsContainer must be set before Awake,
 * because the markers receive the pointer there.
 */
#include "track/pickups/consumable_items_system.h"

#include <algorithm>

#include "core/data/car_properties.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "track/pickups/item_type.h"
#include "track/track_links.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"

void ConsumableItemsSystem::Awake() { MakeSpawnPointsList(); }

void ConsumableItemsSystem::Start() {
    const LevelScene::TrackLinks* links = LevelScene::TrackLinks::Instance();
    camera = links && links->Camera ? links->Camera.Get() : render::Camera::main();
    MakePool();
    // With no point in view the search gives -1; the window then starts at point 0, since
    // CheckCameraView needs a starting index that is not negative.
    lastActiveItemIndex = std::max(GetFirstVisibleItemIndex(), 0);
}

void ConsumableItemsSystem::Update() {
    // A setting of 0 or less becomes 1, a check on every frame, which also keeps the modulo from
    // dividing by zero.
    const uint64_t every = uint64_t(std::max(VisibilityCheckFrame, 1));
    if (engine::Time::frameCount() % every == 0) CheckCameraView();
}

// Children without a SetItemType are left out of both lists, so children[i] and SetTypeList[i] are
// the same point. GetFirstVisibleItemIndex searches the first list and CheckCameraView indexes the
// second with its result, so the two must be filled together.
void ConsumableItemsSystem::MakeSpawnPointsList() {
    children.clear();
    SetTypeList.clear();
    for (engine::Transform* child : transform().children()) {
        SetItemType* marker = child->gameObject().GetComponent<SetItemType>();
        if (!marker) continue;  // not a spawn point
        marker->ConsumableSOContainer = ItemsContainer;
        children.emplace_back(child);
        SetTypeList.emplace_back(marker);
    }
}

void ConsumableItemsSystem::MakePool() {
    engine::Engine* e = engine::Engine::Current();
    // A pool that already holds items is kept, so a repeated call adds neither items nor looks.
    if (!e || PoolList.size() > 0) return;
    // In the system's own scene: a pool left in whichever scene is active (the game's first
    // scene, which outlives the runs) would keep its shown items standing on the next run's
    // road, where the next car would collect them again.
    engine::GameObject& pool = gameObject().scene().Create("Pool");
    poolObject_ = &pool;
    const int size = std::max(ItemsPool.size, 0);
    PoolList.reserve(size_t(size));
    shown_.reserve(size_t(size));
    for (int i = 0; i < size; ++i) {
        engine::GameObject* copy = e->templates().Instantiate(ItemsPool.ItemPrefab, &pool.transform());
        ItemType* item = copy ? copy->GetComponent<ItemType>() : nullptr;
        if (!item) {
            engine::Debug::LogError("pickups: the pool template " + ItemsPool.ItemPrefab + " makes no pickup");
            if (copy) e->DestroyImmediate(copy);
            // Each copy comes from the same template, so one failure ends the loop instead of
            // logging the same error for every remaining slot.
            break;
        }
        copy->transform().SetPositionAndRotation({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
        // Inactive is what SpawnFromPool takes for free, so a new copy has to be switched off
        // before it counts as available.
        copy->SetActive(false);
        PoolList.emplace_back(item);
    }
    // Each kind's look, read once from its own template, so placing an item never builds one.
    if (!ItemsContainer) return;
    for (const auto& [kind, entry] : ItemsContainer->ConsumableItems) {
        engine::GameObject* copy = e->templates().Instantiate(entry.Prefab, &pool.transform());
        const ItemType* sample = copy ? copy->GetComponent<ItemType>() : nullptr;
        if (!sample) {
            engine::Debug::LogError("pickups: no pickup template " + entry.Prefab + " for " +
                                    std::string(ToString(kind)));
        } else {
            // The look holds shared pointers to the mesh and material, so both outlive the sample
            // copy destroyed at the end of this pass.
            Look look;
            if (const render::MeshFilter* filter = sample->Mesh.Get()) look.mesh = filter->sharedMesh();
            if (const render::MeshRenderer* renderer = sample->Renderer.Get())
                look.material = renderer->sharedMaterial();
            look.sound = sample->pickupSoundEvent;
            looks_.emplace_back(kind, std::move(look));
        }
        if (copy) e->DestroyImmediate(copy);
    }
}

int ConsumableItemsSystem::GetFirstVisibleItemIndex() const {
    for (size_t i = 0; i < children.size(); ++i) {
        if (const engine::Transform* point = children[i].Get(); point && IsVisibleFromCamera(point->position())) {
            return int(i);
        }
    }
    return -1;
}

bool ConsumableItemsSystem::IsVisibleFromCamera(glm::vec3 position) const {
    const render::Camera* view = camera.Get();
    if (!view) return false;
    const glm::vec3 p = view->WorldToViewportPoint(position);
    return p.x >= -0.1f && p.x <= 1.1f && p.y >= -0.1f && p.y <= 1.1f && p.z >= -0.1f;
}

void ConsumableItemsSystem::CheckCameraView() {
    GameManager* run = GameManager::Instance();
    const int count = int(SetTypeList.size());
    const int last = lastActiveItemIndex;
    // The window is half open and cut to the list. With last = 25, CheckRange = 10 and 100 points
    // it covers 15 to 34; with 28 points it covers 15 to 27. The clamp needs last <= count, which
    // holds because the index is either 0 or that of a listed point.
    const int end = std::clamp(last + CheckRange, last, count);
    const int start = std::clamp(last - CheckRange, 0, last);
    for (int i = start; i < end; ++i) {
        SetItemType* marker = SetTypeList[size_t(i)].Get();
        if (!marker) continue;
        SpawnedItemDetails& details = marker->SpawnedObjDetails;
        if (IsVisibleFromCamera(marker->transform().position())) {
            // The loop runs upwards, so the highest visible index in the window becomes the centre
            // of the next pass. This comes before the picked-up test so that collected points
            // still move the window along. The bounds of the current pass are already fixed and do
            // not shift.
            lastActiveItemIndex = i;
            if (details.IsPickedUp) continue;
            if (!details.IsSpawned) {
                ItemType* item = SpawnFromPool(*marker);
                // An empty pool leaves IsSpawned false, so the point is tried again on the next
                // pass.
                if (!item) continue;
                details.SpawnedObjLink = &item->gameObject();
                details.IsSpawned = true;
                shown_.push_back(i);
            }
            // Raised on every pass while the point is in view with its item uncollected, not just
            // when the item first appears, so listeners must cope with repeats for one marker.
            if (run) run->ItemVisibleByCameraEvent.Invoke(*marker);
        } else if (!details.IsPickedUp && details.IsSpawned) {
            Hide(i);
        }
    }
    TakeBackStrays(start, end);
}

// Undoes a placement on all three sides: the point's details, the item's active flag and the entry
// in shown_. Switching the item off is what hands it back to the pool.
void ConsumableItemsSystem::Hide(int index) {
    SetItemType* marker = SetTypeList[size_t(index)].Get();
    if (marker) {
        SpawnedItemDetails& details = marker->SpawnedObjDetails;
        details.IsSpawned = false;
        if (engine::GameObject* shown = details.SpawnedObjLink.Get()) shown->SetActive(false);
        details.SpawnedObjLink = {};
    }
    std::erase(shown_, index);
}

// Points the window has left behind keep their items unless someone takes them back: a car that
// outruns the window (a long jump, a time warp, a revive) would otherwise leave items standing
// far behind it, and the pool would run dry.
void ConsumableItemsSystem::TakeBackStrays(int start, int end) {
    // Walks backwards because both branches can erase the entry at k, which moves just the entries
    // already visited. With shown_ = {12, 13, 40} and a window of 30 to 49, 40 is skipped, 13 is
    // hidden and 12 is still the next one examined.
    for (size_t k = shown_.size(); k-- > 0;) {
        const int index = shown_[k];
        SetItemType* marker = SetTypeList[size_t(index)].Get();
        if (!marker || !marker->SpawnedObjDetails.IsSpawned) {
            shown_.erase(shown_.begin() + std::ptrdiff_t(k));  // collected: its item flies home by itself
            continue;
        }
        // Points inside the window were settled by the loop in CheckCameraView; a point outside it
        // keeps its item for as long as it stays in view.
        if (index >= start && index < end) continue;
        if (!IsVisibleFromCamera(marker->transform().position())) Hide(index);
    }
}

ItemType* ConsumableItemsSystem::SpawnFromPool(SetItemType& marker) {
    if (marker.DropItem) DropToTheGround(marker);
    // The kind is written back to the marker, so the point itself changes from, say, Jerrycan to
    // Battery, and ResetItem copies the changed kind to the item.
    marker.ItemTypeEnum = KindForCar(marker.ItemTypeEnum);
    ItemType* sameKind = nullptr;
    ItemType* anyFree = nullptr;
    for (const engine::Ref<ItemType>& ref : PoolList) {
        ItemType* item = ref.Get();
        // A collected item stays active during its flight to the display, so it is not handed out
        // again until it has landed.
        if (!item || item->gameObject().activeInHierarchy()) continue;
        if (!anyFree) anyFree = item;
        if (item->ItemTypeEnum == marker.ItemTypeEnum) {
            sameKind = item;
            break;
        }
    }
    // A free item that last showed the same kind is preferred; otherwise the first free one is
    // changed over by ResetItem.
    ItemType* item = sameKind ? sameKind : anyFree;
    if (!item) return nullptr;
    ResetItem(*item, marker);
    return item;
}

void ConsumableItemsSystem::DropToTheGround(SetItemType& marker) {
    physics::RaycastHit hit;
    engine::Transform& point = marker.transform();
    if (physics::Physics::Raycast(point.position(), {0.0f, -1.0f, 0.0f}, hit, 1000.0f, physics::kDefaultRaycastLayers,
                                  physics::QueryTriggerInteraction::Ignore)) {
        // Moves the spawn point itself to one unit above the ground; with no hit it stays where it
        // was. Doing this again is harmless: a point at y = 20 over ground at y = 3 goes to 4, and
        // the next ray from 4 hits 3 and gives 4 again.
        point.SetPosition(hit.point + glm::vec3(0.0f, 1.0f, 0.0f));
    }
}

void ConsumableItemsSystem::ResetItemTransform(ItemType& item, SetItemType& marker) { item.PlaceAt(marker); }

// Every placement takes the point's kind, value and look: a pooled item last shown as a bronze
// coin must not turn up as a gold coin still worth bronze, nor as a battery that looks like one.
void ConsumableItemsSystem::ResetItem(ItemType& item, SetItemType& marker) {
    item.ItemTypeEnum = marker.ItemTypeEnum;
    item.Value = marker.Value;
    if (const Look* look = LookOf(marker.ItemTypeEnum)) {
        if (render::MeshFilter* filter = item.Mesh.Get()) filter->SetSharedMesh(look->mesh);
        if (render::MeshRenderer* renderer = item.Renderer.Get(); renderer && look->material) {
            renderer->SetSharedMaterial(look->material);
        }
        item.pickupSoundEvent = look->sound;
    }
    // Placement comes last because PlaceAt activates the item, which should already have its kind,
    // value and look when it appears.
    ResetItemTransform(item, marker);
}

const ConsumableItemsSystem::Look* ConsumableItemsSystem::LookOf(ConsumableItemsEnum kind) {
    for (const auto& [k, look] : looks_) {
        // The pointer leads into looks_, so it stays valid just as long as that vector is not
        // changed; MakePool is where it is filled.
        if (k == kind) return &look;
    }
    return nullptr;
}

// Fuel pickups follow the car: batteries for an electric car, jerrycans for the others.
ConsumableItemsEnum ConsumableItemsSystem::KindForCar(ConsumableItemsEnum kind) const {
    if (!IsFuel(kind)) return kind;
    const LevelScene::TrackLinks* links = LevelScene::TrackLinks::Instance();
    const LevelScene::CarSpawner* spawner = links ? links->CarSpawner.Get() : nullptr;
    const CarProperties* car = spawner ? spawner->GetVehicleProps() : nullptr;
    // Without a spawner or car properties the authored fuel kind stands.
    if (!car) return kind;
    return car->powerType == PowerType::Electric ? ConsumableItemsEnum::Battery : ConsumableItemsEnum::Jerrycan;
}
