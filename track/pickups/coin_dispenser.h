#pragma once
// Decides, once per run, what every spawn point of a track holds: a coin whose denomination
// grows with the point's place along the track (the economy's coin curve), the run's loot box at
// the point the economy's loot-box curve gives for the boxes found so far, nitro only for a car
// that carries nitro, and the hand-placed pickups at their table values. A loot box the car is
// about to pass without taking it moves once, further along the track.
//
// The loot box never takes the place of a hand-placed pickup or of fuel: a run should not lose
// a refill to it.

#include <vector>

#include "core/save/save_enums.h"
#include "platform/engine/color.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "track/pickups/consumable_items.h"

class ConsumableItemsSystem;
class SetItemType;

class CoinDispenser : public engine::Component {
public:
    // How far (points) a passed loot box moves on, and how close (m) the car gets before it moves.
    static constexpr int kLootBoxShift = 25;
    static constexpr float kLootBoxPassDistance = 25.0f;

    engine::Ref<ConsumableItemsSystem> itemsSystem;
    std::vector<engine::Ref<SetItemType>> SetTypeList;
    std::vector<EquipmentEnum> ActiveEquipment;
    engine::Color GizmoColor{255.0f / 255.0f, 180.0f / 255.0f, 20.0f / 255.0f, 10.0f / 255.0f};
    int LootBoxesDropped = 0;
    std::vector<float> CoinValueList;
    std::vector<ConsumableItemsEnum> FixedItemList;

    void Awake() override;
    // Only in the normal scene flow (with a scene controller); a scene opened on its own keeps
    // the points as they were made.
    void Start() override;

    // The whole start-of-run work: equipment, every point's kind and value, the watcher.
    void Dispense();
    void SetActiveEquipment();
    void SetCoinDenominationsV2();
    // The loot box's point for this run; -1 when the curve or the points give none.
    int DetermineIndexForLootBox() const;
    // From `index` on, the first point the loot box may take; -1 when there is none.
    int ShiftLootBoxIndex(int index) const;
    void SetLootBox(int index);
    void SetNitro(int index);
    void SetTypeValue(int index);
    void DetermineAndSetCoinNominal(int index);
    engine::Routine LootBoxWatcher(int lootboxIndex);
    void RespawnLootBox(int oldLootboxIndex);

    std::vector<float> CalcualteRewards(float reward, int parts, float MaxDistance, float prevMaxDistance, float delta);

    // The loot box's point chosen at start (-1 before or without one).
    int lootBoxIndex() const { return lootBoxIndex_; }

private:
    SetItemType* Marker(int index) const;
    const ScriptableObjects::ConsumableItemsContainerScriptableObj* Items() const;

    int lootBoxIndex_ = -1;
};
