#pragma once
// The car table: one read-only design record per car (CarProperties), gathered in the data asset
// CarsPropertiesScriptableObject and read from assets/cars.json. The run, the garage, the loot
// boxes and the economy read these records; nothing at run time changes them.
//
// Equipment definitions (EquipmentScriptableObj) are assets of their own, one per kind, held by
// the same table file; a car's equipment list points at them.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "core/patterns/serialized_dictionary.h"
#include "core/patterns/singleton_scriptable_object.h"
#include "core/save/save_enums.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/color.h"

enum class PowerType : int32_t { Fuel = 0, Electric = 1 };
enum class CarPrefabType : int32_t { Garage = 0, Track = 1, Card = 2 };
enum class CurrencyEnum : int32_t { Virtual = 0, Real = 1 };

struct CurrencyPrice {
    CurrencyEnum Currency = CurrencyEnum::Virtual;
    int Price = 0;
};

// Prices of one upgradable component: element n takes the purchased grade from n to n + 1.
struct VehicleUpgradePrices {
    CarComponentsEnum CarComponent = CarComponentsEnum::Engine;
    std::vector<CurrencyPrice> Prices;
};

// How one kind of equipment grows with its level and how it behaves on the car. The kind's value
// at level L is Lerp(`Min`, `Max`, g) with g = `ProgressCurve`(L / 10) clamped to 0..1. The named
// fields are the kind's own settings (durations, forces, thresholds, angles): a number, or three
// numbers for a vector.
struct EquipmentTuning {
    engine::AnimationCurve ProgressCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    float Min = 0.0f;
    float Max = 0.0f;
    std::map<std::string, std::vector<float>, std::less<>> fields;

    // The field's number; `fallback` when the table has no such field.
    float Number(std::string_view name, float fallback) const;
    // The field's vector; `fallback` when the table has no such field of three numbers.
    glm::vec3 Vector(std::string_view name, glm::vec3 fallback) const;
};

struct EquipmentLevels {
    int StuckToUpgrade = 0;  // blueprint parts needed to leave this level
};

// One kind of equipment. Sprites and models are named by resource path.
class EquipmentScriptableObj : public ResettableScriptableObject {
public:
    RarityEnum Rarity = RarityEnum::Common;
    EquipmentEnum TypeName = EquipmentEnum::Spikes;
    std::string ItemSprite;
    std::string ItemSpriteBlueprint;
    std::string Title;        // localisation key
    std::string Description;  // localisation key
    std::string prefab;
    std::string prefabCard;
    std::vector<EquipmentLevels> EquipmentLevelsList;
    // None: the kind is never fitted to a car.
    std::optional<EquipmentTuning> Tuning;

    void Reset() override {}
};

// One equipment kind a car can carry: element n of Prices is the coin price of the upgrade from
// level n.
struct EquipmentInfo {
    EquipmentScriptableObj* InventoryEquipment = nullptr;
    std::vector<int> Prices;
};

struct CarKey {
    int KeysNum = 0;
};

struct ColorScheme {
    engine::Color colorR;
    engine::Color colorG;
    engine::Color colorB;
    int price = 0;
    int peaces = 0;
    CarColorState carColorState = CarColorState::Unlocked;
    RarityEnum colorRarity = RarityEnum::Common;
};

struct CarProperties {
    // The divisor of the car level.
    static constexpr int componentsTotal = 4;

    CarsEnum type = CarsEnum::Tractor;
    PowerType powerType = PowerType::Fuel;
    VehicleAccess access = VehicleAccess::Locked;
    RarityEnum Rarity = RarityEnum::Common;
    int Price = 0;
    int RentPrice = 0;
    CarKey Keys;
    std::string EconomicsContaierSO;  // name of the base price tables the editor fillers use
    float ComponentPriceMultiplier = 1.0f;
    float EquipmentPriceMultiplier = 1.0f;
    float EquipmentNumMultiplier = 1.0f;
    std::vector<VehicleUpgradePrices> ComponentsPrices;
    std::vector<ColorScheme> colors;
    std::vector<EquipmentInfo> InventoryEquipment;

    // The upgradable components in the garage's order; nullopt (not an empty list) when the car
    // has no component prices.
    std::optional<std::vector<CarComponentsEnum>> GetComponentList() const;
    // Coins of every component price step.
    int GetSumOfComponentPrices() const;
    // The entry of an equipment kind; null when the car cannot carry it.
    const EquipmentInfo* FindEquipment(EquipmentEnum kind) const;
};

struct PowerTypeProperties {
    engine::Color Color;
    std::string SmallIcon;
    std::string BigIcon;
};

class CarsPropertiesScriptableObject : public SingletonScriptableObject<CarsPropertiesScriptableObject> {
public:
    std::vector<CarProperties> carProperties;
    SerializedDictionary<PowerType, PowerTypeProperties> PowerTypesProps;
    // The equipment definitions the car entries point at; owned here.
    std::vector<std::unique_ptr<EquipmentScriptableObj>> equipmentDefinitions;

    // The first record of that car; null when the table lacks it.
    const CarProperties* Find(CarsEnum car) const;
};

// Reads the car table from its JSON text. Null, with one log line naming the fault, when the
// text is not a well-formed table (every car present once, known enum values, equipment kinds
// that have a definition).
std::unique_ptr<CarsPropertiesScriptableObject> LoadCarsTable(std::string_view jsonText, std::string* error = nullptr);
