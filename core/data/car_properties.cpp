/*
 * Turns the JSON text of the car table into checked records and answers small lookups on them.
 * LoadCarsTable parses the text, then reads equipment definitions, power types and cars in that
 * order, since each car entry stores a raw pointer to a definition already in the table. The
 * readers below it throw TableError through Fail at the first fault; the loader catches it, logs
 * it and returns null, so a caller gets a whole table or none. The lookups are linear scans, and
 * the pointers they return point into the table's own vectors, so they last only while the table
 * lives and those lists stay unchanged.
 */
#include "core/data/car_properties.h"

#include "core/data/table_reading.h"

#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/engine/log.h"

using nlohmann::json;

// The order is that of ComponentsPrices, which ReadCar fills in JSON order, so reordering the
// entries in the data reorders this list.
std::optional<std::vector<CarComponentsEnum>> CarProperties::GetComponentList() const {
    if (ComponentsPrices.empty()) return std::nullopt;
    std::vector<CarComponentsEnum> list;
    list.reserve(ComponentsPrices.size());
    for (const VehicleUpgradePrices& entry : ComponentsPrices) list.push_back(entry.CarComponent);
    return list;
}

// Counts Virtual prices only, over all steps of all components: steps of 100 and 250 Virtual plus
// one of 5 Real give 350. A car without component prices gives 0.
int CarProperties::GetSumOfComponentPrices() const {
    int sum = 0;
    for (const VehicleUpgradePrices& entry : ComponentsPrices) {
        for (const CurrencyPrice& price : entry.Prices) {
            if (price.Currency == CurrencyEnum::Virtual) sum += price.Price;
        }
    }
    return sum;
}

// Entries whose definition pointer is null are passed over rather than dereferenced. ReadCar also
// calls this on the half-filled car to detect a kind listed twice.
const EquipmentInfo* CarProperties::FindEquipment(EquipmentEnum kind) const {
    for (const EquipmentInfo& info : InventoryEquipment) {
        if (info.InventoryEquipment && info.InventoryEquipment->TypeName == kind) return &info;
    }
    return nullptr;
}

// A field holding three numbers counts as absent here, so asking for a vector by Number yields
// `fallback` instead of its first element. The map's transparent comparator lets the string_view
// be looked up without building a string.
float EquipmentTuning::Number(std::string_view name, float fallback) const {
    const auto it = fields.find(name);
    return it != fields.end() && it->second.size() == 1 ? it->second.front() : fallback;
}

// A single number is not spread over the three axes: a field stored as one value gives `fallback`.
glm::vec3 EquipmentTuning::Vector(std::string_view name, glm::vec3 fallback) const {
    const auto it = fields.find(name);
    if (it == fields.end() || it->second.size() != 3) return fallback;
    return {it->second[0], it->second[1], it->second[2]};
}

const CarProperties* CarsPropertiesScriptableObject::Find(CarsEnum car) const {
    for (const CarProperties& props : carProperties) {
        if (props.type == car) return &props;
    }
    return nullptr;
}

namespace {

using namespace table_reading;

// NamedEnum casts a name's position in these arrays to the enum, so their order must follow the
// enum values: "Electric" sits at index 1 because PowerType::Electric is 1. Inserting or sorting
// names would silently change what existing data means.
constexpr std::array<const char*, 2> kPowerTypes = {"Fuel", "Electric"};
constexpr std::array<const char*, 4> kAccess = {"Locked", "Unlocked", "Hidden", "Rented"};
constexpr std::array<const char*, 5> kRarity = {"Common", "Uncommon", "Rare", "Elite", "Legendary"};
constexpr std::array<const char*, 4> kColorStates = {"Unlocked", "Purchased", "Locked", "Applied"};
constexpr std::array<const char*, 2> kCurrencies = {"Virtual", "Real"};

// Fail is [[noreturn]], so no return is needed after it: an unknown name leaves by exception and
// never becomes a default car.
CarsEnum Car(const json& j, const std::string& where) {
    if (!j.is_string()) Fail(where, "expected a car name");
    if (auto car = CarFromName(j.get<std::string>())) return *car;
    Fail(where, "unknown car \"" + j.get<std::string>() + "\"");
}

EquipmentEnum Equipment(const json& j, const std::string& where) {
    if (!j.is_string()) Fail(where, "expected an equipment name");
    if (auto kind = EquipmentFromName(j.get<std::string>())) return *kind;
    Fail(where, "unknown equipment \"" + j.get<std::string>() + "\"");
}

CarComponentsEnum Component(const json& j, const std::string& where) {
    if (!j.is_string()) Fail(where, "expected a component name");
    if (auto c = ComponentFromName(j.get<std::string>())) return *c;
    Fail(where, "unknown component \"" + j.get<std::string>() + "\"");
}

// Car figures are never negative, and nothing in the table is larger than a thousand.
float Float(const json& j, const std::string& where) { return table_reading::Float(j, where, 0.0, 1000.0); }

// A field is a number or a list of three; names other than the curve and bounds are the kind's.
EquipmentTuning ReadTuning(const json& j, const std::string& where) {
    EquipmentTuning t;
    t.ProgressCurve = Curve(Need(j, "Curve", where), where + ".Curve");
    // Qualified on purpose of range: the unqualified Float of this namespace hides the shared one
    // and accepts only 0 to 1000, while tuning values may be negative and reach a billion either
    // way.
    t.Min = table_reading::Float(Need(j, "Min", where), where + ".Min");
    t.Max = table_reading::Float(Need(j, "Max", where), where + ".Max");
    // Every key other than the three fixed ones is taken as a setting of the kind, so a misspelt
    // setting name is not refused here; it is stored, and a lookup under the right name gives its
    // fallback.
    for (const auto& [key, value] : j.items()) {
        if (key == "Curve" || key == "Min" || key == "Max") continue;
        const std::string at = where + "." + key;
        std::vector<float> numbers;
        // The stored length records the shape that Number and Vector test later: 2.5 becomes one
        // element, [0, 1, 0] becomes three. An array of any other length, even one, is refused.
        if (value.is_number()) {
            numbers.push_back(table_reading::Float(value, at));
        } else if (value.is_array() && value.size() == 3) {
            for (const json& n : value) numbers.push_back(table_reading::Float(n, at));
        } else {
            Fail(at, "expected a number or three numbers");
        }
        t.fields.emplace(key, std::move(numbers));
    }
    return t;
}

std::unique_ptr<EquipmentScriptableObj> ReadEquipment(const json& j, const std::string& where) {
    auto e = std::make_unique<EquipmentScriptableObj>();
    e->TypeName = Equipment(Need(j, "TypeName", where), where + ".TypeName");
    // The asset name is derived from the kind and has no JSON member of its own.
    e->name = std::string(ToString(e->TypeName));
    e->Rarity = NamedEnum<RarityEnum>(Need(j, "Rarity", where), where + ".Rarity", kRarity);
    e->ItemSprite = Text(Need(j, "ItemSprite", where), where + ".ItemSprite");
    e->ItemSpriteBlueprint = Text(Need(j, "ItemSpriteBlueprint", where), where + ".ItemSpriteBlueprint");
    e->Title = Text(Need(j, "Title", where), where + ".Title");
    e->Description = Text(Need(j, "Description", where), where + ".Description");
    e->prefab = Text(Need(j, "prefab", where), where + ".prefab");
    e->prefabCard = Text(Need(j, "prefabCard", where), where + ".prefabCard");
    // Without this member the level list stays empty. Element order is kept, so the index of an
    // entry is its level.
    EachOptional(j, "EquipmentLevelsList", where, [&](const json& level, const std::string& at) {
        e->EquipmentLevelsList.push_back({Int(Need(level, "StuckToUpgrade", at), at + ".StuckToUpgrade")});
    });
    // The presence test must come first, because operator[] on a const json object requires the
    // key to exist. A missing member leaves Tuning as nullopt, whereas an explicit null counts as
    // present and is refused by ReadTuning.
    if (j.contains("Tuning")) e->Tuning = ReadTuning(j["Tuning"], where + ".Tuning");
    return e;
}

CarProperties ReadCar(const json& j, const std::string& where, const CarsPropertiesScriptableObject& table) {
    CarProperties car;
    car.type = Car(Need(j, "type", where), where + ".type");
    // From here on messages carry the car's name beside its index, which is possible only once the
    // type has been read; that is why the type comes first and reports with plain `where`.
    const std::string at = where + " (" + std::string(ToString(car.type)) + ")";
    car.powerType = NamedEnum<PowerType>(Need(j, "powerType", at), at + ".powerType", kPowerTypes);
    car.access = NamedEnum<VehicleAccess>(Need(j, "access", at), at + ".access", kAccess);
    car.Rarity = NamedEnum<RarityEnum>(Need(j, "Rarity", at), at + ".Rarity", kRarity);
    car.Price = Int(Need(j, "Price", at), at + ".Price");
    car.RentPrice = Int(Need(j, "RentPrice", at), at + ".RentPrice");
    car.Keys.KeysNum = Int(Need(j, "Keys", at), at + ".Keys");
    car.EconomicsContaierSO = Text(Need(j, "EconomicsContaierSO", at), at + ".EconomicsContaierSO");
    car.ComponentPriceMultiplier = Float(Need(j, "ComponentPriceMultiplier", at), at + ".ComponentPriceMultiplier");
    car.EquipmentPriceMultiplier = Float(Need(j, "EquipmentPriceMultiplier", at), at + ".EquipmentPriceMultiplier");
    car.EquipmentNumMultiplier = Float(Need(j, "EquipmentNumMultiplier", at), at + ".EquipmentNumMultiplier");
    EachOptional(j, "ComponentsPrices", at, [&](const json& entry, const std::string& w) {
        VehicleUpgradePrices prices;
        prices.CarComponent = Component(Need(entry, "CarComponent", w), w + ".CarComponent");
        EachOptional(entry, "Prices", w, [&](const json& p, const std::string& pw) {
            CurrencyPrice price;
            // A price may be written as an object or as a bare integer, which keeps the default
            // Virtual currency: [500, {"Currency": "Real", "Price": 3}] gives 500 Virtual, then 3
            // Real. Position in the list is the upgrade step, so order matters.
            if (p.is_object()) {
                price.Currency = NamedEnum<CurrencyEnum>(Need(p, "Currency", pw), pw + ".Currency", kCurrencies);
                price.Price = Int(Need(p, "Price", pw), pw + ".Price");
            } else {
                price.Price = Int(p, pw);
            }
            prices.Prices.push_back(price);
        });
        car.ComponentsPrices.push_back(std::move(prices));
    });
    EachOptional(j, "colors", at, [&](const json& c, const std::string& w) {
        ColorScheme scheme;
        scheme.colorR = HexColor(Need(c, "colorR", w), w + ".colorR");
        scheme.colorG = HexColor(Need(c, "colorG", w), w + ".colorG");
        scheme.colorB = HexColor(Need(c, "colorB", w), w + ".colorB");
        scheme.price = Int(Need(c, "price", w), w + ".price");
        scheme.peaces = Int(Need(c, "peaces", w), w + ".peaces");
        scheme.carColorState =
            NamedEnum<CarColorState>(Need(c, "carColorState", w), w + ".carColorState", kColorStates);
        scheme.colorRarity = NamedEnum<RarityEnum>(Need(c, "colorRarity", w), w + ".colorRarity", kRarity);
        car.colors.push_back(scheme);
    });
    EachOptional(j, "InventoryEquipment", at, [&](const json& e, const std::string& w) {
        const EquipmentEnum kind = Equipment(Need(e, "Type", w), w + ".Type");
        EquipmentInfo info;
        // The raw pointer stays valid when equipmentDefinitions grows or the table is handed to
        // the caller, since each definition is a separate heap object. At most one can match,
        // because the loader refuses a second definition of a kind.
        for (const auto& def : table.equipmentDefinitions) {
            if (def->TypeName == kind) info.InventoryEquipment = def.get();
        }
        if (!info.InventoryEquipment) Fail(w, "no definition of equipment " + std::string(ToString(kind)));
        // Checked before the push, so the entry cannot find itself.
        if (car.FindEquipment(kind)) Fail(w, std::string(ToString(kind)) + " is listed twice");
        EachOptional(e, "Prices", w, [&](const json& p, const std::string& pw) { info.Prices.push_back(Int(p, pw)); });
        car.InventoryEquipment.push_back(std::move(info));
    });
    return car;
}

}  // namespace

std::unique_ptr<CarsPropertiesScriptableObject> LoadCarsTable(std::string_view jsonText, std::string* error) {
    // Reports a failure to the log and, if the caller passed a string, to `error`. On success
    // `error` is left untouched, so the null result is the signal to test.
    auto fail = [&](const std::string& why) {
        engine::Debug::LogError("car table: " + why);
        if (error) *error = why;
    };
    // With exceptions switched off, malformed text comes back as a discarded value, which is why
    // this stands outside the try block.
    const json j = json::parse(jsonText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        fail("not a JSON object");
        return nullptr;
    }
    auto table = std::make_unique<CarsPropertiesScriptableObject>();
    table->name = "CarsProperties";
    try {
        EachOptional(j, "equipment", "equipment", [&](const json& e, const std::string& w) {
            auto def = ReadEquipment(e, w);
            // Compared before the definition is added, which keeps kinds unique for the pointer
            // search in ReadCar.
            for (const auto& other : table->equipmentDefinitions) {
                if (other->TypeName == def->TypeName) Fail(w, "equipment defined twice");
            }
            table->equipmentDefinitions.push_back(std::move(def));
        });
        if (const auto it = j.find("powerTypes"); it != j.end()) {
            if (!it->is_object()) Fail("powerTypes", "expected an object");
            for (const auto& [name, props] : it->items()) {
                const std::string w = "powerTypes." + name;
                // The object's key is wrapped in a json string so that NamedEnum can check it like
                // any other enum name.
                const PowerType type = NamedEnum<PowerType>(json(name), w, kPowerTypes);
                PowerTypeProperties p;
                p.Color = HexColor(Need(props, "Color", w), w + ".Color");
                p.SmallIcon = Text(Need(props, "SmallIcon", w), w + ".SmallIcon");
                p.BigIcon = Text(Need(props, "BigIcon", w), w + ".BigIcon");
                table->PowerTypesProps.Set(type, p);
            }
        }
        // Like the other two sections, this one may be absent, which leaves its part of the table
        // empty without an error.
        EachOptional(j, "cars", "cars", [&](const json& c, const std::string& w) {
            CarProperties car = ReadCar(c, w, *table);
            if (table->Find(car.type)) Fail(w, std::string(ToString(car.type)) + " is listed twice");
            table->carProperties.push_back(std::move(car));
        });
    } catch (const TableError& e) {
        fail(e.what());
        return nullptr;
    } catch (const json::exception& e) {
        // Catches errors raised by the JSON library itself, so they too end in a null result
        // instead of escaping to the caller.
        fail(e.what());
        return nullptr;
    }
    return table;
}
