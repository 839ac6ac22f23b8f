/*
 * Gives each equipment kind a small model of coloured boxes and gives a car model the slots that
 * such equipment hangs on. RegisterEquipmentTemplates makes one look per definition through
 * PiecesOf and MakeLook and shares it with the template callbacks, so the meshes and materials are
 * made once and reused by each instance. AddEquipmentSlots works separately: PlaceOf turns the
 * car's tuning row into a position, and the slot itself only records which kind belongs there. The
 * car's wheels must already exist by then, because the spikes slot is looked up under one of them.
 */
#include "content/cars/equipment_templates.h"

#include <cmath>
#include <memory>
#include <string>

#include "content/cars/car_tuning.h"
#include "content/cars/model_meshes.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "platform/render/renderer.h"
#include "vehicle/equipment/boost_equipment.h"
#include "vehicle/equipment/equipment_instantiator.h"
#include "vehicle/equipment/equipment_kinds.h"

namespace content {
namespace {

using engine::GameObject;

// One piece of a model: a box of `size` at `at`, in a colour.
struct Piece {
    Size3 size;
    glm::vec3 at;
    engine::Color colour;
};

// Positions are relative to the slot the model hangs on, and sizes are full extents, so a piece
// reaches half its size to each side of its centre.
std::vector<Piece> PiecesOf(EquipmentEnum kind) {
    const engine::Color steel{0.72f, 0.74f, 0.78f}, dark{0.18f, 0.18f, 0.2f};
    switch (kind) {
        case EquipmentEnum::Spikes: {
            // Studs round a unit ring; the slot scales the ring to the tyre.
            std::vector<Piece> studs;
            // Ten studs stand 36 degrees apart in the y-z plane, around the x axis that the wheel
            // turns on. Stud 0 is at y = 1, z = 0.
            for (int i = 0; i < 10; ++i) {
                const float a = 2.0f * 3.14159265f * float(i) / 10.0f;
                studs.push_back({{0.06f, 0.12f, 0.12f}, {0.0f, std::cos(a), std::sin(a)}, steel});
            }
            return studs;
        }
        case EquipmentEnum::Wings:
            return {{{2.6f, 0.05f, 0.9f}, {0.0f, 0.05f, 0.0f}, {0.9f, 0.9f, 0.95f}},
                    {{0.1f, 0.1f, 0.7f}, {0.0f, 0.0f, 0.0f}, dark}};
        case EquipmentEnum::CenterOfMass: return {{{0.8f, 0.15f, 0.9f}, {0.0f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.28f}}};
        case EquipmentEnum::Spoiler:
            // The posts are centred at 0.15 and 0.3 high, so they run from 0 to 0.3 and end in the
            // middle of the blade, which spans 0.27 to 0.33.
            return {{{1.5f, 0.06f, 0.35f}, {0.0f, 0.3f, 0.0f}, {0.85f, 0.15f, 0.1f}},
                    {{0.06f, 0.3f, 0.08f}, {0.5f, 0.15f, 0.0f}, dark},
                    {{0.06f, 0.3f, 0.08f}, {-0.5f, 0.15f, 0.0f}, dark}};
        case EquipmentEnum::FlipForce: return {{{1.3f, 0.04f, 0.4f}, {0.0f, 0.05f, 0.0f}, {0.95f, 0.75f, 0.1f}}};
        case EquipmentEnum::Nitro:
            return {{{0.22f, 0.22f, 0.7f}, {0.0f, 0.0f, 0.0f}, {0.15f, 0.4f, 0.95f}},
                    {{0.1f, 0.1f, 0.12f}, {0.0f, 0.0f, 0.4f}, steel}};
        case EquipmentEnum::Magnet:
            // The steel tips are 0.01 wider and deeper than the legs and reach from 0.29 to 0.37,
            // so they cover the leg ends at 0.3 without sharing a face with them.
            return {{{0.5f, 0.1f, 0.12f}, {0.0f, 0.0f, 0.0f}, {0.85f, 0.1f, 0.1f}},
                    {{0.1f, 0.3f, 0.12f}, {0.2f, 0.15f, 0.0f}, {0.85f, 0.1f, 0.1f}},
                    {{0.1f, 0.3f, 0.12f}, {-0.2f, 0.15f, 0.0f}, {0.85f, 0.1f, 0.1f}},
                    {{0.11f, 0.08f, 0.13f}, {0.2f, 0.33f, 0.0f}, steel},
                    {{0.11f, 0.08f, 0.13f}, {-0.2f, 0.33f, 0.0f}, steel}};
        case EquipmentEnum::EngineBoostFlip:
        case EquipmentEnum::EngineBoostJerrycan:
        case EquipmentEnum::LowFuelBoost: {
            const engine::Color can = kind == EquipmentEnum::EngineBoostFlip       ? engine::Color(0.95f, 0.45f, 0.1f)
                                      : kind == EquipmentEnum::EngineBoostJerrycan ? engine::Color(0.2f, 0.65f, 0.25f)
                                                                                   : engine::Color(0.95f, 0.85f, 0.2f);
            // The can ends at z = -0.225 and the dark cap spans -0.30 to -0.22, a small overlap
            // that leaves no gap. Only the colour tells the three kinds apart.
            return {{{0.2f, 0.2f, 0.45f}, {0.0f, 0.0f, 0.0f}, can},
                    {{0.14f, 0.14f, 0.08f}, {0.0f, 0.0f, -0.26f}, dark}};
        }
    }
    // A kind without a case gets an empty list, which ends up as a model with no parts.
    return {};
}

// The shared meshes and materials of one kind's look.
struct KindLook {
    // Runs parallel to `places`: entry i of both describes the same piece, so the two must grow
    // together.
    std::vector<std::pair<std::shared_ptr<render::Mesh>, std::shared_ptr<render::Material>>> parts;
    std::vector<glm::vec3> places;
};

// Numbers the pieces from 0 and gives a piece's mesh and its material the same name, made of the
// kind's name and that number.
std::shared_ptr<KindLook> MakeLook(EquipmentEnum kind) {
    auto look = std::make_shared<KindLook>();
    const std::string name = "Equipment" + std::string(ToString(kind));
    int n = 0;
    for (const Piece& p : PiecesOf(kind)) {
        const std::string part = name + std::to_string(n++);
        look->parts.emplace_back(BoxMesh(part, p.size), ColourMaterial(part, p.colour));
        look->places.push_back(p.at);
    }
    return look;
}

// Only the position is set on a part, because BoxMesh has already built the size into the mesh.
void BuildLook(GameObject& root, const KindLook& look) {
    for (size_t i = 0; i < look.parts.size(); ++i) {
        GameObject& part = GameObject::Create("Part" + std::to_string(i), &root.transform());
        part.transform().SetLocalPosition(look.places[i]);
        part.AddComponent<render::MeshFilter>().SetSharedMesh(look.parts[i].first);
        part.AddComponent<render::MeshRenderer>().SetSharedMaterial(look.parts[i].second);
    }
}

struct SlotPlace {
    glm::vec3 at;
    glm::vec3 scale{1.0f};
    engine::Transform* parent = nullptr;  // null: the car's root
};

// Positions are local to the slot's parent, with heights measured from the wheel mounts. With the
// default row (body 1.7 by 0.6 by 4.0, lift 0) the top is at 0.6, the middle at 0.3 and the back
// at -2.0, so the spoiler sits at z = -1.75 and the cans at z = -2.22.
SlotPlace PlaceOf(EquipmentEnum kind, GameObject& root, const CarTuning& t) {
    const float bodyTop = t.bodyLift + t.body.y;
    const float bodyMiddle = t.bodyLift + t.body.y * 0.5f;
    const float back = -t.body.z * 0.5f;
    switch (kind) {
        case EquipmentEnum::Spikes: {
            // On the outside of the rear left tyre, turning with it.
            engine::Transform* tyre = root.transform().Find("WheelRL/Tyre");
            // Scaling y and z by the tyre radius fits the unit ring to the tyre, while x stays 1
            // so the studs keep their thickness. For a 0.22 wide tyre the centre is at x = -0.14,
            // which puts the inner face of the 0.06 thick studs right on the tyre's side at -0.11.
            return {{-t.wheelWidth * 0.5f - 0.03f, 0.0f, 0.0f}, {1.0f, t.rearRadius, t.rearRadius}, tyre};
        }
        case EquipmentEnum::Wings: return {{0.0f, bodyTop, 0.1f}};
        case EquipmentEnum::CenterOfMass: return {{0.0f, t.bodyLift - 0.06f, 0.0f}};
        case EquipmentEnum::Spoiler: return {{0.0f, bodyTop, back + 0.25f}};
        case EquipmentEnum::FlipForce: return {{0.0f, bodyTop, t.body.z * 0.5f - 0.3f}};
        case EquipmentEnum::Nitro: return {{t.body.x * 0.5f + 0.12f, bodyMiddle, back * 0.45f}};
        case EquipmentEnum::Magnet: return {{0.0f, bodyTop + t.cabin.y, t.cabinForward}};
        case EquipmentEnum::EngineBoostFlip: return {{0.0f, bodyMiddle + 0.12f, back - 0.22f}};
        case EquipmentEnum::EngineBoostJerrycan: return {{0.35f, bodyMiddle - 0.1f, back - 0.22f}};
        case EquipmentEnum::LowFuelBoost: return {{-0.35f, bodyMiddle - 0.1f, back - 0.22f}};
    }
    return {};
}

}  // namespace

// A kind without a case leaves the object as it was.
void AddEquipmentKind(GameObject& object, EquipmentEnum kind) {
    switch (kind) {
        case EquipmentEnum::Spikes: object.AddComponent<SpikesEquipment>(); return;
        case EquipmentEnum::Wings: object.AddComponent<WingsEquipment>(); return;
        case EquipmentEnum::CenterOfMass: object.AddComponent<CenterOfMassEquipment>(); return;
        case EquipmentEnum::EngineBoostFlip: object.AddComponent<EngineBoostAfterFlipEquipment>(); return;
        case EquipmentEnum::EngineBoostJerrycan: object.AddComponent<JerrycanBoostEquipment>(); return;
        case EquipmentEnum::FlipForce: object.AddComponent<FlapEquipmentControl>(); return;
        case EquipmentEnum::LowFuelBoost: object.AddComponent<LowFuelBoosterEquipment>(); return;
        case EquipmentEnum::Nitro: object.AddComponent<NitroEquipment>(); return;
        case EquipmentEnum::Magnet: object.AddComponent<MagnetEquipment>(); return;
        case EquipmentEnum::Spoiler: object.AddComponent<SpoilerEquipment>(); return;
    }
}

void RegisterEquipmentTemplates(engine::Engine& engine, const CarsPropertiesScriptableObject& cars) {
    for (const auto& definition : cars.equipmentDefinitions) {
        const EquipmentEnum kind = definition->TypeName;
        auto look = MakeLook(kind);
        // An empty name registers nothing, and a name already taken is left alone, so the first
        // definition to use a template name decides its look.
        if (!definition->prefab.empty() && !engine.templates().Has(definition->prefab)) {
            // The callback keeps its own share of the look, which therefore outlives this loop for
            // as long as the template does.
            engine.templates().Register(definition->prefab, [look, kind](GameObject& root) {
                AddEquipmentKind(root, kind);
                BuildLook(root, *look);
            });
        }
        if (!definition->prefabCard.empty() && !engine.templates().Has(definition->prefabCard)) {
            // The card gets the parts alone, without the equipment component, so it is only a
            // picture of the item.
            engine.templates().Register(definition->prefabCard, [look](GameObject& root) { BuildLook(root, *look); });
        }
    }
}

void AddEquipmentSlots(GameObject& root, const CarTuning& tuning, const std::vector<EquipmentEnum>& kinds) {
    // A car with no listed kinds gets no rack at all, so code that asks a car for its
    // EquipmentRack has to expect null.
    if (kinds.empty()) return;
    root.AddComponent<EquipmentRack>();
    for (const EquipmentEnum kind : kinds) {
        const SlotPlace place = PlaceOf(kind, root, tuning);
        GameObject& slot =
            GameObject::Create("Slot" + std::string(ToString(kind)), place.parent ? place.parent : &root.transform());
        slot.transform().SetLocalPosition(place.at);
        slot.transform().SetLocalScale(place.scale);
        slot.AddComponent<EquipmentInstantiator>().type = kind;
    }
}

}  // namespace content
