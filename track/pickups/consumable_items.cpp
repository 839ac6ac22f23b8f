/*
 * Holds the table of pickup kinds: it builds the table from JSON text and answers lookups for an
 * item's data and for the coin kind of a nominal. Loading is all or nothing, as the first bad
 * entry logs an error and yields no table. Items are read before the nominals, because each
 * nominal must point to a coin that has an item entry. Later lookups log an error for a missing
 * key and return an empty result, which callers must check.
 */
#include "track/pickups/consumable_items.h"

#include <array>
#include <utility>

#include "core/data/table_reading.h"
#include "platform/engine/log.h"
#include "progression/economics_assets.h"

namespace {

// The size is written out, so it has to grow with the list; a count larger than the list would
// leave blank entries at the end.
constexpr std::array<std::pair<ConsumableItemsEnum, std::string_view>, 16> kNames{{
    {ConsumableItemsEnum::Battery, "Battery"},
    {ConsumableItemsEnum::Blueprint, "Blueprint"},
    {ConsumableItemsEnum::Nitro, "Nitro"},
    {ConsumableItemsEnum::Jerrycan, "Jerrycan"},
    {ConsumableItemsEnum::None, "None"},
    {ConsumableItemsEnum::CoinNickel, "CoinNickel"},
    {ConsumableItemsEnum::CoinBronze, "CoinBronze"},
    {ConsumableItemsEnum::CoinSilver, "CoinSilver"},
    {ConsumableItemsEnum::CoinGold, "CoinGold"},
    {ConsumableItemsEnum::CoinGoldGroup, "CoinGoldGroup"},
    {ConsumableItemsEnum::CoinsChest, "CoinsChest"},
    {ConsumableItemsEnum::CoinNickelGroup, "CoinNickelGroup"},
    {ConsumableItemsEnum::CoinBronzeGroup, "CoinBronzeGroup"},
    {ConsumableItemsEnum::CoinSilverGroup, "CoinSilverGroup"},
    {ConsumableItemsEnum::LootBox, "LootBox"},
    {ConsumableItemsEnum::HardCurrency, "HardCurrency"},
}};

}  // namespace

std::string_view ToString(ConsumableItemsEnum kind) {
    for (const auto& [k, name] : kNames) {
        if (k == kind) return name;
    }
    // A kind missing from the list reads the same as None itself.
    return "None";
}

namespace ScriptableObjects {

// The pointer leads into the table's own map, so it is good only while the table lives and the
// entry stays.
const ConsumableItem* ConsumableItemsContainerScriptableObj::Find(ConsumableItemsEnum kind) const {
    const auto it = ConsumableItems.find(kind);
    if (it == ConsumableItems.end()) {
        engine::Debug::LogError("items table: no entry for " + std::string(ToString(kind)));
        return nullptr;
    }
    return &it->second;
}

std::optional<ConsumableItemsEnum> ConsumableItemsContainerScriptableObj::NominalKind(int key) const {
    // Matches the exact key; there is no nearest nominal, so a gap in the map is an error and not
    // a smaller coin.
    const auto it = ValueToNominalMap.find(key);
    if (it == ValueToNominalMap.end()) {
        engine::Debug::LogError("items table: no coin kind for nominal " + std::to_string(key));
        return std::nullopt;
    }
    return it->second;
}

}  // namespace ScriptableObjects

std::unique_ptr<ScriptableObjects::ConsumableItemsContainerScriptableObj> LoadConsumableItemsTable(
    std::string_view jsonText) {
    using namespace table_reading;
    // With exceptions turned off, bad text comes back as a discarded value, which is why it is
    // checked here and not in the catch below.
    const json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded()) {
        engine::Debug::LogError("items table: not valid JSON; no pickups can be shown");
        return nullptr;
    }
    auto table = std::make_unique<ScriptableObjects::ConsumableItemsContainerScriptableObj>();
    table->name = "items";
    try {
        const json& items = Need(root, "ConsumableItems", "items");
        if (!items.is_object() || items.empty()) Fail("items.ConsumableItems", "expected a non-empty object");
        for (const auto& [name, entry] : items.items()) {
            const std::string where = "items.ConsumableItems." + name;
            const auto kind = ConsumableItemFromName(name);
            // None has a name of its own, so it must be refused apart from unknown names.
            if (!kind || *kind == ConsumableItemsEnum::None) Fail(where, "not a pickup kind");
            ScriptableObjects::ConsumableItem item;
            item.Prefab = Text(Need(entry, "Prefab", where), where + ".Prefab");
            if (item.Prefab.empty()) Fail(where + ".Prefab", "empty template path");
            item.Color = HexColor(Need(entry, "Color", where), where + ".Color");
            item.Value = Int(Need(entry, "Value", where), where + ".Value");
            table->ConsumableItems.emplace(*kind, std::move(item));
        }
        const json& nominals = Need(root, "ValueToNominalMap", "items");
        if (!nominals.is_object()) Fail("items.ValueToNominalMap", "expected an object");
        for (const auto& [key, value] : nominals.items()) {
            const std::string where = "items.ValueToNominalMap." + key;
            int nominal = 0;
            try {
                size_t used = 0;
                // Reading stops at the first character that is not a digit, so the count of used
                // characters matters: "12a" gives 12 with 2 of 3 used and is refused.
                nominal = std::stoi(key, &used);
                if (used != key.size()) Fail(where, "the key is not a whole number");
            } catch (const std::logic_error&) {
                Fail(where, "the key is not a whole number");
            }
            const auto kind = ConsumableItemFromName(Text(value, where));
            if (!kind || !IsCoin(*kind)) Fail(where, "expected a coin kind");
            // Guarantees that a kind found through a nominal also has a prefab, colour and value.
            if (!table->ConsumableItems.count(*kind)) Fail(where, "its coin kind has no entry in ConsumableItems");
            // Keeps the first entry if two keys read as the same number, such as "5" and "05".
            table->ValueToNominalMap.emplace(nominal, *kind);
        }
    } catch (const TableError& error) {
        engine::Debug::LogError(std::string("items table refused: ") + error.what());
        // The half-filled table is destroyed here, so no caller sees a partial one.
        return nullptr;
    }
    return table;
}
