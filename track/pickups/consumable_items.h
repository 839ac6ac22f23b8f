#pragma once
// What can lie on a track to be picked up, and the items table that says, for every kind, the
// object template that shows it, the colour of the burst when it is collected and what one
// pickup is worth. The table also maps the coin curve's nominal keys to coin kinds.
//
// The table is the data asset "items.json". A table that cannot be read is refused as a whole
// with one log line naming the member at fault, so a run never starts on half a table.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/consumable_items_enum.h"
#include "platform/engine/assets.h"
#include "platform/engine/color.h"

std::string_view ToString(ConsumableItemsEnum kind);
// The coin kinds, 1 to 9.
inline bool IsCoin(ConsumableItemsEnum kind) { return int(kind) >= 1 && int(kind) <= 9; }
inline bool IsFuel(ConsumableItemsEnum kind) {
    return kind == ConsumableItemsEnum::Jerrycan || kind == ConsumableItemsEnum::Battery;
}

namespace ScriptableObjects {

struct ConsumableItem {
    std::string Prefab;                            // object template path of the pickup (carries an ItemType)
    engine::Color Color = engine::Color::White();  // of the collect burst
    int Value = 0;                                 // what one pickup of this kind is worth
};

class ConsumableItemsContainerScriptableObj : public engine::DataAsset {
public:
    std::map<ConsumableItemsEnum, ConsumableItem> ConsumableItems;
    std::map<int, ConsumableItemsEnum> ValueToNominalMap;

    // Null, with a log line, for a kind the table lacks.
    const ConsumableItem* Find(ConsumableItemsEnum kind) const;
    // The coin kind of a nominal key; nullopt, with a log line, for a key the table lacks.
    std::optional<ConsumableItemsEnum> NominalKind(int key) const;
};

}  // namespace ScriptableObjects

// Reads "items.json"; null, with one log line, when the text is not a whole, valid table.
std::unique_ptr<ScriptableObjects::ConsumableItemsContainerScriptableObj> LoadConsumableItemsTable(
    std::string_view jsonText);
