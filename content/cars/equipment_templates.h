#pragma once
// The equipment models as an editor would have made them, built from plain shapes: for every
// kind of the car table, "Equipment/<Kind>" (the model a car wears, carrying the kind's
// component tuned from the table) and "Equipment/Card/<Kind>" (the same look alone, for the loot
// cards). And the slots every car model has, one per kind its table entry lists, placed from the
// car's body: spikes on the rear tyre, wings and flaps on the body's top, the spoiler at its back,
// the nitro bottle on its side, the magnet on the cabin roof, the ballast under the floor, the
// booster cans behind.

#include <vector>

#include "core/data/car_properties.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace content {

struct CarTuning;

// The component of a kind, on an object of its own; null for a kind without one.
void AddEquipmentKind(engine::GameObject& object, EquipmentEnum kind);

void RegisterEquipmentTemplates(engine::Engine& engine, const CarsPropertiesScriptableObject& cars);

// The rack and one slot per listed kind, on a car model built from `tuning` (its wheels made).
void AddEquipmentSlots(engine::GameObject& root, const CarTuning& tuning, const std::vector<EquipmentEnum>& kinds);

}  // namespace content
