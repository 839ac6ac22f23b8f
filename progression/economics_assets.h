#pragma once
// Reading the economy's data file (assets/economics.json): the base price tables of each price
// class of cars, what stunts pay, the coin denominations and the two placement curves of the
// coin dispenser. A file that is missing, not JSON, or holds a bad value is refused whole with
// one log line naming the fault; the game then keeps the values it already has.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"
#include "progression/economics_records.h"

struct EconomicsTables {
    std::vector<std::unique_ptr<EconomicsContainerScriptableObj>> containers;
    std::unique_ptr<EconomicsSettingsScriptableObj> settings;
};

// Nullopt (logged) when the text is not a well-formed economics file.
std::optional<EconomicsTables> LoadEconomicsTables(std::string_view jsonText);

// Reads "economics.json" from the asset folder into the asset database. False (logged) when the
// file is missing or refused; nothing is added then.
bool LoadEconomicsAssets(engine::AssetDatabase& assets);

// The name of a pickup kind as the data files write it; nullopt for an unknown name.
std::optional<ConsumableItemsEnum> ConsumableItemFromName(std::string_view name);
