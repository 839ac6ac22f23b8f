#pragma once
// The plain records of the economy: what stunts pay, the base price tables the car prices are
// derived from, grants of blueprint parts, the coin denominations of the track, and the rewards
// tasks and daily gifts pay out. The per-car price records themselves (CurrencyPrice,
// VehicleUpgradePrices, EquipmentInfo) live with the car table.

#include <array>
#include <cstdint>
#include <vector>

#include "core/data/car_properties.h"
#include "core/data/consumable_items_enum.h"
#include "core/data/rewards.h"
#include "core/patterns/singleton_scriptable_object.h"
#include "core/save/save_enums.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/component.h"

// Coins a run's stunts are worth.
struct StuntRewards {
    float JumpValue = 0.5f;  // coins per metre of jump distance
    int FlipValue = 100;     // coins per flip
};

// Base coin prices of one equipment kind, by level.
struct EquipmentPrice {
    EquipmentEnum Type = EquipmentEnum::Spikes;
    std::vector<int> Prices;
};

// A grant of blueprint parts to one car's equipment kind.
struct Blueprint {
    CarsEnum CarType = CarsEnum::Tractor;
    EquipmentEnum BlueprintType = EquipmentEnum::Spikes;
    RarityEnum RarityType = RarityEnum::Common;
    int Amount = 0;
};

// One coin denomination placed along the tracks.
struct Denomination {
    ConsumableItemsEnum denomination = ConsumableItemsEnum::None;
    int Proportion = 0;
    int Value = 0;
    int Amount = 0;
};

// The base price tables of one price class of cars. The car table's prices are made from these
// and the car's multipliers (scripts/make_car_prices); nothing at run time reads them.
class EconomicsContainerScriptableObj : public engine::DataAsset {
public:
    int CoinsNum = 0;
    int BlueprintsNum = 0;
    std::vector<VehicleUpgradePrices> BaseComponentsPrices;
    std::vector<EquipmentPrice> BaseEquipmentPrices;
};

// The economy's own settings as the editor would have set them on the manager.
class EconomicsSettingsScriptableObj : public SingletonScriptableObject<EconomicsSettingsScriptableObj> {
public:
    StuntRewards Stunts;
    std::vector<Denomination> DenominationList;
    engine::AnimationCurve CoinTrackIndexToNominal;
    engine::AnimationCurve LootboxCollectedToDropIndex;
};

// Picks an equipment kind by chance borders. Kept for the editor; the game picks blueprint kinds
// elsewhere.
class BlueprintTypeRandomizer : public engine::Component {
public:
    // Border i and i + 1 bound the chance of element i of itemsInfo.
    std::array<float, kEquipmentKindsCount + 1> DropChanceBorders{};
    const CarProperties* props = nullptr;
    std::vector<EquipmentInfo> itemsInfo;

    // Draws r in [0, 1]; CenterOfMass when no border pair holds it.
    EquipmentEnum GetRndEquipmentEnum() const;
    Blueprint GetItemRandomized() const;
};

class BlueprintsRarityChancesSObj : public engine::DataAsset {
public:
    RarityEnum SlotRarityType = RarityEnum::Common;
};
