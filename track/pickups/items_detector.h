#pragma once
// The car's side of the pickups. ItemsDetector sits on the car's root, so it hears every collider
// of the car that touches a pickup; it credits each pickup once (coins and hard currency to the
// economy, a refill of the tank, nitro, blueprints, the run's loot box) and marks its spawn point
// collected for the rest of the run. ConsumableCollectedEffect, beside it, plays a burst in the
// colour of the kind collected.

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/physics/physics.h"
#include "track/pickups/consumable_items.h"
#include "vehicle/pickup_point.h"

class ItemType;
namespace render {
class ParticleSystem;
}
namespace vehicle_pkg {
class VehicleController;
}

// Raises the sensor's `ItemDetectEvent`.
class ItemsDetector : public PickupSensor {
public:
    // What this detector has credited since the car was made (the run's pickups).
    struct CreditedTotals {
        int coins = 0;
        int hardCurrency = 0;
        int lootBoxes = 0;
        int fuel = 0;
        int nitro = 0;
        int blueprints = 0;
    };

    engine::Ref<vehicle_pkg::VehicleController> vc;
    physics::LayerMask ScanLayer;

    void Start() override;
    void OnTriggerEnter(physics::Collider& other) override;

    // Credits one item; false, doing nothing, for an item credited already.
    bool Collect(ItemType& item);
    // Marks the item's spawn point collected and empty.
    static void SetObjDetails(ItemType* item);
    // Adds coins to the balance (when there is an economy) and tells the event hub.
    void SetCoins(int value);

    const CreditedTotals& credited() const { return credited_; }

private:
    CreditedTotals credited_;
};

class ConsumableCollectedEffect : public engine::Component {
public:
    const ScriptableObjects::ConsumableItemsContainerScriptableObj* consumableItemsSO = nullptr;
    engine::Ref<render::ParticleSystem> ps;

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnItemDetected(ConsumableItemsEnum kind);

    engine::Ref<ItemsDetector> itemsDetector_;
};
