/*
 * Loads the loot-box definitions from JSON into one LootBoxesDropCycle and resolves a subtype and
 * rarity to a box. LoadLootBoxAssets fetches the text and LoadLootBoxTables fills the table in a
 * fixed order: the boxes first, then the dictionaries that point at them by name, then the drop
 * cycles, whose entries are resolved through those dictionaries. The small readers build the
 * nested records and pass a path along, so that an error tells where in the data it arose. Bad
 * data makes a reader throw; the loader logs it and returns null.
 */
#include "progression/loot_box_records.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/data/table_reading.h"
#include "platform/engine/log.h"

// The wait is held in fractional minutes and cast to the clock's tick, so 1.5 minutes adds 90
// seconds. A NaN or infinite value has no meaningful tick count and counts as no wait.
DateTime LootBoxScriptableObj::GetDeliveryTime(DateTime now) const {
    const std::chrono::duration<double, std::ratio<60>> wait(std::isfinite(MinutesToUnlock) ? MinutesToUnlock : 0.0);
    return now + std::chrono::duration_cast<DateTime::duration>(wait);
}

// Subtypes other than Pity and Newbie use the ordinary dictionary. Find gives the address of the
// stored pointer, so a hit is dereferenced once more to reach the box.
const LootBoxScriptableObj* LootBoxesDropCycle::GetLootBoxSObjByType(LootBoxSubtype subtype, RarityEnum rarity) const {
    const LootBoxesDictionary& dictionary = subtype == LootBoxSubtype::Pity     ? PityLootBoxesDic
                                            : subtype == LootBoxSubtype::Newbie ? NewbieLootBoxesDic
                                                                                : LootBoxesDic;
    const LootBoxScriptableObj* const* box = dictionary.Find(rarity);
    return box ? *box : nullptr;
}

namespace {

using namespace table_reading;

// A name's position has to equal its enum value: CheckAmountRanges indexes kRarity by RarityEnum,
// and LoadLootBoxTables casts positions in kTiers and kRarity back to enums. Reordering one side
// alone would mix up tiers or rarities.
constexpr std::array<const char*, 5> kTiers = {"Tier1", "Tier2", "Tier3", "Tier4", "Tier5"};
constexpr std::array<const char*, 5> kRarity = {"Common", "Uncommon", "Rare", "Elite", "Legendary"};
constexpr std::array<const char*, 3> kSubtypes = {"None", "Newbie", "Pity"};
constexpr std::array<const char*, kLootTypesCount> kLootTypes = {"Coins", "HardCurrency", "Blueprint", "CarKey",
                                                                 "CarPaint"};
constexpr std::array<const char*, 4> kDropSettings = {"AnyCar", "CurrentCar", "AllUnlockedCars", "LockedCarKeys"};

template <class E, class FromName>
E Named(const json& j, const std::string& where, FromName fromName) {
    const std::optional<E> value = fromName(Text(j, where));
    if (!value) Fail(where, "unknown value " + j.dump());
    return *value;
}

// Hands each element to read with its own path, such as DropDescription.OtherLoot[2]. An empty
// array passes and gives an empty vector; a caller that needs entries checks for itself, as
// ReadBox does.
template <class T, class Fn>
std::vector<T> List(const json& j, const char* key, const std::string& where, Fn&& read) {
    const json& list = Need(j, key, where);
    if (!list.is_array()) Fail(where + "." + key, "expected an array");
    std::vector<T> out;
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(read(list[i], where + "." + key + "[" + std::to_string(i) + "]"));
    return out;
}

// Chance borders sit on [0, 1]; a border past 1 (or below 0) makes an entry certain.
MinMax ReadBorder(const json& j, const std::string& where) {
    MinMax border{Float(Need(j, "Min", where), where + ".Min", -1.0, 2.0),
                  Float(Need(j, "Max", where), where + ".Max", -1.0, 2.0)};
    // Equal borders are accepted and make an entry that cannot be drawn: with both at 0.3, neither
    // Min <= r < Max nor Min < r <= Max can hold.
    if (border.Max < border.Min) Fail(where, "Max is below Min");
    return border;
}

// A fixed amount is written with max one above min: 5 and 6 give 5 at each draw, while 5 and 5 is
// refused.
MinMaxInt ReadRange(const json& j, const std::string& where) {
    MinMaxInt range{Int(Need(j, "min", where), where + ".min"), Int(Need(j, "max", where), where + ".max")};
    if (range.max <= range.min) Fail(where, "max must be above min (draws end at max - 1)");
    return range;
}

DropProps ReadDropProps(const json& j, const std::string& where) {
    return {NamedEnum<RarityEnum>(Need(j, "Rarity", where), where + ".Rarity", kRarity),
            ReadRange(Need(j, "Amount", where), where + ".Amount")};
}

DropChances ReadSlot(const json& j, const std::string& where) {
    DropChances slot;
    slot.RarityChances = List<RarityChances>(j, "RarityChances", where, [](const json& e, const std::string& w) {
        return RarityChances{NamedEnum<RarityEnum>(Need(e, "RarityType", w), w + ".RarityType", kRarity),
                             ReadBorder(Need(e, "ChanceBorder", w), w + ".ChanceBorder")};
    });
    slot.CardChances = List<LootCardDropChance>(j, "CardChances", where, [](const json& e, const std::string& w) {
        return LootCardDropChance{NamedEnum<LootType>(Need(e, "Type", w), w + ".Type", kLootTypes),
                                  ReadBorder(Need(e, "ChanceBorder", w), w + ".ChanceBorder")};
    });
    slot.CarEnums = List<CarsEnum>(
        j, "CarEnums", where, [](const json& e, const std::string& w) { return Named<CarsEnum>(e, w, CarFromName); });
    slot.EquipmentEnums = List<EquipmentEnum>(j, "EquipmentEnums", where, [](const json& e, const std::string& w) {
        return Named<EquipmentEnum>(e, w, EquipmentFromName);
    });
    slot.PaintIndex = Int(Need(j, "PaintIndex", where), where + ".PaintIndex");
    return slot;
}

// Whether a draw in [0, 1] can miss every rarity entry of a slot (and so give Common).
bool CanMissEveryRarity(const DropChances& slot) {
    float covered = 0.0f;  // [0, covered) is covered
    // Entries may stand in any order, so passes repeat until none extends the covered stretch.
    // With [0.5, 1.1) listed before [0, 0.5), the first pass reaches 0.5 and the second 1.1. With
    // [0, 0.4) and [0.6, 1.1), it stops at 0.4, as a draw of 0.5 would miss. Each step strictly
    // raises covered, so the loop ends.
    for (bool grew = true; grew && covered <= 1.0f;) {
        grew = false;
        for (const RarityChances& e : slot.RarityChances) {
            if (e.ChanceBorder.Min <= covered && covered < e.ChanceBorder.Max) {
                covered = e.ChanceBorder.Max;
                grew = true;
            }
        }
    }
    // Rarity borders exclude Max, so a last Max of exactly 1 still lets a draw of 1 miss. A slot
    // that must not fall back on Common needs a Max above 1.
    return covered <= 1.0f;
}

// Card borders exclude Min, so an entry starting at 1 is out of reach of a draw that ends at 1.
// Overlap with other entries is not considered.
bool CanRoll(const DropChances& slot, LootType type) {
    return std::any_of(slot.CardChances.begin(), slot.CardChances.end(), [&](const LootCardDropChance& e) {
        return e.Type == type && e.ChanceBorder.Min < e.ChanceBorder.Max && e.ChanceBorder.Max > 0.0f &&
               e.ChanceBorder.Min < 1.0f;
    });
}

// Every rarity a slot that can deal parts or keys can roll needs the amount range of that rarity.
void CheckAmountRanges(const LootBoxScriptableObj& box, const std::string& where) {
    for (size_t i = 0; i < box.RarityRndProps.size(); ++i) {
        const DropChances& slot = box.RarityRndProps[i];
        std::vector<RarityEnum> rarities;
        for (const RarityChances& e : slot.RarityChances) {
            // Unlike in CanRoll, an entry starting at 1 counts here, because a rarity border
            // includes its Min: from 1 to 1.1, a draw of exactly 1 hits it.
            if (e.ChanceBorder.Min < e.ChanceBorder.Max && e.ChanceBorder.Max > 0.0f && e.ChanceBorder.Min <= 1.0f)
                rarities.push_back(e.RarityType);
        }
        if (CanMissEveryRarity(slot)) rarities.push_back(RarityEnum::Common);
        const std::string at = where + ".RarityRndProps[" + std::to_string(i) + "]";
        auto need = [&](const std::vector<DropProps>& props, const char* field, RarityEnum rarity) {
            const bool found =
                std::any_of(props.begin(), props.end(), [&](const DropProps& p) { return p.Rarity == rarity; });
            if (!found)
                Fail(at, std::string("can deal a ") + kRarity[size_t(rarity)] + " card, but " + field + " has no " +
                             kRarity[size_t(rarity)] + " range");
        };
        // A slot that lists no cars asks for no key ranges, whatever its card chances say.
        const bool keys = CanRoll(slot, LootType::CarKey) && !slot.CarEnums.empty();
        for (RarityEnum rarity : rarities) {
            if (CanRoll(slot, LootType::Blueprint)) need(box.BluprintsProps, "BluprintsProps", rarity);
            if (keys) need(box.CarKeysProps, "CarKeysProps", rarity);
        }
        // An unlocked-cars box falls back on a Common key card.
        if (keys && box.DropSettings == LootBoxDropSettingsEnum::AllUnlockedCars)
            need(box.CarKeysProps, "CarKeysProps", RarityEnum::Common);
    }
}

// Nothing compares these numbers with RarityRndProps, so a change to a box's chances has to be
// repeated here by hand. Chance runs from 0 to 100, not to 1.
LootDescription ReadDescription(const json& j, const std::string& where) {
    LootDescription d;
    d.GuaranteeCardsNum = Int(Need(j, "GuaranteeCardsNum", where), where + ".GuaranteeCardsNum");
    d.OtherCardsNum = Int(Need(j, "OtherCardsNum", where), where + ".OtherCardsNum");
    d.GuaranteedLoot = List<LootRarityCount>(j, "GuaranteedLoot", where, [](const json& e, const std::string& w) {
        return LootRarityCount{NamedEnum<RarityEnum>(Need(e, "Rarity", w), w + ".Rarity", kRarity),
                               Int(Need(e, "Count", w), w + ".Count")};
    });
    d.OtherLoot = List<LootChance>(j, "OtherLoot", where, [](const json& e, const std::string& w) {
        return LootChance{NamedEnum<RarityEnum>(Need(e, "Rarity", w), w + ".Rarity", kRarity),
                          Float(Need(e, "Chance", w), w + ".Chance", 0.0, 100.0)};
    });
    return d;
}

std::unique_ptr<LootBoxScriptableObj> ReadBox(const json& j, const std::string& where) {
    auto box = std::make_unique<LootBoxScriptableObj>();
    box->name = Text(Need(j, "name", where), where + ".name");
    box->Tier = NamedEnum<LootBoxTierEnum>(Need(j, "Tier", where), where + ".Tier", kTiers);
    box->RarityType = NamedEnum<RarityEnum>(Need(j, "RarityType", where), where + ".RarityType", kRarity);
    const json& minutes = Need(j, "MinutesToUnlock", where);
    // The upper limit is 525600 minutes. The negated range also refuses NaN, for which both
    // comparisons are false, and the test precedes the narrowing to float.
    if (!minutes.is_number() || !(minutes.get<double>() >= 0.0 && minutes.get<double>() <= 60.0 * 24 * 365))
        Fail(where + ".MinutesToUnlock", "expected minutes from 0 to a year");
    box->MinutesToUnlock = minutes.get<float>();
    box->Name = Text(Need(j, "Name", where), where + ".Name");
    box->Title = Text(Need(j, "Title", where), where + ".Title");
    box->Description = Text(Need(j, "Description", where), where + ".Description");
    box->Sprite = Text(Need(j, "Sprite", where), where + ".Sprite");
    box->SmallIconId = Text(Need(j, "SmallIconId", where), where + ".SmallIconId");
    box->LargeIconId = Text(Need(j, "LargeIconId", where), where + ".LargeIconId");
    // Once the name is known, errors point to the box by name instead of by its index.
    const std::string at = "box \"" + box->name + "\"";
    box->DropSettings =
        NamedEnum<LootBoxDropSettingsEnum>(Need(j, "DropSettings", at), at + ".DropSettings", kDropSettings);
    box->DropDescription = ReadDescription(Need(j, "DropDescription", at), at + ".DropDescription");
    box->Color = HexColor(Need(j, "Color", at), at + ".Color");
    const json& colors = Need(j, "Colors", at);
    box->Colors = {HexColor(Need(colors, "light", at + ".Colors"), at + ".Colors.light"),
                   HexColor(Need(colors, "normal", at + ".Colors"), at + ".Colors.normal"),
                   HexColor(Need(colors, "dark", at + ".Colors"), at + ".Colors.dark")};
    box->TextureForMesh = Text(Need(j, "TextureForMesh", at), at + ".TextureForMesh");
    box->HardCurrencyRange = ReadRange(Need(j, "HardCurrencyRange", at), at + ".HardCurrencyRange");
    box->CoinsRange = ReadRange(Need(j, "CoinsRange", at), at + ".CoinsRange");
    box->RarityRndProps = List<DropChances>(j, "RarityRndProps", at, ReadSlot);
    if (box->RarityRndProps.empty()) Fail(at + ".RarityRndProps", "a box needs at least one card");
    box->BluprintsProps = List<DropProps>(j, "BluprintsProps", at, ReadDropProps);
    box->CarKeysProps = List<DropProps>(j, "CarKeysProps", at, ReadDropProps);
    // Has to follow the reads above: it weighs the card slots against BluprintsProps, CarKeysProps
    // and DropSettings.
    CheckAmountRanges(*box, at);
    return box;
}

// key is both the JSON name and the choice of dictionary. A key that matches neither comparison
// fills the ordinary dictionary, so a further dictionary needs its own branch.
void ReadDictionary(const json& j, const char* key, LootBoxesDropCycle& table) {
    const json& dictionary = Need(j, key, "loot boxes");
    if (!dictionary.is_object()) Fail(key, "expected an object");
    LootBoxesDictionary& out = std::string_view(key) == "NewbieLootBoxesDic" ? table.NewbieLootBoxesDic
                               : std::string_view(key) == "PityLootBoxesDic" ? table.PityLootBoxesDic
                                                                             : table.LootBoxesDic;
    for (const auto& [rarityName, boxName] : dictionary.items()) {
        const std::string at = std::string(key) + "." + rarityName;
        const RarityEnum rarity = NamedEnum<RarityEnum>(json(rarityName), at, kRarity);
        const std::string name = Text(boxName, at);
        const LootBoxScriptableObj* found = nullptr;
        // The boxes must be read before this runs. The pointer found stays valid while the table
        // owns the box, because growth of table.boxes moves only the owning pointers, not the
        // boxes.
        for (const auto& box : table.boxes) {
            if (box->name == name) found = box.get();
        }
        if (!found) Fail(at, "no box \"" + name + "\"");
        out.Set(rarity, found);
    }
}

}  // namespace

std::unique_ptr<LootBoxesDropCycle> LoadLootBoxTables(std::string_view jsonText) {
    // With exceptions turned off for the parse, malformed text yields a discarded value, so one
    // test covers it and valid JSON that is not an object.
    const json j = json::parse(jsonText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Debug::LogError("loot boxes: not a JSON object");
        return nullptr;
    }
    auto table = std::make_unique<LootBoxesDropCycle>();
    table->name = "LootBoxesDropCycle";
    try {
        table->referencyTime = Int(Need(j, "referencyTime", "loot boxes"), "referencyTime", 1);
        table->referencyNutsCount = Int(Need(j, "referencyNutsCount", "loot boxes"), "referencyNutsCount", 1);
        EachOptional(j, "boxes", "loot boxes", [&](const json& b, const std::string& at) {
            auto box = ReadBox(b, at);
            // ReadDictionary finds boxes by name, so a repeated name would make one of the two
            // unreachable.
            for (const auto& other : table->boxes) {
                if (other->name == box->name) Fail(at, "\"" + box->name + "\" is listed twice");
            }
            table->boxes.push_back(std::move(box));
        });
        for (const char* key : {"LootBoxesDic", "NewbieLootBoxesDic", "PityLootBoxesDic"})
            ReadDictionary(j, key, *table);
        // An empty slot resolves to the ordinary box of its rarity, so every rarity needs one.
        for (size_t r = 0; r < kRarity.size(); ++r) {
            // Only the ordinary dictionary has to be complete; the beginner and pity ones may lack
            // a rarity as long as no cycle entry asks for it.
            if (!table->LootBoxesDic.Find(RarityEnum(r)))
                Fail("LootBoxesDic", std::string("no ") + kRarity[r] + " box");
        }
        const json& cycles = Need(j, "DropCycles", "loot boxes");
        for (size_t t = 0; t < kTiers.size(); ++t) {
            const std::string at = std::string("DropCycles.") + kTiers[t];
            LootBoxesCycle cycle;
            EachOptional(cycles, kTiers[t], "DropCycles", [&](const json& e, const std::string& w) {
                LootBoxPropsCyle entry;
                entry.LootBoxRarity = NamedEnum<RarityEnum>(Need(e, "LootBoxRarity", w), w + ".LootBoxRarity", kRarity);
                entry.Subtype = NamedEnum<LootBoxSubtype>(Need(e, "Subtype", w), w + ".Subtype", kSubtypes);
                const json& ads = Need(e, "RewardedAds", w);
                if (!ads.is_boolean()) Fail(w + ".RewardedAds", "expected true or false");
                entry.RewardedAds = ads.get<bool>();
                // The queue resolves its boxes through this same lookup later. A Pity entry of
                // rarity Rare is refused when PityLootBoxesDic has no Rare, even if the ordinary
                // dictionary has one.
                if (!table->GetLootBoxSObjByType(entry.Subtype, entry.LootBoxRarity))
                    Fail(w, "no box for this rarity and subtype");
                cycle.LootBoxesList.push_back(entry);
            });
            // The cursor arithmetic runs modulo the cycle's length.
            if (cycle.LootBoxesList.empty()) Fail(at, "expected at least one entry");
            table->DropCycles.Set(LootBoxTierEnum(t), std::move(cycle));
        }
    } catch (const TableError& e) {
        // Returning here destroys the table together with the boxes read so far, so callers get a
        // complete table or none.
        engine::Debug::LogError(std::string("loot boxes: ") + e.what());
        return nullptr;
    } catch (const json::exception& e) {
        engine::Debug::LogError(std::string("loot boxes: ") + e.what());
        return nullptr;
    }
    return table;
}

bool LoadLootBoxAssets(engine::AssetDatabase& assets) {
    const std::optional<std::string> text = assets.ReadText("loot_boxes.json");
    if (!text) {
        engine::Debug::LogError("loot boxes: loot_boxes.json is missing; no loot box can be queued");
        return false;
    }
    std::unique_ptr<LootBoxesDropCycle> table = LoadLootBoxTables(*text);
    if (!table) return false;
    // Reached only with a table that passed the checks, so a refused file adds nothing to the
    // database.
    assets.Add(std::move(table));
    return true;
}
