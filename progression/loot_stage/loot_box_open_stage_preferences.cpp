/*
 * Turns the stage's JSON text into one preferences object, or into null when a part of it fails a
 * check. Each reader fills its own part and reports a bad field through Fail, whose TableError
 * ends the load in LoadLootBoxStagePreferences with one log line. The layouts are checked against
 * the places, so the places must be read before them. LoadLootBoxStageAssets fetches the text and
 * hands the asset database a finished object, never a half-filled one.
 */
#include "progression/loot_stage/loot_box_open_stage_preferences.h"

#include <algorithm>
#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/data/table_reading.h"
#include "platform/engine/log.h"

namespace {

using namespace table_reading;

// The order must follow LootType's values: ReadTemplates casts the index straight to the enum, so
// swapping two names would give each type the other's card template.
constexpr std::array<const char*, kLootTypesCount> kLootTypes = {"Coins", "HardCurrency", "Blueprint", "CarKey",
                                                                 "CarPaint"};
// Also indexed by enum value: ReadKeyValues casts the position to RarityEnum, so "Rare" at index 2
// fills the entry of value 2.
constexpr std::array<const char*, 5> kRarity = {"Common", "Uncommon", "Rare", "Elite", "Legendary"};
// ReadPlaces takes index 0 for Odd and the other for Even; these positions are not EvenOdd's own
// values, which are 1 and 2.
constexpr std::array<const char*, 2> kSets = {"Odd", "Even"};

LootCardPlace ReadPlace(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 4) Fail(where, "expected [x, y, z, scale]");
    return {{Float(j[0], where), Float(j[1], where), Float(j[2], where)}, Float(j[3], where + " scale", 0.01, 100.0)};
}

void ReadTemplates(const json& j, LootBoxOpenStagePreferences& prefs) {
    const json& templates = Need(j, "LootCardPrefabs", "loot box stage");
    for (size_t t = 0; t < kLootTypes.size(); ++t) {
        const std::string at = std::string("LootCardPrefabs.") + kLootTypes[t];
        const std::string path = Text(Need(templates, kLootTypes[t], "LootCardPrefabs"), at);
        if (path.empty()) Fail(at, "expected a template path");
        prefs.LootCardPrefabs.Set(LootType(t), path);
    }
}

void ReadPlaces(const json& j, LootBoxOpenStagePreferences& prefs) {
    const json& sets = Need(j, "cardsFinalPos", "loot box stage");
    for (size_t s = 0; s < kSets.size(); ++s) {
        const std::string at = std::string("cardsFinalPos.") + kSets[s];
        const json& list = Need(sets, kSets[s], "cardsFinalPos");
        if (!list.is_array() || list.empty()) Fail(at, "expected a list of places");
        std::vector<LootCardPlace> places;
        for (size_t i = 0; i < list.size(); ++i)
            places.push_back(ReadPlace(list[i], at + "[" + std::to_string(i) + "]"));
        prefs.cardsFinalPos.Set(s == 0 ? EvenOdd::Odd : EvenOdd::Even, std::move(places));
    }
}

// Every count from 1 to the most cards a box holds places each of its cards on its own place of
// the set of its parity.
void ReadLayouts(const json& j, LootBoxOpenStagePreferences& prefs) {
    const json& remap = Need(j, "CardsFinalPosRemap", "loot box stage");
    for (int n = 1; n <= LootBoxOpenStagePreferences::kMaxCards; ++n) {
        const std::string key = std::to_string(n);
        const std::string at = "CardsFinalPosRemap." + key;
        const json& list = Need(remap, key.c_str(), "CardsFinalPosRemap");
        if (!list.is_array() || int(list.size()) != n) Fail(at, "expected " + key + " place indices");
        // Dereferenced without a check because ReadPlaces has already set both parities. Count 3
        // looks in the Odd set, and a list of [1, 0, 2] there rests card 0 on place 1, card 1 on
        // place 0 and card 2 on place 2.
        const std::vector<LootCardPlace>& places = *prefs.cardsFinalPos.Find(n % 2 ? EvenOdd::Odd : EvenOdd::Even);
        std::vector<int> indices;
        for (size_t i = 0; i < list.size(); ++i) {
            const int p = Int(list[i], at + "[" + std::to_string(i) + "]");
            // A negative index turns into a huge size_t, so this one comparison refuses it
            // together with those past the end.
            if (size_t(p) >= places.size())
                Fail(at + "[" + std::to_string(i) + "]",
                     "no place " + std::to_string(p) + " in the " + (n % 2 ? "Odd" : "Even") + " set");
            // A place used twice would lay two cards of one box on top of each other.
            if (std::find(indices.begin(), indices.end(), p) != indices.end())
                Fail(at + "[" + std::to_string(i) + "]", "place " + std::to_string(p) + " is given twice");
            indices.push_back(p);
        }
        prefs.CardsFinalPosRemap.Set(n, std::move(indices));
    }
}

void ReadKeyValues(const json& j, LootBoxOpenStagePreferences& prefs) {
    const json& values = Need(j, "CarKeyValue", "loot box stage");
    for (size_t r = 0; r < kRarity.size(); ++r) {
        const std::string at = std::string("CarKeyValue.") + kRarity[r];
        const json& entry = Need(values, kRarity[r], "CarKeyValue");
        const LootType type = NamedEnum<LootType>(Need(entry, "Type", at), at + ".Type", kLootTypes);
        // A key is exchanged for money: a card of a car would need a car of its own.
        if (type != LootType::Coins && type != LootType::HardCurrency)
            Fail(at + ".Type", "expected Coins or HardCurrency");
        // The amount has a floor of 1, so no exchanged key becomes a reward of nothing.
        prefs.CarKeyValue.Set(RarityEnum(r), LootCardReward(type, Int(Need(entry, "Amount", at), at + ".Amount", 1)));
    }
}

}  // namespace

std::unique_ptr<LootBoxOpenStagePreferences> LoadLootBoxStagePreferences(std::string_view jsonText) {
    // With exceptions turned off, malformed text comes back as a discarded value, which is tested
    // below together with valid JSON that is not an object.
    const json j = json::parse(jsonText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Debug::LogError("loot box stage: not a JSON object");
        return nullptr;
    }
    auto prefs = std::make_unique<LootBoxOpenStagePreferences>();
    prefs->name = "LootBoxOpenStagePreferences";
    try {
        ReadTemplates(j, *prefs);
        ReadPlaces(j, *prefs);
        ReadLayouts(j, *prefs);
        ReadKeyValues(j, *prefs);
        prefs->delayAfterAllLootReveal =
            Float(Need(j, "delayAfterAllLootReveal", "loot box stage"), "delayAfterAllLootReveal", 0.0, 60.0);
        prefs->lootCardAnimationCurve =
            Curve(Need(j, "lootCardAnimationCurve", "loot box stage"), "lootCardAnimationCurve");
        // The card moves divide by it.
        prefs->lootCardAnimationDuration =
            Float(Need(j, "lootCardAnimationDuration", "loot box stage"), "lootCardAnimationDuration", 0.01, 10.0);
    } catch (const TableError& e) {
        engine::Debug::LogError(std::string("loot box stage: ") + e.what());
        return nullptr;
    }
    return prefs;
}

bool LoadLootBoxStageAssets(engine::AssetDatabase& assets) {
    const std::optional<std::string> text = assets.ReadText("loot_box_stage.json");
    if (!text) {
        engine::Debug::LogError("loot box stage: loot_box_stage.json is missing; boxes open without the stage");
        return false;
    }
    std::unique_ptr<LootBoxOpenStagePreferences> prefs = LoadLootBoxStagePreferences(*text);
    // No log here: the parser has already written the line naming what it refused.
    if (!prefs) return false;
    assets.Add(std::move(prefs));
    return true;
}
