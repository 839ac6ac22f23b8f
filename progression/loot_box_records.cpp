#include "progression/loot_box_records.h"

#include <array>
#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/data/table_reading.h"
#include "platform/engine/log.h"

DateTime LootBoxScriptableObj::GetDeliveryTime(DateTime now) const {
    const std::chrono::duration<double, std::ratio<60>> wait(std::isfinite(MinutesToUnlock) ? MinutesToUnlock : 0.0);
    return now + std::chrono::duration_cast<DateTime::duration>(wait);
}

const LootBoxScriptableObj* LootBoxesDropCycle::GetLootBoxSObjByType(LootBoxSubtype subtype, RarityEnum rarity) const {
    const LootBoxesDictionary& dictionary = subtype == LootBoxSubtype::Pity     ? PityLootBoxesDic
                                            : subtype == LootBoxSubtype::Newbie ? NewbieLootBoxesDic
                                                                                : LootBoxesDic;
    const LootBoxScriptableObj* const* box = dictionary.Find(rarity);
    return box ? *box : nullptr;
}

namespace {

using namespace table_reading;

constexpr std::array<const char*, 5> kTiers = {"Tier1", "Tier2", "Tier3", "Tier4", "Tier5"};
constexpr std::array<const char*, 5> kRarity = {"Common", "Uncommon", "Rare", "Elite", "Legendary"};
constexpr std::array<const char*, 3> kSubtypes = {"None", "Newbie", "Pity"};

std::unique_ptr<LootBoxScriptableObj> ReadBox(const json& j, const std::string& where) {
    auto box = std::make_unique<LootBoxScriptableObj>();
    box->name = Text(Need(j, "name", where), where + ".name");
    box->Tier = NamedEnum<LootBoxTierEnum>(Need(j, "Tier", where), where + ".Tier", kTiers);
    box->RarityType = NamedEnum<RarityEnum>(Need(j, "RarityType", where), where + ".RarityType", kRarity);
    const json& minutes = Need(j, "MinutesToUnlock", where);
    if (!minutes.is_number() || !(minutes.get<double>() >= 0.0 && minutes.get<double>() <= 60.0 * 24 * 365))
        Fail(where + ".MinutesToUnlock", "expected minutes from 0 to a year");
    box->MinutesToUnlock = minutes.get<float>();
    box->Name = Text(Need(j, "Name", where), where + ".Name");
    box->Title = Text(Need(j, "Title", where), where + ".Title");
    box->Description = Text(Need(j, "Description", where), where + ".Description");
    box->Sprite = Text(Need(j, "Sprite", where), where + ".Sprite");
    box->SmallIconId = Text(Need(j, "SmallIconId", where), where + ".SmallIconId");
    box->LargeIconId = Text(Need(j, "LargeIconId", where), where + ".LargeIconId");
    return box;
}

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
        for (const auto& box : table.boxes) {
            if (box->name == name) found = box.get();
        }
        if (!found) Fail(at, "no box \"" + name + "\"");
        out.Set(rarity, found);
    }
}

}  // namespace

std::unique_ptr<LootBoxesDropCycle> LoadLootBoxTables(std::string_view jsonText) {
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
            for (const auto& other : table->boxes) {
                if (other->name == box->name) Fail(at, "\"" + box->name + "\" is listed twice");
            }
            table->boxes.push_back(std::move(box));
        });
        for (const char* key : {"LootBoxesDic", "NewbieLootBoxesDic", "PityLootBoxesDic"}) ReadDictionary(j, key, *table);
        // An empty slot resolves to the ordinary box of its rarity, so every rarity needs one.
        for (size_t r = 0; r < kRarity.size(); ++r) {
            if (!table->LootBoxesDic.Find(RarityEnum(r))) Fail("LootBoxesDic", std::string("no ") + kRarity[r] + " box");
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
                if (!table->GetLootBoxSObjByType(entry.Subtype, entry.LootBoxRarity))
                    Fail(w, "no box for this rarity and subtype");
                cycle.LootBoxesList.push_back(entry);
            });
            // The cursor arithmetic runs modulo the cycle's length.
            if (cycle.LootBoxesList.empty()) Fail(at, "expected at least one entry");
            table->DropCycles.Set(LootBoxTierEnum(t), std::move(cycle));
        }
    } catch (const TableError& e) {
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
    assets.Add(std::move(table));
    return true;
}
