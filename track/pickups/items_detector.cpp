/*
 * Turns a car's contact with a pickup into credit. OnTriggerEnter filters by layer and hands the
 * item to Collect, which marks it, releases its spawn point through SetObjDetails, and credits it
 * according to kind. ItemDetectEvent then tells listeners about most kinds, and
 * ConsumableCollectedEffect on the same object answers with a coloured particle burst. The item's
 * flight to the display is started by the item itself, not here.
 */
#include "track/pickups/items_detector.h"

#include "core/events/event_trigger_creator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/render/particle_system.h"
#include "platform/vehicle/vehicle_controller.h"
#include "track/pickups/economy_link.h"
#include "track/pickups/item_type.h"
#include "vehicle/game_manager.h"

void ItemsDetector::Start() {
    // A controller assigned beforehand is kept; the lookup just fills an empty reference.
    if (!vc) vc = gameObject().GetComponent<vehicle_pkg::VehicleController>();
}

void ItemsDetector::OnTriggerEnter(physics::Collider& other) {
    const engine::GameObject& object = other.gameObject();
    if (!ScanLayer.Contains(object.layer)) return;
    if (ItemType* item = object.GetComponent<ItemType>()) Collect(*item);
}

bool ItemsDetector::Collect(ItemType& item) {
    // The body and the cabin of a car can both touch one pickup in the same step.
    if (item.collected()) return false;
    // Marked before any credit is given, so a listener that led back to Collect with this item
    // would get false. PlaceAt clears the mark for the next use.
    item.MarkCollected();
    const ConsumableItemsEnum kind = item.ItemTypeEnum;
    switch (kind) {
        case ConsumableItemsEnum::Jerrycan:
        case ConsumableItemsEnum::Battery: {
            vehicle_pkg::VehicleController* controller = vc.Get();
            if (controller && controller->fuel) {
                controller->fuel->Reset();
            } else {
                engine::Debug::LogWarning("items detector: the car has no tank to refill");
            }
            // The pickup is counted and its point released even when there was no tank to refill.
            ++credited_.fuel;
            SetObjDetails(&item);
            ItemDetectEvent.Invoke(kind);
            break;
        }
        case ConsumableItemsEnum::Nitro:
            ++credited_.nitro;
            SetObjDetails(&item);
            ItemDetectEvent.Invoke(kind);
            break;
        case ConsumableItemsEnum::Blueprint:
            ++credited_.blueprints;
            SetObjDetails(&item);
            // Blueprints report through this hub instead of ItemDetectEvent, so they set off no
            // collect burst; loot boxes do not raise that event either.
            if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->BlueprintPickedUpTrigger(1);
            break;
        case ConsumableItemsEnum::LootBox:
            SetObjDetails(&item);
            // One loot box counts per run. A further one is still taken off its point but leaves
            // the tally alone, as does any box when there is no GameManager.
            if (GameManager* run = GameManager::Instance(); run && !run->LootBoxCollected) {
                run->LootBoxCollected = true;
                ++credited_.lootBoxes;
            }
            break;
        case ConsumableItemsEnum::HardCurrency:
            SetObjDetails(&item);
            // The tally grows just when the economy accepted the credit, so credited_ matches what
            // was actually added.
            if (pickups_economy::AddHardCurrency(item.Value)) credited_.hardCurrency += item.Value;
            ItemDetectEvent.Invoke(kind);
            break;
        case ConsumableItemsEnum::None: break;
        default:  // the coin kinds
            SetObjDetails(&item);
            SetCoins(item.Value);
            ItemDetectEvent.Invoke(kind);
            break;
    }
    return true;
}

// IsPickedUp keeps CheckCameraView from filling the point again. Clearing IsSpawned and the link
// detaches the item, so TakeBackStrays drops the index without hiding an item that is still in
// flight.
void ItemsDetector::SetObjDetails(ItemType* item) {
    SetItemType* point = item ? item->SetItemTypeLink.Get() : nullptr;
    if (!point) return;
    point->SpawnedObjDetails.IsPickedUp = true;
    point->SpawnedObjDetails.IsSpawned = false;
    point->SpawnedObjDetails.SpawnedObjLink = {};
}

void ItemsDetector::SetCoins(int value) {
    if (pickups_economy::AddCoins(value)) credited_.coins += value;
    // Sent whether or not the balance was credited: 25 coins without an economy leave the tally
    // unchanged but still trigger with 25.
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->CoinPickedUpTrigger(value);
}

void ConsumableCollectedEffect::OnEnable() {
    itemsDetector_ = gameObject().GetComponent<ItemsDetector>();
    if (ItemsDetector* detector = itemsDetector_.Get()) {
        detector->ItemDetectEvent.Add(this, &ConsumableCollectedEffect::OnItemDetected);
    }
}

void ConsumableCollectedEffect::OnDisable() {
    // Uses the reference stored by OnEnable, so the handler is removed from the same detector it
    // was added to.
    if (ItemsDetector* detector = itemsDetector_.Get()) {
        detector->ItemDetectEvent.Remove(this, &ConsumableCollectedEffect::OnItemDetected);
    }
}

void ConsumableCollectedEffect::OnItemDetected(ConsumableItemsEnum kind) {
    render::ParticleSystem* particles = ps.Get();
    if (!particles || !consumableItemsSO) return;
    const ScriptableObjects::ConsumableItem* entry = consumableItemsSO->Find(kind);
    if (!entry) return;
    // The colour is set before Play so that the new burst starts with it.
    particles->startColor = entry->Color;
    particles->Play();
}
