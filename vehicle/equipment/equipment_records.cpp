/*
 * Turns a car's saved equipment records into the list of what it wears. ReviewEquipment walks the
 * records once, in save order, and drops or corrects those that break a rule; ActiveCarEquipment
 * feeds it the current car and that car's table record. The records are only read, so each
 * correction lives in the returned list alone.
 */
#include "vehicle/equipment/equipment_records.h"

#include <algorithm>

#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "core/save/save_records.h"

namespace {

std::string Named(const CarsData& car, EquipmentEnum kind) {
    return std::string(ToString(car.CarType)) + " " + std::string(ToString(kind));
}

// True only when the whole chain exists: the car's entry for the kind, its inventory equipment and
// that one's tuning.
bool HasTuning(const CarProperties& props, EquipmentEnum kind) {
    const EquipmentInfo* info = props.FindEquipment(kind);
    return info && info->InventoryEquipment && info->InventoryEquipment->Tuning;
}

}  // namespace

const EquipmentData* FirstEquipmentRecord(const CarsData& car, EquipmentEnum kind) {
    for (const EquipmentData& record : car.InventoryEquipment) {
        if (record.TypeName == kind) return &record;
    }
    return nullptr;
}

std::vector<FittedEquipment> ReviewEquipment(const CarsData& car, const CarProperties* props,
                                             std::vector<std::string>* faults) {
    const auto fault = [faults](std::string line) {
        if (faults) faults->push_back("equipment: " + std::move(line));
    };
    std::vector<FittedEquipment> fitted;
    std::vector<EquipmentEnum> seen;
    for (const EquipmentData& record : car.InventoryEquipment) {
        const EquipmentEnum kind = record.TypeName;
        if (std::find(seen.begin(), seen.end(), kind) != seen.end()) {
            fault(Named(car, kind) + " is saved twice; the first record counts");
            continue;
        }
        // Noted before the Equipped check, so a first record that is not equipped still shadows a
        // later equipped one of the same kind.
        seen.push_back(kind);
        const int level = record.level.GetValue();
        const bool levelOk = level >= 0 && level <= 10;
        if (!levelOk)
            fault(Named(car, kind) + " has level " + std::to_string(level) + ", outside 0..10; it counts as 0");
        // Only reported: the fitted list carries no part count. Like the level check, this also
        // covers records that are not equipped.
        if (record.Stuck.GetValue() < 0) {
            fault(Named(car, kind) + " has " + std::to_string(record.Stuck.GetValue()) + " parts; it counts as none");
        }
        if (!record.Equipped) continue;
        if (!props || !props->FindEquipment(kind)) {
            fault(Named(car, kind) + " is equipped but the car cannot carry it; not fitted");
            continue;
        }
        if (!HasTuning(*props, kind)) {
            fault(Named(car, kind) + " has no tuning in the car table; not fitted");
            continue;
        }
        // Rejected kinds take no place. With five equipped kinds, the second without tuning, the
        // first, third and fourth are fitted and the fifth is reported.
        if (int(fitted.size()) >= kMaxEquippedItems) {
            fault(Named(car, kind) + " is equipped past the " + std::to_string(kMaxEquippedItems) +
                  " places; not fitted");
            continue;
        }
        // A bad level does not unfit the item: a saved level of 12 is fitted at 0.
        fitted.push_back({kind, levelOk ? level : 0});
    }
    return fitted;
}

std::vector<FittedEquipment> ActiveCarEquipment(std::vector<std::string>* faults) {
    DataController* data = DataController::Instance();
    const CarsData* car = data ? data->GetCurrentCarData() : nullptr;
    const CarsPropertiesScriptableObject* table = CarsPropertiesScriptableObject::Instance();
    if (!car || !table) return {};
    return ReviewEquipment(*car, table->Find(car->CarType), faults);
}

bool Wears(const std::vector<FittedEquipment>& fitted, EquipmentEnum kind) {
    return std::any_of(fitted.begin(), fitted.end(), [kind](const FittedEquipment& f) { return f.kind == kind; });
}
