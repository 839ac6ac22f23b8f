#pragma once
// The data of the loot-box queue: the box definitions (delivery time, texts and icons), the drop
// cycle of each tier that decides which box comes next, the three dictionaries a slot record is
// resolved through (ordinary, beginner and pity boxes), and the hard-currency rate of unlocking a
// box at once. Read from assets/loot_boxes.json; a file that would leave a record without its
// definition, or a cycle empty, is refused whole.
//
// The cards a box holds and the record of one opening's cards are described here only as far as
// the queue hands them on.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock/date_time.h"
#include "core/patterns/serialized_dictionary.h"
#include "core/save/save_enums.h"
#include "platform/engine/assets.h"

// One box definition.
class LootBoxScriptableObj : public engine::DataAsset {
public:
    LootBoxTierEnum Tier = LootBoxTierEnum::Tier1;
    RarityEnum RarityType = RarityEnum::Common;
    float MinutesToUnlock = 0.0f;
    std::string Name;         // localisation key
    std::string Title;        // localisation key
    std::string Description;  // localisation key: the text of the delivery notification
    std::string Sprite;
    std::string SmallIconId;
    std::string LargeIconId;

    // When a delivery started at `now` ends.
    DateTime GetDeliveryTime(DateTime now) const;
};

// One card of an opening.
struct LootCardReward {
    int Type = 0;  // the card's loot type
    RarityEnum Rarity = RarityEnum::Common;
    CarsEnum Car = CarsEnum::Tractor;
    int Amount = 0;
    std::optional<int> SubType;
};

// The cards of one opening, in card order.
struct LootBoxReward {
    std::vector<LootCardReward> rewardList;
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
