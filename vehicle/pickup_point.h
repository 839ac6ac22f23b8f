#pragma once
// The track's pickups as the car's own parts see them: a spawn point with what it holds and
// whether an item stands there, and the car's sensor that reports what it picked up. The track's
// pickup code fills both in; the car's equipment (the magnets, the nitro, the jerrycan booster)
// only reads and listens.

#include "core/data/consumable_items_enum.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"

// The state of one spawn point during a run.
struct SpawnedItemDetails {
    bool IsSpawned = false;                          // a pooled item is shown here
    bool IsPickedUp = false;                         // collected, or withheld for the run; never cleared in a run
    engine::Ref<engine::GameObject> SpawnedObjLink;  // the pooled item shown here
};

// Base of a spawn point: the kind it holds and its state.
class PickupPoint : public engine::Component {
public:
    ConsumableItemsEnum ItemTypeEnum = ConsumableItemsEnum::None;
    SpawnedItemDetails SpawnedObjDetails;

    // The item shown here now; null when none is (collected, or not placed).
    engine::GameObject* ShownItem() const {
        return SpawnedObjDetails.IsSpawned && !SpawnedObjDetails.IsPickedUp ? SpawnedObjDetails.SpawnedObjLink.Get()
                                                                            : nullptr;
    }
};

// Base of the car's pickup detector.
class PickupSensor : public engine::Component {
public:
    // After fuel, nitro, coin and hard-currency pickups; not after blueprints or loot boxes.
    engine::Event<ConsumableItemsEnum> ItemDetectEvent;
};
