#pragma once
// The pickups of a track. The spawn points are the direct children of this object, in track
// order; a small pool of pickup objects, made once at start, is moved onto the points that come
// into the camera's view and taken back from those that leave it. Every tenth frame one pass
// looks at the points around the last one seen, so the cost per frame does not grow with the
// length of the track.
//
// The pool never grows. A pooled object shown at a point always takes that point's kind, value
// and look, whatever it showed before.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "track/pickups/consumable_items.h"

class ItemType;
class SetItemType;
namespace render {
class Camera;
class Material;
class Mesh;
}  // namespace render

class ConsumableItemsSystem : public engine::Component {
public:
    struct Pool {
        std::string ItemPrefab;  // template carrying an ItemType
        int size = 20;
    };

    std::vector<engine::Ref<engine::Transform>> children;
    std::vector<engine::Ref<SetItemType>> SetTypeList;
    int VisibilityCheckFrame = 10;
    int CheckRange = 10;
    int LootBoxesDropNum = 1;
    int lastActiveItemIndex = 0;
    std::vector<engine::Ref<ItemType>> PoolList;
    const ScriptableObjects::ConsumableItemsContainerScriptableObj* ItemsContainer = nullptr;
    Pool ItemsPool;
    engine::Ref<render::Camera> camera;

    void Awake() override;
    void Start() override;
    void Update() override;

    void MakeSpawnPointsList();
    void MakePool();
    // Index of the first point in view; -1 when none is.
    int GetFirstVisibleItemIndex() const;
    void CheckCameraView();
    // A pooled item shown at the point; null when every pooled item is in use.
    ItemType* SpawnFromPool(SetItemType& marker);
    bool IsVisibleFromCamera(glm::vec3 position) const;
    void DropToTheGround(SetItemType& marker);
    void ResetItemTransform(ItemType& item, SetItemType& marker);
    void ResetItem(ItemType& item, SetItemType& marker);

    // Points that show an item now (for tests and the benchmark).
    int ShownCount() const { return int(shown_.size()); }

private:
    struct Look {
        std::shared_ptr<render::Mesh> mesh;
        std::shared_ptr<render::Material> material;
        std::string sound;
    };

    void Hide(int index);
    void TakeBackStrays(int start, int end);
    const Look* LookOf(ConsumableItemsEnum kind);
    ConsumableItemsEnum KindForCar(ConsumableItemsEnum kind) const;

    engine::Ref<engine::GameObject> poolObject_;
    std::vector<std::pair<ConsumableItemsEnum, Look>> looks_;  // read from each kind's template once
    std::vector<int> shown_;  // indices of points showing an item; never longer than the pool
};
