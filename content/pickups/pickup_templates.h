#pragma once
// The pickups as an editor would have made them.
//
// - One object template per entry of the items table, at the entry's "Prefab" path: a trigger
//   sphere on the "Pickups" layer with the ItemType and a Rotator, and one child "Model" with a
//   small procedural model (coins are discs in their metal's colour, fuel is a can, nitro a
//   bottle, the hard currency a nut, blueprints a rolled sheet, the loot box a crate). The pool
//   template "Pickups/Pooled" is a plain coin that takes whatever look its point asks for.
// - The car's side: the detector and the collect burst on the car's root.
// - The track's spawn points: one pickup system for the whole active track, a lane of points
//   along the road's height profile: coins every few metres, fuel at a steady spacing, nitro,
//   hard currency and blueprints now and then.

#include <string>

#include "core/data/track_props.h"
#include "track/pickups/consumable_items.h"

namespace engine {
class Engine;
class GameObject;
class Transform;
}  // namespace engine

namespace content {

constexpr int kPickupLayer = 9;
constexpr const char* kPooledPickupTemplate = "Pickups/Pooled";
// Spacing of the points along the road (m).
constexpr float kCoinSpacing = 6.0f;
// The first fuel pickup lies kFuelSpacing along the lane; every later gap is kFuelGapGrowth times
// the one before, so fuel grows scarce the further a run goes and a bigger tank is worth having.
constexpr float kFuelSpacing = 240.0f;
constexpr float kFuelGapGrowth = 1.2f;
constexpr float kNitroSpacing = 420.0f;
constexpr float kHardCurrencySpacing = 660.0f;
constexpr float kBlueprintSpacing = 900.0f;
constexpr float kPickupHeight = 1.0f;   // above the road
constexpr float kFirstPickupZ = 24.0f;  // past the start line
constexpr int kPoolSize = 24;

// Whether the lane's point number `slot` (kCoinSpacing apart from the first) holds fuel.
bool IsFuelSlot(int slot);

// Registers the template of every table entry and the pool template.
void RegisterPickupTemplates(engine::Engine& engine,
                             const ScriptableObjects::ConsumableItemsContainerScriptableObj& items);

// Gives a car root its detector and collect burst.
void AddItemsDetector(engine::GameObject& carRoot);

// How many tracks of road a run's pickups cover: the run's own track and those the road streams
// into after it.
constexpr int kTracksWithPickups = 4;

// The spawn points of a run under a new "Pickups" object (with its system and dispenser): along
// the road of track `trackIndex` and of the tracks that follow it on the road (the one after the
// last track is track 1), placed as the track content lays them, in the first track's frame.
engine::GameObject& BuildTrackPickups(engine::Transform* parent, int trackIndex,
                                      const TracksSegmentsScriptableObject& tracks,
                                      const ScriptableObjects::ConsumableItemsContainerScriptableObj* items);

}  // namespace content
