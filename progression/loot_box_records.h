#pragma once
// The data of the loot-box queue: the box definitions (delivery time, texts and icons), the drop
// cycle of each tier that decides which box comes next, the three dictionaries a slot record is
// resolved through (ordinary, beginner and pity boxes), and the hard-currency rate of unlocking a
// box at once. Read from assets/loot_boxes.json; a file that would leave a record without its
// definition, or a cycle empty, is refused whole.
//
// Each box also lists its cards: per card slot the chances of the card's rarity and kind and the
// cars and equipment kinds it may concern, and the amount ranges by rarity. GetReward deals the
// cards of one opening from them (loot_generation.cpp).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock/date_time.h"
#include "platform/engine/color.h"
#include "core/patterns/serialized_dictionary.h"
#include "core/save/save_enums.h"
#include "platform/engine/assets.h"

class DataController;
class LootDraws;

// A chance border on [0, 1].
struct MinMax {
    float Min = 0.0f;
    float Max = 0.0f;
};

// An amount range: draws give min ... max - 1 (min when max <= min).
struct MinMaxInt {
    int min = 0;
    int max = 0;
};

enum class LootType : int32_t { Coins = 0, HardCurrency = 1, Blueprint = 2, CarKey = 3, CarPaint = 4 };
inline constexpr int kLootTypesCount = 5;

// How the cars of a box's cards are chosen. AnyCar and CurrentCar alike leave it to the card
// slot's own car list.
enum class LootBoxDropSettingsEnum : int32_t { AnyCar = 0, CurrentCar = 1, AllUnlockedCars = 2, LockedCarKeys = 3 };

struct RarityChances {
    RarityEnum RarityType = RarityEnum::Common;
    MinMax ChanceBorder;  // Min <= r < Max
};

struct LootCardDropChance {
    LootType Type = LootType::Coins;
    MinMax ChanceBorder;  // Min < r <= Max
};

// One card slot of a box.
struct DropChances {
    std::vector<::RarityChances> RarityChances;
    std::vector<LootCardDropChance> CardChances;
    std::vector<CarsEnum> CarEnums;
    std::vector<EquipmentEnum> EquipmentEnums;
    int PaintIndex = 0;  // 0: a random paint other than the factory one
};

struct DropProps {
    RarityEnum Rarity = RarityEnum::Common;
    MinMaxInt Amount;
};

struct LootRarityCount {
    RarityEnum Rarity = RarityEnum::Common;
    int Count = 0;
};

struct LootChance {
    RarityEnum Rarity = RarityEnum::Common;
    float Chance = 0.0f;  // a percentage
};

// What the box dialog tells of a box's contents; written by hand to match the chances.
struct LootDescription {
    int GuaranteeCardsNum = 0;
    int OtherCardsNum = 0;
    std::vector<LootRarityCount> GuaranteedLoot;
    std::vector<LootChance> OtherLoot;
};

struct LootBoxColors {
    engine::Color light;
    engine::Color normal;
    engine::Color dark;
};

// One card of an opening.
struct LootCardReward {
    LootType Type = LootType::Coins;
    RarityEnum Rarity = RarityEnum::Common;
    CarsEnum Car = CarsEnum::Tractor;
    int Amount = 0;
    // The equipment kind of a blueprint card, the colour scheme of a paint card.
    std::optional<int> SubType;

    LootCardReward() = default;
    LootCardReward(LootType type, int amount) : Type(type), Amount(amount) {}
    LootCardReward(LootType type, int amount, RarityEnum rarity, CarsEnum car, std::optional<int> subType)
        : Type(type), Rarity(rarity), Car(car), Amount(amount), SubType(subType) {}
    // Cards past hard currency concern a car.
    bool ShowAdditionalProperties() const { return int(Type) > int(LootType::HardCurrency); }
    bool operator==(const LootCardReward&) const = default;
};

// The cards of one opening, in card order.
struct LootBoxReward {
    std::vector<LootCardReward> rewardList;
};

// One box definition.
class LootBoxScriptableObj : public engine::DataAsset {
public:
    LootBoxTierEnum Tier = LootBoxTierEnum::Tier1;
    RarityEnum RarityType = RarityEnum::Common;
    float MinutesToUnlock = 0.0f;
    LootBoxDropSettingsEnum DropSettings = LootBoxDropSettingsEnum::AnyCar;
    LootDescription DropDescription;
    std::string Name;  // localisation key
    std::string Sprite;
    engine::Color Color;  // the particles of the opening
    LootBoxColors Colors;
    std::string TextureForMesh;
    MinMaxInt HardCurrencyRange;
    MinMaxInt CoinsRange;
    std::vector<DropChances> RarityRndProps;  // one per card, in card order
    std::vector<DropProps> BluprintsProps;
    std::vector<DropProps> CarKeysProps;
    std::string Title;        // localisation key
    std::string Description;  // localisation key: the text of the delivery notification
    std::string SmallIconId;
    std::string LargeIconId;

    // When a delivery started at `now` ends.
    DateTime GetDeliveryTime(DateTime now) const;
    // The cards of one opening, from the engine's seeded generator and the data controller's
    // save and car table (both needed: without them, no cards).
    LootBoxReward GetReward() const;
    // The same from the given draws and data.
    LootBoxReward GetReward(LootDraws& draws, const DataController& data) const;
};

// One entry of a drop cycle.
struct LootBoxPropsCyle {
    RarityEnum LootBoxRarity = RarityEnum::Common;
    LootBoxSubtype Subtype = LootBoxSubtype::None;
    bool RewardedAds = false;
};

struct LootBoxesCycle {
    std::vector<LootBoxPropsCyle> LootBoxesList;
};

class DropCyclesDictionary : public SerializedDictionary<LootBoxTierEnum, LootBoxesCycle> {};
class LootBoxesDictionary : public SerializedDictionary<RarityEnum, const LootBoxScriptableObj*> {};

class LootBoxesDropCycle : public engine::DataAsset {
public:
    DropCyclesDictionary DropCycles;
    LootBoxesDictionary LootBoxesDic;
    LootBoxesDictionary NewbieLootBoxesDic;
    LootBoxesDictionary PityLootBoxesDic;
    // Unlocking at once costs referencyNutsCount hard currency per referencyTime minutes left.
    int referencyTime = 30;
    int referencyNutsCount = 5;
    // The definitions the dictionaries point at; owned here.
    std::vector<std::unique_ptr<LootBoxScriptableObj>> boxes;

    // The dictionary of the subtype, looked up by rarity; null when it has no such entry.
    const LootBoxScriptableObj* GetLootBoxSObjByType(LootBoxSubtype subtype, RarityEnum rarity) const;
};

// Null (logged) when the text is not a well-formed loot-box file.
std::unique_ptr<LootBoxesDropCycle> LoadLootBoxTables(std::string_view jsonText);
// Reads "loot_boxes.json" from the asset folder into the asset database; false (logged) when
// it is missing or refused.
bool LoadLootBoxAssets(engine::AssetDatabase& assets);
