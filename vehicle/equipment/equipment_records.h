#pragma once
// The car's saved equipment as the car wears it. A save can carry records no player could have
// made (a tampered or damaged file); they are read the forgiving way and left as they are in the
// save, which changes only when the player next acts:
// - of two records of one kind the first counts;
// - a level outside 0..10 is not taken (the kind keeps level 0), negative parts count as none;
// - an equipped kind the car cannot carry, or whose kind has no tuning, is not fitted;
// - of more equipped items than the three places, the first three count.
// Each such record gives one line in `faults`.

#include <string>
#include <vector>

#include "core/save/save_enums.h"

struct CarsData;
struct CarProperties;
struct EquipmentData;

struct FittedEquipment {
    EquipmentEnum kind = EquipmentEnum::Spikes;
    int level = 0;
};

// Equipped items a car carries at most.
inline constexpr int kMaxEquippedItems = 3;

// The first saved record of a kind; null when the car has none.
const EquipmentData* FirstEquipmentRecord(const CarsData& car, EquipmentEnum kind);

// What the car wears, in the save's order. `props` null: the car's table record is unknown and
// nothing is fitted. `faults`, when given, receives one line per faulty record.
std::vector<FittedEquipment> ReviewEquipment(const CarsData& car, const CarProperties* props,
                                             std::vector<std::string>* faults = nullptr);

// What the active car of the save wears, by the game's car table; empty without either.
std::vector<FittedEquipment> ActiveCarEquipment(std::vector<std::string>* faults = nullptr);

bool Wears(const std::vector<FittedEquipment>& fitted, EquipmentEnum kind);
