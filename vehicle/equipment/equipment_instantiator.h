#pragma once
// The equipment places of a car model. The car's root holds an `EquipmentRack`, which reads what
// the car wears from its save record once when the car starts (logging what is wrong with the
// records) and again on each `Refresh` (the garage, after the player changed something). Each
// kind the car can carry has a slot (`EquipmentInstantiator`) where its model goes: the slot makes
// the model the first time the kind is worn and from then on only shows or hides it, together with
// the part of the car the model replaces.

#include <vector>

#include "core/save/save_enums.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "vehicle/equipment/equipment_records.h"

class EquipmentRack : public engine::Component {
public:
    // After the car's upgrades, before its slots.
    static constexpr int kExecutionOrder = -45;

    void Start() override;
    // Reads the save again and refreshes every slot of the car.
    void Refresh();

    // What the car wears; read from the save the first time it is asked.
    const std::vector<FittedEquipment>& fitted();
    bool Wears(EquipmentEnum kind) { return ::Wears(fitted(), kind); }

private:
    void Review();
    std::vector<FittedEquipment> fitted_;
    bool reviewed_ = false;
};

class EquipmentInstantiator : public engine::Component {
public:
    // After the rack; the models it makes start after the car's upgrades.
    static constexpr int kExecutionOrder = -40;

    EquipmentEnum type = EquipmentEnum::Spikes;
    engine::Ref<engine::GameObject> objectToReplace;  // may be empty
    bool isEquipped = false;

    void Start() override;
    // Shows the kind's model when the car wears it (making it the first time) and the replaced
    // part when it does not.
    void UpdateEquipment();

private:
    bool Worn() const;
    void MakeModel();
};
