/*
 * Decides which equipment models a car shows and creates them when first needed. The rack keeps a
 * list of what the car wears, read from the save, and each slot asks the nearest rack above it
 * whether its kind is in that list. A slot that finds no rack reads the save itself. After a
 * change to the save, `Refresh` has to be called, because the slots otherwise go on using the kept
 * list.
 */
#include "vehicle/equipment/equipment_instantiator.h"

#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "vehicle/equipment/abstract_equipment.h"

// ---- EquipmentRack

void EquipmentRack::Start() { fitted(); }

// Reads on demand, so a slot that asks before the rack's own `Start` still gets a complete list.
// The flag, not an empty list, tells whether the save was read, since a car may wear nothing.
const std::vector<FittedEquipment>& EquipmentRack::fitted() {
    if (!reviewed_) Review();
    return fitted_;
}

void EquipmentRack::Refresh() {
    // The list has to be renewed before the slots ask for it. The `true` below takes in slots on
    // inactive objects too.
    Review();
    for (EquipmentInstantiator* slot : gameObject().GetComponentsInChildren<EquipmentInstantiator>(true)) {
        slot->UpdateEquipment();
    }
}

void EquipmentRack::Review() {
    std::vector<std::string> faults;
    fitted_ = ActiveCarEquipment(&faults);
    reviewed_ = true;
    for (const std::string& line : faults) engine::Debug::LogWarning(line);
}

// ---- EquipmentInstantiator

void EquipmentInstantiator::Start() { UpdateEquipment(); }

bool EquipmentInstantiator::Worn() const {
    if (!DataController::Instance()) return false;
    if (EquipmentRack* rack = gameObject().GetComponentInParent<EquipmentRack>()) return rack->Wears(type);
    return Wears(ActiveCarEquipment(), type);
}

void EquipmentInstantiator::UpdateEquipment() {
    isEquipped = Worn();
    // A child under the slot is the sign that the model exists. When `MakeModel` gives up, there
    // is still none, so the next update tries again.
    if (isEquipped && transform().childCount() == 0) MakeModel();
    if (transform().childCount() > 0) transform().GetChild(0)->gameObject().SetActive(isEquipped);
    if (engine::GameObject* replaced = objectToReplace.Get()) replaced->SetActive(!isEquipped);
}

void EquipmentInstantiator::MakeModel() {
    DataController* data = DataController::Instance();
    const CarsPropertiesScriptableObject* table = CarsPropertiesScriptableObject::Instance();
    const CarProperties* props = data && table ? table->Find(data->ActiveVehicle()) : nullptr;
    const EquipmentInfo* info = props ? props->FindEquipment(type) : nullptr;
    const EquipmentScriptableObj* definition = info ? info->InventoryEquipment : nullptr;
    if (!definition || !definition->Tuning) return;
    engine::Engine* e = engine::Engine::Current();
    engine::GameObject* model = e ? e->templates().Instantiate(definition->prefab, &transform()) : nullptr;
    if (!model) {
        engine::Debug::LogWarning("equipment: no model " + definition->prefab + " for " + std::string(ToString(type)));
        return;
    }
    model->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    model->transform().SetLocalRotation({1.0f, 0.0f, 0.0f, 0.0f});
    // The tuning has to be in place before the model's `Start`, which computes its values from it.
    // A prefab without an `AbstractEquipment` is still shown, but has no effect.
    if (auto* kind = model->GetComponent<AbstractEquipment>()) kind->ApplyTuning(*definition->Tuning);
}
