/*
 * Settles the kind and value of each spawn point when the scene starts, then keeps watch over the
 * loot box. The markers come from the items system on the same object, and a marker's index in
 * that list is its place on the coin and loot-box curves. The loot box point is chosen first, then
 * one pass over the list handles every point by kind. Afterwards a coroutine compares the car's
 * position with the box and may move it once. A missing marker, table or curve value leaves a
 * point as it was.
 */
#include "track/pickups/coin_dispenser.h"

#include <algorithm>
#include <cmath>

#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "vehicle/equipment/equipment_records.h"
#include "track/pickups/consumable_items_system.h"
#include "track/pickups/economy_link.h"
#include "track/pickups/item_type.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"

void CoinDispenser::Awake() { itemsSystem = gameObject().GetComponent<ConsumableItemsSystem>(); }

void CoinDispenser::Start() {
    if (!SceneController::Instance()) return;
    Dispense();
}

// The order matters: the nitro decision reads the equipment, and the loot box search and the pass
// over the points read the marker list.
void CoinDispenser::Dispense() {
    SetActiveEquipment();
    SetTypeList = itemsSystem ? itemsSystem->SetTypeList : std::vector<engine::Ref<SetItemType>>{};
    SetCoinDenominationsV2();
}

void CoinDispenser::SetActiveEquipment() {
    // What the car wears, as its equipment reads it: a kind the car cannot carry brings no nitro.
    ActiveEquipment.clear();
    for (const FittedEquipment& item : ActiveCarEquipment()) ActiveEquipment.push_back(item.kind);
}

void CoinDispenser::SetCoinDenominationsV2() {
    lootBoxIndex_ = DetermineIndexForLootBox();
    for (int i = 0; i < int(SetTypeList.size()); ++i) {
        SetItemType* marker = Marker(i);
        if (!marker) continue;
        // Tested first, so the box wins over a coin or a nitro point that was not placed by hand.
        if (i == lootBoxIndex_) {
            SetLootBox(i);
        } else if (IsFuel(marker->ItemTypeEnum)) {
            // Kept as made; the pool turns it into the car's kind of fuel when it shows it.
        } else if (marker->ItemTypeEnum == ConsumableItemsEnum::Nitro) {
            // Comes before the Fixed test, so a hand-placed nitro is also emptied for a car
            // without nitro, and its value is not read from the table.
            SetNitro(i);
        } else if (marker->Fixed) {
            SetTypeValue(i);
        } else {
            DetermineAndSetCoinNominal(i);
        }
    }
    if (lootBoxIndex_ >= 0) StartCoroutine(LootBoxWatcher(lootBoxIndex_));
}

int CoinDispenser::DetermineIndexForLootBox() const {
    DataController* data = DataController::Instance();
    // Without save data the run counts as one with no boxes found.
    const int found = data ? data->LootBoxesPickedUpCount().GetValue() : 0;
    const std::optional<float> at = pickups_economy::LootBoxIndexAt(found);
    if (!at) return -1;
    // Rounds up to a whole point: 12.3 on the curve starts the search at point 13.
    return ShiftLootBoxIndex(int(std::ceil(*at)));
}

int CoinDispenser::ShiftLootBoxIndex(int index) const {
    // A negative start is raised to 0. If point 40 is fixed and 41 is fuel, a search from 40
    // returns 42.
    for (int i = std::max(index, 0); i < int(SetTypeList.size()); ++i) {
        const SetItemType* marker = Marker(i);
        if (marker && !marker->Fixed && !IsFuel(marker->ItemTypeEnum)) return i;
    }
    engine::Debug::LogWarning("coin dispenser: no point from " + std::to_string(index) + " on can take the loot box");
    return -1;
}

void CoinDispenser::SetLootBox(int index) {
    SetItemType* marker = Marker(index);
    if (!marker) return;
    marker->ItemTypeEnum = ConsumableItemsEnum::LootBox;
    marker->Value = 1;
    // Counts placements, so a box that is moved once counts as two.
    ++LootBoxesDropped;
}

void CoinDispenser::SetNitro(int index) {
    SetItemType* marker = Marker(index);
    if (!marker) return;
    if (std::find(ActiveEquipment.begin(), ActiveEquipment.end(), EquipmentEnum::Nitro) != ActiveEquipment.end())
        return;
    // No nitro to fill: the point stays empty for the whole run.
    marker->SpawnedObjDetails.IsPickedUp = true;
    // Marked as picked up, not spawned and with no linked object, so the marker's state reads as
    // already used.
    marker->SpawnedObjDetails.IsSpawned = false;
    marker->SpawnedObjDetails.SpawnedObjLink = {};
}

void CoinDispenser::SetTypeValue(int index) {
    SetItemType* marker = Marker(index);
    const auto* items = Items();
    if (!marker || !items) return;
    if (const ScriptableObjects::ConsumableItem* entry = items->Find(marker->ItemTypeEnum))
        marker->Value = entry->Value;
}

void CoinDispenser::DetermineAndSetCoinNominal(int index) {
    SetItemType* marker = Marker(index);
    const auto* items = Items();
    if (!marker || !items) return;
    // The curve value is rounded down to find the coin kind, so 7.8 looks up nominal 7. The marker
    // is written only after every lookup has succeeded, so kind and value change together.
    const std::optional<float> nominal = pickups_economy::CoinNominalAt(index);
    if (!nominal) return;
    const std::optional<ConsumableItemsEnum> kind = items->NominalKind(int(std::floor(*nominal)));
    if (!kind) return;
    const ScriptableObjects::ConsumableItem* entry = items->Find(*kind);
    if (!entry) return;
    marker->ItemTypeEnum = *kind;
    marker->Value = entry->Value;
}

engine::Routine CoinDispenser::LootBoxWatcher(int lootboxIndex) {
    const SetItemType* marker = Marker(lootboxIndex);
    if (!marker) co_return;
    // Read once, since the watched point stays the same for the whole life of this coroutine.
    const float boxZ = marker->transform().position().z;
    while (true) {
        const GameManager* run = GameManager::Instance();
        if (!run || run->LootBoxCollected) co_return;
        const LevelScene::CarSpawner* spawner = run->Spawner.Get();
        const engine::GameObject* car = spawner ? spawner->currentCar.Get() : nullptr;
        // The gap is box z minus car z: with the box at 500 and the car at 476 it is 24, and the
        // box moves. A car already past gives a negative gap, which also counts, so the one-second
        // wait cannot miss it. With no car yet the watch simply goes on.
        if (car && boxZ - car->transform().position().z < kLootBoxPassDistance) {
            RespawnLootBox(lootboxIndex);
            co_return;  // moved once; a box missed twice is gone for the run
        }
        co_await engine::WaitForSeconds{1.0f};  // game time: a paused run holds the watch
    }
}

void CoinDispenser::RespawnLootBox(int oldLootboxIndex) {
    // The old point becomes a coin before the new one is sought 25 points on, so a box from point
    // 40 goes to 65 or the next point that may take it.
    DetermineAndSetCoinNominal(oldLootboxIndex);
    const int next = ShiftLootBoxIndex(oldLootboxIndex + kLootBoxShift);
    if (next >= 0) SetLootBox(next);
}

std::vector<float> CoinDispenser::CalcualteRewards(float reward, int parts, float MaxDistance, float prevMaxDistance,
                                                   float delta) {
    CoinValueList.clear();
    const float total = MaxDistance + prevMaxDistance;
    // No parts, no step or no span: nothing to share out (and nothing to divide by).
    if (parts <= 0 || delta <= 0.0f || total == 0.0f) return CoinValueList;
    // Walks down from the new distance and stops before the old one. With reward 100, 2 parts,
    // distances 30 and 10 and a step of 10, m takes 30 and 20 and the shares are 75 and 50.
    for (float m = MaxDistance; m > prevMaxDistance; m -= delta) {
        CoinValueList.push_back(reward / float(parts) * (m / total) * 2.0f);
    }
    return CoinValueList;
}

SetItemType* CoinDispenser::Marker(int index) const {
    // Callers may pass any index, -1 included, and have to check for null; the reference itself
    // may be empty too.
    if (index < 0 || index >= int(SetTypeList.size())) return nullptr;
    return SetTypeList[size_t(index)].Get();
}

const ScriptableObjects::ConsumableItemsContainerScriptableObj* CoinDispenser::Items() const {
    const ConsumableItemsSystem* system = itemsSystem.Get();
    return system ? system->ItemsContainer : nullptr;
}
