/*
 * Makes the pickups of a run from code: simple meshes, the templates that turn them into objects,
 * the car's detector with its particle burst, and the row of spawn points along the road.
 * Registration gives each entry of the items table a template and adds one for the pool. For a
 * run, the layouts of the coming tracks are joined end to end, a point is set at every coin step,
 * and its kind follows from its number alone. The points must exist before the items system makes
 * its list of them. Pickups and detector meet through one physics layer.
 */
#include "content/pickups/pickup_templates.h"

#include <cmath>
#include <memory>
#include <vector>

#include "content/tracks/track_segments.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "track/pickups/coin_dispenser.h"
#include "track/pickups/consumable_items_system.h"
#include "track/pickups/item_type.h"
#include "track/pickups/items_detector.h"

namespace content {
namespace {

using engine::GameObject;
constexpr float kPi = 3.14159265f;

// A closed prism of `sides` sides about the local x axis (a coin stands on its edge facing the
// camera at +x): radius r, thickness t.
std::shared_ptr<render::Mesh> Prism(const std::string& name, int sides, float r, float t) {
    // Each cap is a centre vertex followed by its ring, and the rim reuses the ring vertices.
    // Thickness runs along x, so a coin of 0.08 has its caps at x = -0.04 and 0.04, while for the
    // nitro bottle the 0.8 is its length.
    std::vector<glm::vec3> v;
    std::vector<uint32_t> idx;
    for (float side : {-1.0f, 1.0f}) {
        // The index arithmetic rests on this order. With 16 sides the first cap has its centre at
        // 0 and its ring at 1 to 16, the second its centre at 17 and its ring at 18 to 33, which
        // is where the rim's n + 2 comes from.
        const uint32_t centre = uint32_t(v.size());
        v.push_back({side * t * 0.5f, 0.0f, 0.0f});
        for (int i = 0; i < sides; ++i) {
            const float a = 2.0f * kPi * float(i) / float(sides);
            v.push_back({side * t * 0.5f, std::cos(a) * r, std::sin(a) * r});
        }
        for (int i = 0; i < sides; ++i) {
            const uint32_t p = centre + 1 + uint32_t(i), q = centre + 1 + uint32_t((i + 1) % sides);
            // The two caps look in opposite directions, so one of them needs its triangles in the
            // reverse order.
            if (side > 0.0f) {
                idx.insert(idx.end(), {centre, p, q});
            } else {
                idx.insert(idx.end(), {centre, q, p});
            }
        }
    }
    const uint32_t n = uint32_t(sides);
    for (uint32_t i = 0; i < n; ++i) {  // the rim
        const uint32_t a = 1 + i, b = 1 + (i + 1) % n, c = n + 2 + i, d = n + 2 + (i + 1) % n;
        idx.insert(idx.end(), {a, c, b, b, c, d});
    }
    auto mesh = std::make_shared<render::Mesh>(name);
    mesh->SetVertices(v);
    // A refusal is logged and the mesh is returned all the same, so callers never get null and may
    // read its name.
    if (!mesh->SetTriangles(idx)) engine::Debug::LogError("pickup model: " + name + " refused");
    mesh->RecalculateNormals();
    return mesh;
}

std::shared_ptr<render::Mesh> Box(const std::string& name, glm::vec3 size) {
    const glm::vec3 h = size * 0.5f;
    std::vector<glm::vec3> v;
    // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 is binary 101,
    // so +x, -y, +z. The index table below counts on this numbering, two triangles to a face.
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    const std::vector<uint32_t> idx{0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    auto mesh = std::make_shared<render::Mesh>(name);
    mesh->SetVertices(v);
    if (!mesh->SetTriangles(idx)) engine::Debug::LogError("pickup model: " + name + " refused");
    mesh->RecalculateNormals();
    return mesh;
}

struct Model {
    std::shared_ptr<render::Mesh> mesh;
    engine::Color colour;
};

// A coin group looks like its single coin, and the chest like a gold coin. Kinds without a case of
// their own fall to the bronze coin, so a new kind still gets a model, though not one that tells
// it apart.
Model ModelOf(ConsumableItemsEnum kind) {
    switch (kind) {
        case ConsumableItemsEnum::Jerrycan: return {Box("jerrycan", {0.25f, 0.7f, 0.5f}), {0.8f, 0.12f, 0.1f}};
        case ConsumableItemsEnum::Battery: return {Box("battery", {0.3f, 0.6f, 0.4f}), {0.15f, 0.7f, 0.25f}};
        case ConsumableItemsEnum::Nitro: return {Prism("nitro", 10, 0.18f, 0.8f), {0.2f, 0.45f, 0.95f}};
        case ConsumableItemsEnum::Blueprint: return {Prism("blueprint", 8, 0.12f, 0.7f), {0.25f, 0.4f, 0.9f}};
        case ConsumableItemsEnum::LootBox: return {Box("lootbox", {0.7f, 0.6f, 0.7f}), {0.75f, 0.5f, 0.2f}};
        case ConsumableItemsEnum::HardCurrency: return {Prism("hard_currency", 6, 0.3f, 0.18f), {0.6f, 0.62f, 0.68f}};
        case ConsumableItemsEnum::CoinNickel:
        case ConsumableItemsEnum::CoinNickelGroup:
            return {Prism("coin_nickel", 16, 0.35f, 0.08f), {0.72f, 0.74f, 0.7f}};
        case ConsumableItemsEnum::CoinSilver:
        case ConsumableItemsEnum::CoinSilverGroup: return {Prism("coin_silver", 16, 0.4f, 0.08f), {0.85f, 0.86f, 0.9f}};
        case ConsumableItemsEnum::CoinGold:
        case ConsumableItemsEnum::CoinGoldGroup:
        case ConsumableItemsEnum::CoinsChest: return {Prism("coin_gold", 16, 0.45f, 0.09f), {1.0f, 0.8f, 0.2f}};
        default: return {Prism("coin_bronze", 16, 0.38f, 0.08f), {0.72f, 0.45f, 0.2f}};
    }
}

// The root carries the trigger, the spin and the item data; the child carries what is drawn. Each
// call makes its own mesh and material, so recolouring one pickup does not touch another. Both
// objects go on the pickup layer, the one the car's detector scans.
void BuildPickup(GameObject& root, ConsumableItemsEnum kind, int value) {
    root.layer = kPickupLayer;
    auto& trigger = root.AddComponent<physics::SphereCollider>();
    trigger.SetIsTrigger(true);
    trigger.SetRadius(0.8f);
    GameObject& modelObject = GameObject::Create("Model", &root.transform());
    modelObject.layer = kPickupLayer;
    const Model model = ModelOf(kind);
    auto& filter = modelObject.AddComponent<render::MeshFilter>();
    filter.SetSharedMesh(model.mesh);
    auto material = std::make_shared<render::Material>("Lit", model.mesh->name);
    material->SetColor(model.colour);
    auto& renderer = modelObject.AddComponent<render::MeshRenderer>();
    renderer.SetSharedMaterial(material);
    auto& rotator = root.AddComponent<Rotator>();
    rotator.speed = {0.0f, 120.0f, 0.0f};
    rotator.jump = true;
    auto& item = root.AddComponent<ItemType>();
    item.ItemTypeEnum = kind;
    item.Value = value;
    // The item keeps the addresses of parts on its own root and child, so these parts must stay as
    // long as the item uses them.
    item.Mesh = &filter;
    item.Renderer = &renderer;
    item.rotator = &rotator;
    item.collider = &trigger;
    item.pickupSoundEvent = IsCoin(kind) ? "event:/Pickups/Coin" : "event:/Pickups/Item";
}

}  // namespace

// Fuel points lie further and further apart. If the first gap were 10 slots and the growth 1.2,
// the positions would be 10, 22 and 36.4, so slots 10, 22 and 36. Only the comparison is rounded,
// not the running sum, so rounding errors do not pile up. The loop ends once the position passes
// the slot, which needs a growth of at least 1 and a positive first gap.
bool IsFuelSlot(int slot) {
    float gap = kFuelSpacing / kCoinSpacing;
    for (float at = gap; std::lround(at) <= slot; gap *= kFuelGapGrowth, at += gap) {
        if (std::lround(at) == slot) return true;
    }
    return false;
}

namespace {

// The point's kind along the road. Fuel wins where spacings meet: a run must not lose a refill
// (to nitro, which a car without it is never offered, least of all); then the rarer pickups.
ConsumableItemsEnum KindAt(int slot) {
    const float z = float(slot) * kCoinSpacing;
    // True for the slot within half a coin step of a multiple of the spacing. With steps of 2 and
    // a spacing of 15, z = 14 gives 15 mod 15 = 0 and passes, while z = 16 gives 17 mod 15 = 2 and
    // fails. Slot 0 would pass for any spacing wider than half a step, hence the slot > 0 tests
    // below.
    auto every = [&](float spacing) { return std::fmod(z + kCoinSpacing * 0.5f, spacing) < kCoinSpacing; };
    if (IsFuelSlot(slot)) return ConsumableItemsEnum::Jerrycan;
    if (slot > 0 && every(kBlueprintSpacing)) return ConsumableItemsEnum::Blueprint;
    if (slot > 0 && every(kHardCurrencySpacing)) return ConsumableItemsEnum::HardCurrency;
    if (slot > 0 && every(kNitroSpacing)) return ConsumableItemsEnum::Nitro;
    return ConsumableItemsEnum::CoinBronze;
}

}  // namespace

void RegisterPickupTemplates(engine::Engine& engine,
                             const ScriptableObjects::ConsumableItemsContainerScriptableObj& items) {
    physics::Physics::SetLayerName(kPickupLayer, "Pickups");
    for (const auto& [kind, entry] : items.ConsumableItems) {
        // Plain copies for the builder to keep: it does not refer back to the table, so a value
        // changed there later does not reach a template already registered.
        const ConsumableItemsEnum k = kind;
        const int value = entry.Value;
        engine.templates().Register(entry.Prefab, [k, value](GameObject& root) { BuildPickup(root, k, value); });
    }
    // The pool's template starts as a bronze coin worth 0; BuildTrackPickups names it as the items
    // system's pool.
    engine.templates().Register(kPooledPickupTemplate,
                                [](GameObject& root) { BuildPickup(root, ConsumableItemsEnum::CoinBronze, 0); });
}

void AddItemsDetector(GameObject& carRoot) {
    auto& detector = carRoot.AddComponent<ItemsDetector>();
    // A layer mask has one bit for each layer, so the layer number is shifted into place and the
    // detector sees pickups alone.
    detector.ScanLayer = physics::LayerMask(1u << uint32_t(kPickupLayer));
    GameObject& burstObject = GameObject::Create("PickupBurst", &carRoot.transform());
    burstObject.transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    auto& burst = burstObject.AddComponent<render::ParticleSystem>();
    burst.playOnAwake = false;
    burst.loop = false;
    burst.duration = 0.2f;
    burst.startLifetime = render::MinMaxValue{0.4f};
    burst.startSpeed = render::MinMaxValue{3.0f};
    burst.startSize = render::MinMaxValue{0.15f};
    // 120 a second for 0.2 seconds is about 24 particles, below the limit of 40. They live 0.4
    // seconds, so the last are gone about 0.6 seconds after the burst starts.
    burst.rateOverTime = 120.0f;
    burst.maxParticles = 40;
    auto& effect = carRoot.AddComponent<ConsumableCollectedEffect>();
    effect.ps = &burst;
    if (engine::Engine* e = engine::Engine::Current()) {
        effect.consumableItemsSO = e->assets().Find<ScriptableObjects::ConsumableItemsContainerScriptableObj>();
    }
}

GameObject& BuildTrackPickups(engine::Transform* parent, int trackIndex, const TracksSegmentsScriptableObject& tracks,
                              const ScriptableObjects::ConsumableItemsContainerScriptableObj* items) {
    GameObject& system = GameObject::Create("Pickups", parent);
    // The road ahead: each track's layout with where it starts in the first track's frame.
    struct Laid {
        TrackLayout layout;
        glm::vec2 start;  // z, y
    };
    std::vector<Laid> road;
    const int lastTrack = int(tracks.tracksProps.size()) - 1;
    glm::vec2 start{0.0f};
    // The loop changes t itself, by asking for the next track, and n limits how many are joined. A
    // track index outside the table ends it, at the first step too, which leaves the road empty.
    for (int t = trackIndex, n = 0; n < kTracksWithPickups && t >= 0 && t <= lastTrack; ++n) {
        road.push_back({GenerateTrackLayout(t, tracks.tracksProps[size_t(t)]), start});
        if (road.back().layout.main.empty()) {
            road.pop_back();  // a track without road ends the lane (its content logged why)
            break;
        }
        // The next track begins where this one ends, in length and in height. After a track 400
        // long that ends 5 higher, the next starts at z = 400, y = 5.
        start += glm::vec2(road.back().layout.totalLength, road.back().layout.endHeight);
        t = NextTrackOnTheRoad(t, lastTrack + 1);
    }
    // The row stops at least one coin step before the road's end. An empty road puts the end below
    // zero, and the loop then makes no points as long as the first pickup is not placed further
    // back still; road[piece] relies on that.
    const float end = start.x - kCoinSpacing;
    size_t piece = 0;
    int slot = 0;
    for (float z = kFirstPickupZ; z < end; z += kCoinSpacing, ++slot) {
        while (piece + 1 < road.size() && z >= road[piece + 1].start.x) ++piece;
        // z only grows, so the piece index moves forward and never has to search again. For a
        // second track starting at 400, the point at z = 410 asks that track for its height at 10
        // and adds the track's own starting height.
        const Laid& on = road[piece];
        const float y = on.start.y + on.layout.RoadHeightAt(z - on.start.x);
        GameObject& point = GameObject::Create("SpawnPoint", &system.transform());
        point.transform().SetLocalPosition({0.0f, y + kPickupHeight, z});
        auto& marker = point.AddComponent<SetItemType>();
        // Kinds are counted from the first pickup, not from the start of the road, so moving the
        // first pickup shifts the whole pattern with it.
        marker.ItemTypeEnum = KindAt(slot);
        // Hard currency and blueprints are placed by hand: never turned into coins.
        marker.Fixed = marker.ItemTypeEnum == ConsumableItemsEnum::HardCurrency ||
                       marker.ItemTypeEnum == ConsumableItemsEnum::Blueprint;
        // Without a table, or without an entry for this kind, the point is still made and its
        // marker keeps its default value.
        if (items) {
            if (const auto* entry = items->Find(marker.ItemTypeEnum)) marker.Value = entry->Value;
        }
    }
    auto& pickups = system.AddComponent<ConsumableItemsSystem>();
    pickups.ItemsContainer = items;
    pickups.ItemsPool = {kPooledPickupTemplate, kPoolSize};
    pickups.MakeSpawnPointsList();  // the points exist now; the system may have woken before them
    system.AddComponent<CoinDispenser>();
    return system;
}

}  // namespace content
