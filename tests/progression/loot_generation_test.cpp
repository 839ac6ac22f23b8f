// Dealing a box's cards from scripted draws over the game's car table: the rarity and kind
// borders at their edges, integer ranges, the car of each drop setting, the repeats of one box
// moved on, and a card with nothing to draw. Then the same seed deals the same cards.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>

#include "platform/engine/log.h"
#include "core/data/car_properties.h"
#include "progression/loot_box_records.h"
#include "progression/loot_generation.h"
#include "tests/progression/progression_world.h"

namespace {

// Hands out the scripted values in order; an integer draw must fall in its range, which is
// recorded.
class ScriptedDraws : public LootDraws {
public:
    std::deque<float> values;
    std::deque<int> ints;  // offsets from the range's min
    std::vector<std::pair<int, int>> ranges;
    bool wrap = false;  // offsets past a range's end wrap round instead of failing

    float Value() override {
        if (values.empty()) ADD_FAILURE() << "a float draw nobody scripted";
        const float v = values.empty() ? 0.0f : values.front();
        if (!values.empty()) values.pop_front();
        return v;
    }
    int Range(int min, int max) override {
        ranges.emplace_back(min, max);
        int offset = ints.empty() ? 0 : ints.front();
        if (wrap && max > min) offset %= max - min;
        if (!ints.empty()) ints.pop_front();
        const int v = min + offset;
        if (max > min) {
            EXPECT_LT(v, max) << "a draw past the range's end";
        }
        return max > min ? v : min;
    }
};

DropChances Slot(std::vector<RarityChances> rarities, std::vector<LootCardDropChance> types,
                 std::vector<CarsEnum> cars = {}, std::vector<EquipmentEnum> kinds = {}, int paint = 0) {
    DropChances slot;
    slot.RarityChances = std::move(rarities);
    slot.CardChances = std::move(types);
    slot.CarEnums = std::move(cars);
    slot.EquipmentEnums = std::move(kinds);
    slot.PaintIndex = paint;
    return slot;
}

std::vector<RarityChances> Certain(RarityEnum rarity) { return {{rarity, {0.0f, 2.0f}}}; }
std::vector<LootCardDropChance> Only(LootType type) { return {{type, {-1.0f, 1.0f}}}; }

struct LootGeneration : ::testing::Test {
    progression_test::World world;
    LootBoxScriptableObj box;
    ScriptedDraws draws;

    void SetUp() override {
        box.name = "test box";
        box.CoinsRange = {100, 201};
        box.HardCurrencyRange = {1, 4};
        for (int r = 0; r < 5; ++r) {
            box.BluprintsProps.push_back({RarityEnum(r), {10 * (r + 1), 10 * (r + 1) + 5}});
            box.CarKeysProps.push_back({RarityEnum(r), {r + 1, r + 4}});
        }
    }
    std::vector<LootCardReward> Deal() { return box.GetReward(draws, *world.data).rewardList; }
    void Unlock(CarsEnum car) {
        CarsData* record = world.data->GetCarData(car);
        if (!record) record = world.data->AddVehicleToGameData(car);
        record->Access = VehicleAccess::Unlocked;
    }
};

TEST_F(LootGeneration, RarityAndKindBordersHoldAtTheirEdges) {
    // Rarity: the lower border is in, the upper out; a draw of exactly 1 matches nothing.
    // Kind: the lower border is out, the upper in; a draw of 0 falls through to coins.
    struct Case {
        float rarityDraw, typeDraw;
        RarityEnum rarity;
        LootType type;
    };
    const Case cases[] = {
        {0.0f, 0.3f, RarityEnum::Common, LootType::Blueprint},   {0.49f, 0.31f, RarityEnum::Common, LootType::CarKey},
        {0.5f, 1.0f, RarityEnum::Rare, LootType::CarKey},        {1.0f, 0.0f, RarityEnum::Common, LootType::Coins},
        {0.99f, 0.0001f, RarityEnum::Rare, LootType::Blueprint},
    };
    for (const Case& c : cases) {
        box.RarityRndProps = {
            Slot({{RarityEnum::Common, {0.0f, 0.5f}}, {RarityEnum::Rare, {0.5f, 1.0f}}},
                 {{LootType::Blueprint, {0.0f, 0.3f}}, {LootType::CarKey, {0.3f, 1.0f}}},
                 {CarsEnum::Tractor, CarsEnum::SmartFortwo, CarsEnum::MAZ535},
                 {EquipmentEnum::Spikes, EquipmentEnum::Wings, EquipmentEnum::Spoiler, EquipmentEnum::LowFuelBoost})};
        draws.values = {c.rarityDraw, c.typeDraw};
        draws.ints.clear();
        const auto cards = Deal();
        ASSERT_EQ(cards.size(), 1u) << c.rarityDraw << " " << c.typeDraw;
        EXPECT_EQ(cards[0].Type, c.type) << c.rarityDraw << " " << c.typeDraw;
        if (c.type != LootType::Coins) {
            EXPECT_EQ(cards[0].Rarity, c.rarity) << c.rarityDraw;
        }
    }
}

TEST_F(LootGeneration, RaritiesAreRolledForEverySlotFirstAndAmountsComeFromTheirRanges) {
    box.RarityRndProps = {Slot(Certain(RarityEnum::Elite), Only(LootType::Coins)),
                          Slot({{RarityEnum::Uncommon, {0.0f, 0.5f}}}, Only(LootType::HardCurrency)),
                          Slot(Certain(RarityEnum::Rare), Only(LootType::CarKey), {CarsEnum::MAZ535})};
    // Three rarity draws (the second misses), then per card its kind and draws.
    draws.values = {0.2f, 0.7f, 0.3f, 0.5f, 0.5f, 0.5f};
    draws.ints = {100, 2, 0, 1};
    const auto cards = Deal();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0], LootCardReward(LootType::Coins, 200));  // the top of {100, 201}
    EXPECT_EQ(cards[1], LootCardReward(LootType::HardCurrency, 3));
    EXPECT_EQ(cards[2], LootCardReward(LootType::CarKey, 4, RarityEnum::Rare, CarsEnum::MAZ535, std::nullopt));
    const std::vector<std::pair<int, int>> ranges = {{100, 201}, {1, 4}, {0, 1}, {3, 6}};
    EXPECT_EQ(draws.ranges, ranges);
}

TEST_F(LootGeneration, TheCarOfAKeyCardFollowsTheDropSettings) {
    const std::vector<CarsEnum> slotCars = {CarsEnum::Tractor, CarsEnum::SmartFortwo, CarsEnum::VWBeetle,
                                            CarsEnum::MAZ535};
    auto keyCard = [&](LootBoxDropSettingsEnum settings, RarityEnum rarity, int pick) {
        box.DropSettings = settings;
        box.RarityRndProps = {Slot(Certain(rarity), Only(LootType::CarKey), slotCars)};
        draws.values = {0.5f, 0.5f};
        draws.ints = {pick, 0};
        const auto cards = Deal();
        return cards.empty() ? LootCardReward(LootType::Coins, -1) : cards[0];
    };
    // From the slot's own list, Tractor never: the Common key cars are SmartFortwo and VWBeetle.
    EXPECT_EQ(keyCard(LootBoxDropSettingsEnum::AnyCar, RarityEnum::Common, 1).Car, CarsEnum::VWBeetle);
    EXPECT_EQ(keyCard(LootBoxDropSettingsEnum::CurrentCar, RarityEnum::Rare, 0).Car, CarsEnum::MAZ535);
    // Locked cars of the rarity first, whatever the slot lists.
    EXPECT_EQ(keyCard(LootBoxDropSettingsEnum::LockedCarKeys, RarityEnum::Elite, 0).Car, CarsEnum::SandRacer);
    // Only Tractor unlocked: a Common key card of TukTuk.
    Unlock(CarsEnum::Tractor);
    const LootCardReward alone = keyCard(LootBoxDropSettingsEnum::AllUnlockedCars, RarityEnum::Rare, 0);
    EXPECT_EQ(alone.Car, CarsEnum::TukTuk);
    EXPECT_EQ(alone.Rarity, RarityEnum::Common);
    Unlock(CarsEnum::Hotrod);
    EXPECT_EQ(keyCard(LootBoxDropSettingsEnum::AllUnlockedCars, RarityEnum::Rare, 0).Car, CarsEnum::Hotrod);
    EXPECT_EQ(keyCard(LootBoxDropSettingsEnum::AllUnlockedCars, RarityEnum::Elite, 0).Car, CarsEnum::TukTuk);

    // Any other card of an unlocked-cars box concerns an unlocked car; without a car list, Tractor.
    box.RarityRndProps = {Slot(Certain(RarityEnum::Common), Only(LootType::CarPaint), slotCars, {}, 1)};
    draws.values = {0.5f, 0.5f};
    draws.ints = {1};
    EXPECT_EQ(Deal().at(0).Car, CarsEnum::Hotrod);
    box.RarityRndProps = {Slot(Certain(RarityEnum::Common), Only(LootType::CarPaint), {}, {}, 1)};
    draws.values = {0.5f, 0.5f};
    EXPECT_EQ(Deal().at(0).Car, CarsEnum::Tractor);
}

TEST_F(LootGeneration, RepeatsOfOneBoxMoveToTheNextPaintOrBlueprintCandidate) {
    // A paint index of 2 dealt three times for a car of four schemes: the second card moves on
    // past the first (3); the third moves past the first (3), then past the second (0).
    const DropChances paint =
        Slot(Certain(RarityEnum::Common), Only(LootType::CarPaint), {CarsEnum::SmartFortwo}, {}, 2);
    box.RarityRndProps = {paint, paint, paint};
    draws.values = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    draws.ints = {0, 0, 0};
    std::vector<int> indexes;
    for (const auto& card : Deal()) indexes.push_back(card.SubType.value_or(-1));
    EXPECT_EQ(indexes, (std::vector<int>{2, 3, 0}));

    // Two blueprint slots that draw the same car and kind: the second moves to the candidate
    // after it in the first card's list, car included. Common kinds of Tractor and VWBeetle, in
    // table order: Tractor Spikes, Tractor FlipForce, Tractor LowFuelBoost, VWBeetle Spikes, ...
    const DropChances parts =
        Slot(Certain(RarityEnum::Common), Only(LootType::Blueprint), {CarsEnum::VWBeetle, CarsEnum::Tractor},
             {EquipmentEnum::Spikes, EquipmentEnum::LowFuelBoost});
    box.RarityRndProps = {parts, parts};
    draws.values = {0.5f, 0.5f, 0.5f, 0.5f};
    draws.ints = {0, 1, 0, 0, 1, 0};  // per card: car, candidate 1 (Tractor LowFuelBoost), amount
    auto cards = Deal();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].Car, CarsEnum::Tractor);
    EXPECT_EQ(cards[0].SubType, int(EquipmentEnum::LowFuelBoost));
    EXPECT_EQ(cards[1].Car, CarsEnum::VWBeetle);
    EXPECT_EQ(cards[1].SubType, int(EquipmentEnum::Spikes));

    // A second key card of one car stays and only draws its amount again; equal coins stay.
    const DropChances keys = Slot(Certain(RarityEnum::Common), Only(LootType::CarKey), {CarsEnum::SmartFortwo});
    const DropChances coins = Slot(Certain(RarityEnum::Common), Only(LootType::Coins));
    box.RarityRndProps = {keys, keys, coins, coins};
    draws.values = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    draws.ints = {0, 0, 0, 0, 2, 7, 7};
    cards = Deal();
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[1], LootCardReward(LootType::CarKey, 3, RarityEnum::Common, CarsEnum::SmartFortwo, std::nullopt));
    EXPECT_EQ(cards[2], cards[3]);
}

TEST_F(LootGeneration, ACardWithNothingToDrawIsLeftOutAndNamed) {
    // No Elite kind on Tractor, no Legendary key car in the list, no Uncommon parts range.
    box.BluprintsProps.erase(box.BluprintsProps.begin() + 1);
    box.RarityRndProps = {
        Slot(Certain(RarityEnum::Elite), Only(LootType::Blueprint), {CarsEnum::Tractor}, {EquipmentEnum::Nitro}),
        Slot(Certain(RarityEnum::Legendary), Only(LootType::CarKey), {CarsEnum::Tractor}),
        Slot(Certain(RarityEnum::Uncommon), Only(LootType::Blueprint), {CarsEnum::VWT1}, {EquipmentEnum::Magnet}),
        Slot(Certain(RarityEnum::Common), Only(LootType::Coins))};
    draws.values = std::deque<float>(8, 0.5f);
    engine::LogCapture log;
    const auto cards = Deal();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].Type, LootType::Coins);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Something is null: "), 3);
}

TEST_F(LootGeneration, TheSameSeedDealsTheSameCardsOfTheGameBoxes) {
    auto table = LoadLootBoxTables(progression_test::AssetText("loot_boxes.json"));
    ASSERT_TRUE(table);
    const LootBoxScriptableObj* legendary = table->GetLootBoxSObjByType(LootBoxSubtype::None, RarityEnum::Legendary);
    ASSERT_TRUE(legendary);
    auto deal = [&](uint64_t seed) {
        engine::Rng rng(seed);
        RngLootDraws rngDraws(rng);
        std::vector<std::vector<LootCardReward>> boxes;
        for (int i = 0; i < 20; ++i) boxes.push_back(legendary->GetReward(rngDraws, *world.data).rewardList);
        return boxes;
    };
    const auto first = deal(7);
    EXPECT_EQ(first, deal(7));
    EXPECT_NE(first, deal(8));
    for (const auto& cards : first) EXPECT_EQ(cards.size(), 7u);
}

// The game's boxes: every card slot has something to draw for every rarity and kind it can roll,
// and the boxes hold what the game promises (ordinary boxes of 3 to 7 cards led by one of their
// own rarity, the beginner boxes that the tutorials explain).
TEST_F(LootGeneration, TheGameBoxesHaveSomethingToDrawForEveryRoll) {
    auto table = LoadLootBoxTables(progression_test::AssetText("loot_boxes.json"));
    ASSERT_TRUE(table);
    draws.wrap = true;
    for (const auto& definition : table->boxes) {
        for (size_t i = 0; i < definition->RarityRndProps.size(); ++i) {
            const DropChances& slot = definition->RarityRndProps[i];
            std::set<RarityEnum> rarities;
            std::set<LootType> types;
            box = *definition;
            for (int step = 0; step <= 1000; ++step) {
                box.RarityRndProps = {slot};
                draws.values = {step / 1000.0f, step / 1000.0f};
                const auto cards = Deal();
                if (!cards.empty()) types.insert(cards[0].Type);
                for (const RarityChances& e : slot.RarityChances) {
                    if (e.ChanceBorder.Min <= step / 1000.0f && step / 1000.0f < e.ChanceBorder.Max) {
                        rarities.insert(e.RarityType);
                        break;
                    }
                }
            }
            for (RarityEnum rarity : rarities) {
                for (LootType type : types) {
                    const std::string at = definition->name + " card " + std::to_string(i) + " rarity " +
                                           std::to_string(int(rarity)) + " type " + std::to_string(int(type));
                    box.RarityRndProps = {slot};
                    box.RarityRndProps[0].RarityChances = Certain(rarity);
                    box.RarityRndProps[0].CardChances = Only(type);
                    // Every car the slot may pick, by its position in the list.
                    for (size_t pick = 0; pick < std::max<size_t>(slot.CarEnums.size(), 1); ++pick) {
                        draws.values = {0.5f, 0.5f};
                        draws.ints = {int(pick)};
                        engine::LogCapture log;
                        EXPECT_EQ(Deal().size(), 1u) << at << " pick " << pick;
                        if (type == LootType::Coins || type == LootType::HardCurrency) break;
                        if (type != LootType::CarPaint || pick >= slot.CarEnums.size()) continue;
                        const CarProperties* car = world.data->GetCarProperties(slot.CarEnums[pick]);
                        ASSERT_TRUE(car) << at;
                        const size_t schemes = car->colors.size();
                        EXPECT_TRUE(slot.PaintIndex == 0 ? schemes >= 2 : size_t(slot.PaintIndex) < schemes) << at;
                    }
                }
            }
        }
    }

    for (RarityEnum rarity :
         {RarityEnum::Common, RarityEnum::Uncommon, RarityEnum::Rare, RarityEnum::Elite, RarityEnum::Legendary}) {
        for (LootBoxSubtype subtype : {LootBoxSubtype::None, LootBoxSubtype::Pity}) {
            const LootBoxScriptableObj* ordinary = table->GetLootBoxSObjByType(subtype, rarity);
            ASSERT_TRUE(ordinary);
            const size_t cards = ordinary->RarityRndProps.size();
            EXPECT_TRUE(cards >= 3 && cards <= 7) << ordinary->name;
            EXPECT_EQ(cards, 3u + size_t(rarity)) << ordinary->name;
            const auto& lead = ordinary->RarityRndProps[0].RarityChances;
            ASSERT_EQ(lead.size(), 1u) << ordinary->name;
            EXPECT_EQ(lead[0].RarityType, rarity) << ordinary->name;
            EXPECT_TRUE(lead[0].ChanceBorder.Min <= 0.0f && lead[0].ChanceBorder.Max > 1.0f) << ordinary->name;
        }
    }
    const auto* common = table->GetLootBoxSObjByType(LootBoxSubtype::None, RarityEnum::Common);
    const auto* legendary = table->GetLootBoxSObjByType(LootBoxSubtype::None, RarityEnum::Legendary);
    EXPECT_EQ(common->CoinsRange.min, 100);
    EXPECT_EQ(common->CoinsRange.max - 1, 200);
    EXPECT_EQ(legendary->CoinsRange.min, 1500);
    EXPECT_EQ(legendary->CoinsRange.max - 1, 3000);

    // The beginner boxes deal exactly what the tutorials show: a Tractor paint and its price,
    // the parts and coins of a Tractor item's first level, a Common car's keys.
    const CarProperties* tractor = world.data->GetCarProperties(CarsEnum::Tractor);
    auto newbie = [&](RarityEnum rarity) {
        const LootBoxScriptableObj* b = table->GetLootBoxSObjByType(LootBoxSubtype::Newbie, rarity);
        EXPECT_TRUE(b);
        return b ? b->GetReward(draws, *world.data).rewardList : std::vector<LootCardReward>{};
    };
    draws.wrap = false;
    for (int run = 0; run < 3; ++run) {
        draws.values = std::deque<float>(8, run * 0.5f);
        draws.ints.clear();
        const auto paint = newbie(RarityEnum::Common);
        ASSERT_EQ(paint.size(), 2u);
        EXPECT_EQ(paint[0].Type, LootType::CarPaint);
        EXPECT_EQ(paint[0].Car, CarsEnum::Tractor);
        const int scheme = paint[0].SubType.value_or(0);
        EXPECT_EQ(tractor->colors.at(size_t(scheme)).carColorState, CarColorState::Locked);
        EXPECT_EQ(paint[1], LootCardReward(LootType::Coins, tractor->colors.at(size_t(scheme)).price));

        draws.values = std::deque<float>(8, run * 0.5f);
        const auto parts = newbie(RarityEnum::Uncommon);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].Type, LootType::Blueprint);
        EXPECT_EQ(parts[0].Car, CarsEnum::Tractor);
        const EquipmentInfo* item = tractor->FindEquipment(EquipmentEnum(parts[0].SubType.value_or(-1)));
        ASSERT_TRUE(item && item->InventoryEquipment);
        EXPECT_EQ(parts[0].Amount, item->InventoryEquipment->EquipmentLevelsList.at(0).StuckToUpgrade);
        EXPECT_EQ(parts[1], LootCardReward(LootType::Coins, item->Prices.at(0)));

        draws.values = std::deque<float>(8, run * 0.5f);
        const auto keys = newbie(RarityEnum::Rare);
        ASSERT_EQ(keys.size(), 1u);
        const CarProperties* car = world.data->GetCarProperties(keys[0].Car);
        ASSERT_TRUE(car);
        EXPECT_EQ(keys[0].Type, LootType::CarKey);
        EXPECT_EQ(car->Rarity, RarityEnum::Common);
        EXPECT_EQ(keys[0].Amount, car->Keys.KeysNum);
    }
}

}  // namespace
