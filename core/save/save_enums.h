#pragma once
// The enumerations that reach the save file. Their integer values are what the file holds, so a
// value is never renumbered; new values go at the end.

#include <cstdint>
#include <optional>
#include <string_view>

enum class CarsEnum : int32_t {
    Tractor = 0,
    SmartFortwo = 1,
    VWBeetle = 2,
    VWT1 = 3,
    VWBuggy = 4,
    UAZ469 = 5,
    MAZ535 = 6,
    KenworthTruck = 7,
    JeepWrangler = 8,
    Hotrod = 9,
    SandRacer = 10,
    LandRoverEvoque = 11,
    ArielNomad = 12,
    FordRaptor = 13,
    MiniCooper = 14,
    Cybertruck = 15,
    Porsche = 16,
    TukTuk = 17,
};
inline constexpr int kCarsCount = 18;

enum class VehicleAccess : int32_t { Locked = 0, Unlocked = 1, Hidden = 2, Rented = 3 };
enum class CarColorState : int32_t { Unlocked = 0, Purchased = 1, Locked = 2, Applied = 3 };
enum class TrackState : int32_t { Locked = 0, Unlocked = 1, Purchased = 2 };

enum class EquipmentEnum : int32_t {
    Spikes = 0,
    Wings = 1,
    CenterOfMass = 2,
    EngineBoostFlip = 3,
    EngineBoostJerrycan = 4,
    FlipForce = 5,
    LowFuelBoost = 6,
    Nitro = 7,
    Magnet = 8,
    Spoiler = 9,
};
inline constexpr int kEquipmentKindsCount = 10;

enum class LootBoxTierEnum : int32_t { Tier1 = 0, Tier2 = 1, Tier3 = 2, Tier4 = 3, Tier5 = 4 };
enum class RarityEnum : int32_t { Common = 0, Uncommon = 1, Rare = 2, Elite = 3, Legendary = 4 };
enum class LootBoxSubtype : int32_t { None = 0, Newbie = 1, Pity = 2 };

// Bit values: the slot logic tests several states at once.
enum class LootBoxSlotStateEnum : int32_t {
    None = 1,
    New = 2,
    Waiting = 4,
    CanStartOpen = 8,
    InDelivery = 16,
    ReadyToOpen = 32,
    Opened = 64,
};

enum class OfferStateEnum : int32_t {
    Inactive = 0,
    Eligible = 1,
    Active = 2,
    Purchased = 3,
    Expired = 4,
    Cooldown = 5,
    Done = 6,
};

enum class TaskState : int32_t { InQueue = 0, InProgress = 1, RewardAwaits = 2, Ended = 3 };

// Not written itself: it names the nine grade records of a car.
enum class CarComponentsEnum : int32_t {
    Engine = 0,
    Wheels = 1,
    Suspension = 2,
    Awd = 3,
    Body = 4,
    FlipForce = 5,
    Fuel = 6,
    Mass = 7,
    CenterOfMass = 8,
};
inline constexpr int kCarComponentsCount = 9;

// Names as the game shows and logs them (the enumerator names).
std::string_view ToString(CarsEnum car);
std::string_view ToString(EquipmentEnum kind);
std::string_view ToString(CarComponentsEnum component);
std::optional<CarsEnum> CarFromName(std::string_view name);
std::optional<EquipmentEnum> EquipmentFromName(std::string_view name);
std::optional<CarComponentsEnum> ComponentFromName(std::string_view name);

// Whether an integer read from a file is one of the enumeration's values.
bool IsValidCar(int32_t value);
bool IsValidVehicleAccess(int32_t value);
bool IsValidCarColorState(int32_t value);
bool IsValidTrackState(int32_t value);
bool IsValidEquipment(int32_t value);
bool IsValidLootBoxTier(int32_t value);
bool IsValidRarity(int32_t value);
bool IsValidLootBoxSubtype(int32_t value);
bool IsValidLootBoxSlotState(int32_t value);
bool IsValidOfferState(int32_t value);
bool IsValidTaskState(int32_t value);
