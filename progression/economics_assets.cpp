/*
 * Turns the text of economics.json into price containers and one settings object, then hands them
 * to the asset database. LoadEconomicsAssets fetches the text, LoadEconomicsTables parses and
 * checks it, and the small readers above each convert one value or list. The readers carry a path
 * such as "Stunts.JumpValue" beside the value, so a refusal can name the spot. A bad value leaves
 * them through Fail, and the catch blocks in LoadEconomicsTables turn that into a log line and
 * nullopt. Assets are added only after the whole text has passed.
 */
#include "progression/economics_assets.h"

#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/data/table_reading.h"
#include "platform/engine/log.h"

namespace {

using namespace table_reading;

// Names are matched by exact, case-sensitive text, so "coingold" finds nothing. "None" is a listed
// name too, so a denomination may use it.
constexpr std::pair<const char*, ConsumableItemsEnum> kItemNames[] = {
    {"Battery", ConsumableItemsEnum::Battery},
    {"Blueprint", ConsumableItemsEnum::Blueprint},
    {"Nitro", ConsumableItemsEnum::Nitro},
    {"Jerrycan", ConsumableItemsEnum::Jerrycan},
    {"None", ConsumableItemsEnum::None},
    {"CoinNickel", ConsumableItemsEnum::CoinNickel},
    {"CoinBronze", ConsumableItemsEnum::CoinBronze},
    {"CoinSilver", ConsumableItemsEnum::CoinSilver},
    {"CoinGold", ConsumableItemsEnum::CoinGold},
    {"CoinGoldGroup", ConsumableItemsEnum::CoinGoldGroup},
    {"CoinsChest", ConsumableItemsEnum::CoinsChest},
    {"CoinNickelGroup", ConsumableItemsEnum::CoinNickelGroup},
    {"CoinBronzeGroup", ConsumableItemsEnum::CoinBronzeGroup},
    {"CoinSilverGroup", ConsumableItemsEnum::CoinSilverGroup},
    {"LootBox", ConsumableItemsEnum::LootBox},
    {"HardCurrency", ConsumableItemsEnum::HardCurrency},
};

// A finite number in [min, max].
float Real(const json& j, const std::string& where, double min, double max) {
    if (!j.is_number()) Fail(where, "expected a number");
    const double v = j.get<double>();
    // NaN compares false with both bounds, so it needs the isfinite test. The range is checked on
    // the double, before the narrowing to float.
    if (!std::isfinite(v) || v < min || v > max) Fail(where, j.dump() + " is out of range");
    return float(v);
}

CarComponentsEnum Component(const json& j, const std::string& where) {
    if (auto c = ComponentFromName(Text(j, where))) return *c;
    // No return follows this call, so the function relies on Fail never coming back.
    Fail(where, "unknown component \"" + j.get<std::string>() + "\"");
}

EquipmentEnum Equipment(const json& j, const std::string& where) {
    if (auto kind = EquipmentFromName(Text(j, where))) return *kind;
    Fail(where, "unknown equipment \"" + j.get<std::string>() + "\"");
}

std::vector<int> Prices(const json& j, const std::string& where) {
    std::vector<int> prices;
    EachOptional(j, "Prices", where, [&](const json& p, const std::string& at) { prices.push_back(Int(p, at)); });
    // A list that yielded no element ends here, so callers can count on a price at index 0.
    if (prices.empty()) Fail(where + ".Prices", "expected at least one price");
    return prices;
}

std::unique_ptr<EconomicsContainerScriptableObj> ReadContainer(const json& j, const std::string& where) {
    auto c = std::make_unique<EconomicsContainerScriptableObj>();
    c->name = Text(Need(j, "name", where), where + ".name");
    c->CoinsNum = Int(Need(j, "CoinsNum", where), where + ".CoinsNum");
    c->BlueprintsNum = Int(Need(j, "BlueprintsNum", where), where + ".BlueprintsNum");
    EachOptional(j, "BaseComponentsPrices", where, [&](const json& e, const std::string& at) {
        VehicleUpgradePrices entry;
        entry.CarComponent = Component(Need(e, "CarComponent", at), at + ".CarComponent");
        // The file gives bare numbers and each becomes a Virtual currency price: [100, 250] turns
        // into {Virtual, 100} and {Virtual, 250}. The order must stay, because the position in the
        // list is the grade.
        for (int price : Prices(e, at)) entry.Prices.push_back({CurrencyEnum::Virtual, price});
        c->BaseComponentsPrices.push_back(std::move(entry));
    });
    EachOptional(j, "BaseEquipmentPrices", where, [&](const json& e, const std::string& at) {
        EquipmentPrice entry;
        entry.Type = Equipment(Need(e, "Type", at), at + ".Type");
        entry.Prices = Prices(e, at);
        c->BaseEquipmentPrices.push_back(std::move(entry));
    });
    return c;
}

// `key` is both the member looked up in the root object and the start of the error path, as the
// curves sit at the top level of the file.
engine::AnimationCurve Curve(const json& j, const char* key) {
    std::vector<engine::Keyframe> keys;
    EachOptional(j, key, key, [&](const json& k, const std::string& at) {
        engine::Keyframe frame;
        frame.time = Real(Need(k, "time", at), at + ".time", -1e9, 1e9);
        frame.value = Real(Need(k, "value", at), at + ".value", -1e9, 1e9);
        // Tangents may be left out, and the frame then keeps the value Keyframe starts with. The
        // contains test must come first, because operator[] on a const json requires the key to
        // exist.
        if (k.contains("inTangent")) frame.inTangent = Real(k["inTangent"], at + ".inTangent", -1e9, 1e9);
        if (k.contains("outTangent")) frame.outTangent = Real(k["outTangent"], at + ".outTangent", -1e9, 1e9);
        keys.push_back(frame);
    });
    if (keys.empty()) Fail(key, "expected at least one key");
    return engine::AnimationCurve(std::move(keys));
}

}  // namespace

std::optional<ConsumableItemsEnum> ConsumableItemFromName(std::string_view name) {
    for (const auto& [text, kind] : kItemNames) {
        if (name == text) return kind;
    }
    return std::nullopt;
}

std::optional<EconomicsTables> LoadEconomicsTables(std::string_view jsonText) {
    // With exceptions switched off, a syntax error comes back as a discarded value instead of a
    // throw, so this call can stand outside the try block.
    const json j = json::parse(jsonText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Debug::LogError("economics: not a JSON object");
        return std::nullopt;
    }
    // Filled step by step but returned only at the end, so a failure halfway destroys what was
    // read so far.
    EconomicsTables tables;
    tables.settings = std::make_unique<EconomicsSettingsScriptableObj>();
    tables.settings->name = "Economics";
    try {
        EachOptional(j, "containers", "containers", [&](const json& c, const std::string& at) {
            auto container = ReadContainer(c, at);
            // Each new container is compared with those already accepted, so the error path points
            // at the later of two equal names.
            for (const auto& other : tables.containers) {
                if (other->name == container->name) Fail(at, "\"" + container->name + "\" is listed twice");
            }
            tables.containers.push_back(std::move(container));
        });
        if (tables.containers.empty()) Fail("containers", "expected at least one price table");
        const json& stunts = Need(j, "Stunts", "economics");
        tables.settings->Stunts.JumpValue = Real(Need(stunts, "JumpValue", "Stunts"), "Stunts.JumpValue", 0.0, 1e6);
        tables.settings->Stunts.FlipValue = Int(Need(stunts, "FlipValue", "Stunts"), "Stunts.FlipValue");
        EachOptional(j, "DenominationList", "DenominationList", [&](const json& d, const std::string& at) {
            Denomination entry;
            const std::string kindName = Text(Need(d, "denomination", at), at + ".denomination");
            const auto kind = ConsumableItemFromName(kindName);
            if (!kind) Fail(at + ".denomination", "unknown item \"" + kindName + "\"");
            entry.denomination = *kind;
            entry.Proportion = Int(Need(d, "Proportion", at), at + ".Proportion");
            entry.Value = Int(Need(d, "Value", at), at + ".Value");
            entry.Amount = Int(Need(d, "Amount", at), at + ".Amount");
            tables.settings->DenominationList.push_back(entry);
        });
        tables.settings->CoinTrackIndexToNominal = Curve(j, "CoinTrackIndexToNominal");
        tables.settings->LootboxCollectedToDropIndex = Curve(j, "LootboxCollectedToDropIndex");
    } catch (const TableError& e) {
        engine::Debug::LogError(std::string("economics: ") + e.what());
        return std::nullopt;
    } catch (const json::exception& e) {
        // Errors thrown by the JSON library itself, such as a get with the wrong type, are not
        // TableErrors and would otherwise escape to the caller.
        engine::Debug::LogError(std::string("economics: ") + e.what());
        return std::nullopt;
    }
    return tables;
}

bool LoadEconomicsAssets(engine::AssetDatabase& assets) {
    const std::optional<std::string> text = assets.ReadText("economics.json");
    if (!text) {
        engine::Debug::LogError("economics: economics.json is missing; prices and stunt rewards keep their defaults");
        return false;
    }
    std::optional<EconomicsTables> tables = LoadEconomicsTables(*text);
    if (!tables) return false;
    // Nothing has been added before this point, so a refused file leaves the database as it was.
    // Ownership is handed over by move, so `tables` is not to be used afterwards.
    for (auto& container : tables->containers) assets.Add(std::move(container));
    assets.Add(std::move(tables->settings));
    return true;
}
