#include "content/cars/car_templates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "content/cars/car_tuning.h"
#include "content/cars/equipment_templates.h"
#include "content/cars/model_meshes.h"
#include "content/pickups/pickup_templates.h"
#include "content/tracks/track_segments.h"
#include "core/style/style.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/templates.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/center_of_mass.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_controller.h"
#include "vehicle/auto_lights.h"
#include "vehicle/car_engine_audio.h"
#include "vehicle/car_gravity.h"
#include "vehicle/car_paint.h"
#include "vehicle/car_upgrade.h"
#include "vehicle/driver_ragdoll.h"
#include "vehicle/flip_control.h"
#include "vehicle/fuel_by_time.h"
#include "vehicle/game_over_detectors.h"
#include "vehicle/ground_type.h"
#include "vehicle/material_selector.h"
#include "vehicle/wheel_looks.h"
#include "vehicle/windage_resistance.h"

namespace content {
namespace {

using engine::GameObject;
using engine::Transform;

constexpr int kTyreSides = 16;

// What the roof ray and the driver's head count as ground: the road, and plain scenery.
constexpr uint32_t kGroundMask = (1u << kGroundLayer) | 1u;
// What a wheel stands on: anything but the car itself and its driver.
constexpr uint32_t kWheelGroundMask = physics::kDefaultRaycastLayers & ~(1u << kCarLayer) & ~(1u << kDriverLayer) &
                                      ~(1u << ManSpawner::kLayerAfterGameOver);

std::string_view VariantName(CarPrefabType variant) {
    switch (variant) {
        case CarPrefabType::Garage: return "Garage";
        case CarPrefabType::Track: return "Track";
        case CarPrefabType::Card: return "Card";
    }
    return "Track";
}

// What the three templates of one car share: its row, the derived figures, meshes and paint.
struct CarLooks {
    std::vector<EquipmentEnum> equipment;  // the kinds the car can carry
    const CarTuning* tuning = nullptr;
    const CarUpgradeSteps* upgrades = nullptr;
    DerivedTuning derived;
    std::shared_ptr<render::Mesh> body, cabin, bumper, frontTyre, rearTyre;
    // The car's own paint in its first scheme: what a card copies and paints in its scheme, and
    // what the other models draw with in a scene the style names no car material for.
    std::shared_ptr<render::Material> paint, tyre;
};

void AddVisual(GameObject& object, const std::shared_ptr<render::Mesh>& mesh,
               const std::shared_ptr<render::Material>& material) {
    object.AddComponent<render::MeshFilter>().SetSharedMesh(mesh);
    object.AddComponent<render::MeshRenderer>().SetSharedMaterial(material);
}

struct WheelPlace {
    const char* name;
    glm::vec3 mount;
    bool front;
};

// Wheel mounts, front axle first, left before right. Mounts of smaller wheels sit lower, so every
// tyre reaches the same ground at full extension.
std::vector<WheelPlace> WheelPlaces(const CarTuning& t) {
    const float rMax = std::max(t.frontRadius, t.rearRadius);
    const float halfTrack = t.trackWidth * 0.5f;
    const float front = t.wheelBase * 0.5f, rear = -t.wheelBase * 0.5f;
    const float yFront = t.frontRadius - rMax, yRear = t.rearRadius - rMax;
    std::vector<WheelPlace> places = {{"WheelFL", {-halfTrack, yFront, front}, true},
                                      {"WheelFR", {halfTrack, yFront, front}, true}};
    if (t.axles >= 3) {
        // A tandem: the middle axle a wheel and a bit ahead of the last one.
        const float middle = rear + 2.0f * t.rearRadius + 0.25f;
        places.push_back({"WheelML", {-halfTrack, yRear, middle}, false});
        places.push_back({"WheelMR", {halfTrack, yRear, middle}, false});
    }
    places.push_back({"WheelRL", {-halfTrack, yRear, rear}, false});
    places.push_back({"WheelRR", {halfTrack, yRear, rear}, false});
    return places;
}

void SetLayerRecursively(GameObject& object, int layer) {
    object.layer = layer;
    for (Transform* child : object.transform().children()) SetLayerRecursively(child->gameObject(), layer);
}

// The driver: pelvis fixed to the seat, torso and head on ball joints above it, each of those
// also held upright by a spring to the car. The head ends the run when it rests on the ground.
void BuildDriver(GameObject& root, const std::shared_ptr<render::Mesh>& pelvisMesh,
                 const std::shared_ptr<render::Mesh>& torsoMesh, const std::shared_ptr<render::Mesh>& headMesh,
                 const std::shared_ptr<render::Material>& clothes, const std::shared_ptr<render::Material>& skin) {
    GameObject& pelvis = GameObject::Create("Pelvis", &root.transform());
    pelvis.transform().SetLocalPosition({0.0f, 0.1f, 0.0f});
    pelvis.AddComponent<physics::BoxCollider>().SetSize({0.32f, 0.18f, 0.26f});
    auto& pelvisBody = pelvis.AddComponent<physics::Rigidbody>();
    pelvisBody.SetMass(20.0f);
    pelvis.AddComponent<physics::FixedJoint>();
    AddVisual(pelvis, pelvisMesh, clothes);

    GameObject& torso = GameObject::Create("Torso", &root.transform());
    torso.transform().SetLocalPosition({0.0f, 0.42f, 0.0f});
    torso.AddComponent<physics::BoxCollider>().SetSize({0.36f, 0.4f, 0.22f});
    auto& torsoBody = torso.AddComponent<physics::Rigidbody>();
    torsoBody.SetMass(25.0f);
    auto& waist = torso.AddComponent<physics::CharacterJoint>();
    waist.SetConnectedBody(&pelvisBody);
    // The joints inside the driver are anchored by the template's layout, not by where the
    // physics has the bodies when the joint is made.
    waist.SetAnchor({0.0f, -0.2f, 0.0f});
    waist.SetConnectedAnchor({0.0f, 0.12f, 0.0f});
    auto& torsoSpring = torso.AddComponent<physics::SpringJoint>();
    torsoSpring.spring = 6000.0f;
    torsoSpring.damper = 150.0f;
    AddVisual(torso, torsoMesh, clothes);

    GameObject& head = GameObject::Create("Head", &root.transform());
    head.transform().SetLocalPosition({0.0f, 0.8f, 0.0f});
    head.AddComponent<physics::SphereCollider>().SetRadius(0.12f);
    head.AddComponent<physics::Rigidbody>().SetMass(5.0f);
    auto& neck = head.AddComponent<physics::CharacterJoint>();
    neck.SetConnectedBody(&torsoBody);
    neck.SetAnchor({0.0f, -0.12f, 0.0f});
    neck.SetConnectedAnchor({0.0f, 0.26f, 0.0f});
    auto& headSpring = head.AddComponent<physics::SpringJoint>();
    headSpring.spring = 2000.0f;
    headSpring.damper = 50.0f;
    head.AddComponent<GameOverManTrigger>().ScanLayers = kGroundMask;
    AddVisual(head, headMesh, skin);

    root.AddComponent<HumanJointsStabilization>().rootBone = &pelvisBody;
    SetLayerRecursively(root, kDriverLayer);
}

// The full-grade values of a car: what twenty grades of each component make of its own figures,
// by the car's row of upgrade steps.
UpgradeTreshold FullGradeBounds(const CarTuning& t, const DerivedTuning& d, const CarUpgradeSteps& u,
                                glm::vec3 windResist) {
    UpgradeTreshold b;
    b.engineGroup.MaxEnginePower = t.maxPower * u.power;
    b.engineGroup.MaxEngineRpm = t.maxRPM * u.rpm;
    b.engineGroup.FuelEfficiency = t.fuelEfficiency * u.efficiency;
    b.engineGroup.GearMultiplier = 1.0f;
    b.engineGroup.ThrottleSmoothing = t.throttleSmoothing * u.throttle;
    const vehicle_pkg::ForcedInduction stock;
    b.engineGroup.Nitro = {stock.spoolUpTime, stock.maxPowerGainMultiplier};
    b.suspensionGroup = {d.bumpForce * u.suspension, d.reboundForce * u.suspension, d.springMaxForce * u.suspension};
    b.wheelGroup.FrictionForce = t.grip * u.grip;
    b.fuelGroup.MaxFuelAmount = t.fuelTank * u.tank;
    b.bodyGroup.WindResist = windResist * u.drag;
    b.massGroup.Mass = t.mass * u.mass;
    b.flipForceGroup.FlipForce = FlipControl{}.FlipForce * u.flip;
    b.centerOfMassGroup.CenterOfMassOffset = {0.0f, t.comHeight - u.comDrop, t.comForward};
    b.awdGroup = {u.frontDrive, u.rearDrive};
    return b;
}

// From grade 0 to 20: a straight line bent toward the early grades by `earlyGain`.
engine::AnimationCurve ProgressCurve(const CarUpgradeSteps& u) {
    const float bend = std::clamp(u.earlyGain, 0.0f, 1.0f);
    return engine::AnimationCurve({{0.0f, 0.0f, 0.0f, 1.0f + bend}, {1.0f, 1.0f, 1.0f - bend, 0.0f}});
}

// Quadratic air drag that matches the row's linear drag at the car's geared top speed, so the
// car keeps its top speed and loses less to the air at low speed.
glm::vec3 WindResistOf(const CarTuning& t) {
    const float perSpeed = t.airDrag / (WindageResistance::kTunedStep * std::max(t.gearedTopSpeed, 1.0f));
    return {0.0f, perSpeed, perSpeed};
}

// The bumpers: low on the body's ends, a little wider than the body, in the scheme's third
// colour.
constexpr float kBumperDepth = 0.14f;
Size3 BumperSize(const CarTuning& t) { return {t.body.x + 0.06f, t.body.y * 0.35f, kBumperDepth}; }

// The painted parts: the body in the scheme's first colour, the cabin in its second, the bumpers
// in its third. The garage and road models take the scene's shared paint when they start; a
// card keeps the car's own, to paint a copy of it in the card's scheme.
void BuildPaintedParts(GameObject& root, const CarLooks& looks, bool sharedPaint) {
    const CarTuning& t = *looks.tuning;
    const auto painted = [&](const char* name, const std::shared_ptr<render::Mesh>& mesh, glm::vec3 at) {
        GameObject& part = GameObject::Create(name, &root.transform());
        part.transform().SetLocalPosition(at);
        AddVisual(part, mesh, looks.paint);
        if (sharedPaint) part.AddComponent<MaterialSelector>();
    };
    painted("Body", looks.body, {0.0f, t.bodyLift + t.body.y * 0.5f, 0.0f});
    painted("Cabin", looks.cabin, {0.0f, t.bodyLift + t.body.y + t.cabin.y * 0.5f, t.cabinForward});
    const float bumperY = t.bodyLift + BumperSize(t).y * 0.5f + t.body.y * 0.08f;
    const float bumperZ = t.body.z * 0.5f + kBumperDepth * 0.5f - 0.02f;
    painted("BumperFront", looks.bumper, {0.0f, bumperY, bumperZ});
    painted("BumperRear", looks.bumper, {0.0f, bumperY, -bumperZ});
}

void BuildBodyAndSeat(GameObject& root, const CarLooks& looks, bool physics, bool sharedPaint) {
    const CarTuning& t = *looks.tuning;
    BuildPaintedParts(root, looks, sharedPaint);
    engine::Transform& body = *root.transform().Find("Body");
    engine::Transform& cabin = *root.transform().Find("Cabin");
    if (physics) {
        body.gameObject().AddComponent<physics::BoxCollider>().SetSize({t.body.x, t.body.y, t.body.z});
        cabin.gameObject().AddComponent<physics::BoxCollider>().SetSize({t.cabin.x, t.cabin.y, t.cabin.z});
    }
    // The driver sits on the body's top inside the cabin, facing forward.
    GameObject& seat = GameObject::Create("DriverSeat", &root.transform());
    seat.transform().SetLocalPosition({0.0f, t.bodyLift + t.body.y + 0.05f, t.cabinForward});
    if (physics) {
        auto& spawner = seat.AddComponent<ManSpawner>();
        spawner.manPrefab = kDriverTemplatePath;
        spawner.detachFromCarAfterGameOver = true;
        spawner.headGameOverCollider = true;
        for (const char* part : {"Ragdoll", "Pelvis", "Torso", "Head"}) spawner.humanPose[part] = glm::quat(1, 0, 0, 0);
    }
}

// What the run asks of a drivable car besides its driving: air drag, its own gravity, the
// upgrades (after the drag, whose multiplier they snapshot), the roof detector, the headlights
// and the engine sound. One line per system.
void AddCarSystems(GameObject& root, const CarLooks& looks) {
    const CarTuning& t = *looks.tuning;
    const glm::vec3 windResist = WindResistOf(t);
    root.AddComponent<WindageResistance>().DragMultiplier = windResist;
    root.AddComponent<CarGravity>().UseGravity = true;
    auto& upgrade = root.AddComponent<CarUpgrade>();
    upgrade.Bounds = FullGradeBounds(t, looks.derived, *looks.upgrades, windResist);
    upgrade.progressCurve = ProgressCurve(*looks.upgrades);
    // On its roof: a ray from just inside the cabin's top reaches the ground.
    GameObject& roof = GameObject::Create("RoofDetector", &root.transform());
    roof.transform().SetLocalPosition({0.0f, t.bodyLift + t.body.y + t.cabin.y - 0.05f, t.cabinForward});
    roof.AddComponent<GameOverDetector>().ScanLayers = kGroundMask;
    root.AddComponent<AutoLights>();
    root.AddComponent<CarEngineAudio>().Event = kEngineSoundEvent;
}

void BuildTrackCar(GameObject& root, const CarLooks& looks) {
    using namespace vehicle_pkg;
    const CarTuning& t = *looks.tuning;
    const DerivedTuning& d = looks.derived;

    auto& rb = root.AddComponent<physics::Rigidbody>();
    rb.SetMass(t.mass);
    rb.drag = t.airDrag;
    rb.angularDrag = t.angularDrag;
    // The road is seen from the side: the car keeps to its lane and never yaws or rolls off it,
    // so only pitch (wheelies, flips) and the hills can upset it.
    rb.SetConstraints(physics::RigidbodyConstraints::FreezePositionX | physics::RigidbodyConstraints::FreezeRotationY |
                      physics::RigidbodyConstraints::FreezeRotationZ);
    BuildBodyAndSeat(root, looks, true, true);
    auto& com = root.AddComponent<CenterOfMass>();
    com.centerOfMassOffset = {0.0f, t.comHeight, t.comForward};

    std::vector<WheelController*> wheels;
    for (const WheelPlace& place : WheelPlaces(t)) {
        GameObject& w = GameObject::Create(place.name, &root.transform());
        w.transform().SetLocalPosition(place.mount);
        auto& wheel = w.AddComponent<WheelController>();
        wheel.radius = place.front ? t.frontRadius : t.rearRadius;
        wheel.mass = 15.0f + 120.0f * wheel.radius * wheel.radius;  // kg, tyre and rim
        wheel.spring.maxForce = d.springMaxForce;
        wheel.spring.maxLength = t.springTravel;
        wheel.spring.length = t.springTravel;
        wheel.damper.bumpForce = d.bumpForce;
        wheel.damper.reboundForce = d.reboundForce;
        wheel.forwardFriction.forceCoefficient = t.grip;
        wheel.sideFriction.forceCoefficient = t.grip;
        GameObject& tyre = GameObject::Create("Tyre", &w.transform());
        tyre.transform().SetLocalPosition({0.0f, -t.springTravel, 0.0f});
        AddVisual(tyre, place.front ? looks.frontTyre : looks.rearTyre, looks.tyre);
        wheel.visual = &tyre.transform();
        w.AddComponent<GroundTypeDetector>().wheelController = &wheel;
        GameObject& dirt = GameObject::Create("WheelDebris", &w.transform());
        dirt.transform().SetLocalPosition({0.0f, -t.springTravel - wheel.radius, 0.0f});
        dirt.AddComponent<WheelDebris>().debrisParticlesPrefab = kWheelDirtTemplatePath;
        wheels.push_back(&wheel);
    }

    // The tank and air control go in before the controller wakes, which initialises them.
    auto& vc = root.AddComponent<VehicleController>();
    auto tank = std::make_unique<FuelByTime>();
    tank->capacity = t.fuelTank;
    tank->efficiency = t.fuelEfficiency;
    vc.fuel = std::move(tank);
    vc.flipControl = std::make_unique<FlipControl>();
    vc.engine.maxPower = t.maxPower;
    vc.engine.maxRPM = t.maxRPM;
    vc.engine.idleRPM = t.idleRPM;
    vc.engine.throttleSmoothing = t.throttleSmoothing;
    vc.engine.engineBraking = t.engineBraking;
    vc.transmission.forwardRatios.clear();
    const int gears = std::max(t.gears, 1);
    for (int g = 0; g < gears; ++g) {
        // Geometric steps from the first gear down to a 1:1 top gear.
        const float share = gears > 1 ? float(gears - 1 - g) / float(gears - 1) : 0.0f;
        vc.transmission.forwardRatios.push_back(std::pow(d.firstGearRatio, share));
    }
    vc.transmission.reverseRatio = d.firstGearRatio;
    vc.transmission.finalDrive = d.finalDrive;
    vc.brakes.maxTorque = t.brakeTorque;
    vc.brakes.handbrakeTorque = t.brakeTorque;
    for (size_t i = 0; i + 1 < wheels.size(); i += 2) {
        Axle axle;
        axle.leftWheel = wheels[i];
        axle.rightWheel = wheels[i + 1];
        const bool front = i == 0;
        axle.powerCoefficient = front ? t.frontPower : t.rearPower;
        axle.brakeCoefficient = front ? 1.0f : 0.8f;
        axle.handbrake = !front;
        vc.axles.push_back(axle);
    }
    for (WheelController* w : wheels) {
        w->groundLayers = kWheelGroundMask;
        vc.wheels.emplace_back(w);
    }
    AddCarSystems(root, looks);
    AddItemsDetector(root);
    AddEquipmentSlots(root, t, looks.equipment);
    SetLayerRecursively(root, kCarLayer);
}

// The showroom and card model: no body, no wheels' physics, tyres where the springs hold them.
// The showroom car wears its equipment and the garage's shared paint; a card shows the car alone,
// in the scheme the card paints it.
void BuildShowCar(GameObject& root, const CarLooks& looks, bool showroom) {
    const CarTuning& t = *looks.tuning;
    BuildBodyAndSeat(root, looks, false, showroom);
    const float rest = t.springTravel * (1.0f - std::clamp(t.restSag, 0.0f, 1.0f));
    for (const WheelPlace& place : WheelPlaces(t)) {
        GameObject& w = GameObject::Create(place.name, &root.transform());
        w.transform().SetLocalPosition(place.mount);
        GameObject& tyre = GameObject::Create("Tyre", &w.transform());
        tyre.transform().SetLocalPosition({0.0f, -rest, 0.0f});
        AddVisual(tyre, place.front ? looks.frontTyre : looks.rearTyre, looks.tyre);
    }
    // The model stands on the floor at its root: lift it until its lowest tyre touches y = 0.
    float lift = 0.0f;
    for (const WheelPlace& place : WheelPlaces(t)) {
        const float radius = place.front ? t.frontRadius : t.rearRadius;
        lift = std::max(lift, rest + radius - place.mount.y);
    }
    for (engine::Transform* part : root.transform().children()) {
        part->SetLocalPosition(part->localPosition() + glm::vec3(0.0f, lift, 0.0f));
    }
    if (showroom) AddEquipmentSlots(root, t, looks.equipment);
}

engine::Color PaintOf(const CarProperties& car, int channel) {
    if (car.colors.empty()) return channel == 0 ? engine::Color(0.6f, 0.6f, 0.6f) : engine::Color(0.9f, 0.9f, 0.9f);
    const ColorScheme& s = car.colors.front();
    return channel == 0 ? s.colorR : channel == 1 ? s.colorG : s.colorB;
}

PaintColors FirstSchemeOf(const CarProperties& car) { return {{PaintOf(car, 0), PaintOf(car, 1), PaintOf(car, 2)}}; }

// The paint masks: a vertex colour's red, green and blue are the weights of the scheme's first,
// second and third colour. The body takes the first, the cabin the second, the bumpers the third.
constexpr engine::Color kBodyMask{1.0f, 0.0f, 0.0f, 1.0f};
constexpr engine::Color kCabinMask{0.0f, 1.0f, 0.0f, 1.0f};
constexpr engine::Color kTrimMask{0.0f, 0.0f, 1.0f, 1.0f};

std::shared_ptr<render::Mesh> PaintMasked(std::shared_ptr<render::Mesh> mesh, engine::Color mask) {
    const std::vector<engine::Color> colors(mesh->vertices().size(), mask);
    if (!mesh->SetColors(colors)) engine::Debug::LogError("car model: paint mask refused");
    return mesh;
}

}  // namespace

std::shared_ptr<render::Mesh> BoxMesh(std::string name, Size3 size) {
    const glm::vec3 h{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
    // Each face: its normal axis and two in-plane axes, wound counter-clockwise seen from outside.
    struct Face {
        glm::vec3 n, u, v;
    };
    const std::array<Face, 6> faces = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                                        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}}};
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(24);
    indices.reserve(36);
    for (const Face& f : faces) {
        const uint32_t base = uint32_t(vertices.size());
        for (const glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
            vertices.push_back((f.n + f.u * c.x + f.v * c.y) * h);
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    auto mesh = std::make_shared<render::Mesh>(std::move(name));
    mesh->SetVertices(vertices);
    if (!mesh->SetTriangles(indices)) engine::Debug::LogError("car model: box mesh refused");
    mesh->RecalculateNormals();
    return mesh;
}

std::shared_ptr<render::Mesh> CylinderMesh(std::string name, float radius, float width) {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    const float hw = width * 0.5f;
    // Tread: two rings; side walls: a centre and a ring of their own on each side.
    for (int i = 0; i <= kTyreSides; ++i) {
        const float a = 2.0f * 3.14159265f * float(i) / float(kTyreSides);
        const float y = std::cos(a) * radius, z = std::sin(a) * radius;
        vertices.push_back({-hw, y, z});
        vertices.push_back({hw, y, z});
    }
    for (int i = 0; i < kTyreSides; ++i) {
        const uint32_t a = uint32_t(2 * i), b = a + 2;
        indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
    for (const float side : {-1.0f, 1.0f}) {
        const uint32_t centre = uint32_t(vertices.size());
        vertices.push_back({side * hw, 0.0f, 0.0f});
        for (int i = 0; i <= kTyreSides; ++i) {
            const float a = 2.0f * 3.14159265f * float(i) / float(kTyreSides);
            vertices.push_back({side * hw, std::cos(a) * radius, std::sin(a) * radius});
        }
        for (int i = 0; i < kTyreSides; ++i) {
            const uint32_t p = centre + 1 + uint32_t(i), q = p + 1;
            if (side > 0.0f) {
                indices.insert(indices.end(), {centre, p, q});
            } else {
                indices.insert(indices.end(), {centre, q, p});
            }
        }
    }
    auto mesh = std::make_shared<render::Mesh>(std::move(name));
    mesh->SetVertices(vertices);
    if (!mesh->SetTriangles(indices)) engine::Debug::LogError("car model: cylinder mesh refused");
    mesh->RecalculateNormals();
    return mesh;
}

std::shared_ptr<render::Material> ColourMaterial(std::string name, engine::Color colour) {
    auto m = std::make_shared<render::Material>("Lit", std::move(name));
    m->SetColor(colour);
    return m;
}

std::string CarTemplatePath(CarPrefabType variant, CarsEnum car) {
    return "Cars/" + std::string(VariantName(variant)) + "/" + std::string(ToString(car));
}

float SpawnHeight(const CarTuning& tuning) {
    return std::max(tuning.frontRadius, tuning.rearRadius) + tuning.springTravel;
}

void RegisterDriverTemplate(engine::Engine& engine) {
    if (engine.templates().Has(kDriverTemplatePath)) return;
    auto pelvis = BoxMesh("DriverPelvis", {0.32f, 0.18f, 0.26f});
    auto torso = BoxMesh("DriverTorso", {0.36f, 0.4f, 0.22f});
    auto head = BoxMesh("DriverHead", {0.2f, 0.24f, 0.22f});
    auto clothes = ColourMaterial("DriverClothes", {0.15f, 0.25f, 0.55f});
    auto skin = ColourMaterial("DriverSkin", {0.9f, 0.72f, 0.6f});
    engine.templates().Register(kDriverTemplatePath,
                                [=](GameObject& root) { BuildDriver(root, pelvis, torso, head, clothes, skin); });
}

void RegisterWheelDirtTemplate(engine::Engine& engine) {
    if (engine.templates().Has(kWheelDirtTemplatePath)) return;
    engine.templates().Register(kWheelDirtTemplatePath, [](GameObject& root) {
        // Clods thrown back and up from under the tyre; the wheel sets how many and how fast.
        root.transform().SetLocalRotation(glm::quat(glm::radians(glm::vec3(-150.0f, 0.0f, 0.0f))));
        auto& dirt = root.AddComponent<render::ParticleSystem>();
        dirt.startLifetime = render::MinMaxValue(0.4f, 0.9f);
        dirt.startSize = render::MinMaxValue(0.05f, 0.14f);
        dirt.startColor = engine::Color(0.36f, 0.27f, 0.18f);
        dirt.gravityModifier = 1.0f;
        dirt.rateOverTime = 20.0f;
        dirt.rateOverTimeMultiplier = 0.0f;
        dirt.maxParticles = 120;
        dirt.shapeAngle = 20.0f;
    });
}

void RegisterCarTemplates(engine::Engine& engine, const CarsPropertiesScriptableObject& cars) {
    physics::Physics::SetLayerName(kCarLayer, "Car");
    physics::Physics::SetLayerName(kDriverLayer, "Driver");
    physics::Physics::SetLayerName(ManSpawner::kLayerAfterGameOver, "DriverAfterGameOver");
    // The driver sits inside the car's boxes: neither may push the other.
    physics::Physics::IgnoreLayerCollision(kCarLayer, kDriverLayer);
    physics::Physics::IgnoreLayerCollision(kCarLayer, ManSpawner::kLayerAfterGameOver);
    RegisterDriverTemplate(engine);
    RegisterWheelDirtTemplate(engine);
    RegisterEquipmentTemplates(engine, cars);
    auto tyreMaterial = ColourMaterial("Tyre", {0.08f, 0.08f, 0.08f});
    // The shared paint starts in the first car's stock scheme (the car of a new game, which the
    // intro drives before any garage has painted it); the garage paints it from then on.
    if (const Style* style = Style::Instance(); style && !cars.carProperties.empty()) {
        for (const auto& material : style->CarsMaterialsForRecolor()) {
            if (!car_paint::IsPaint(*material))
                car_paint::SetScheme(*material, FirstSchemeOf(cars.carProperties.front()));
        }
    }
    for (const CarProperties& car : cars.carProperties) {
        const CarTuning* tuning = FindCarTuning(car.type);
        const CarUpgradeSteps* upgrades = FindCarUpgradeSteps(car.type);
        if (!tuning || !upgrades) {
            engine::Debug::LogError("car templates: '" + std::string(ToString(car.type)) +
                                    "' has no tuning; its models are not registered");
            continue;
        }
        auto looks = std::make_shared<CarLooks>();
        for (const EquipmentInfo& info : car.InventoryEquipment) {
            if (info.InventoryEquipment) looks->equipment.push_back(info.InventoryEquipment->TypeName);
        }
        looks->tuning = tuning;
        looks->upgrades = upgrades;
        looks->derived = Derive(*tuning);
        const std::string name(ToString(car.type));
        looks->body = PaintMasked(BoxMesh(name + "Body", tuning->body), kBodyMask);
        looks->cabin = PaintMasked(BoxMesh(name + "Cabin", tuning->cabin), kCabinMask);
        looks->bumper = PaintMasked(BoxMesh(name + "Bumper", BumperSize(*tuning)), kTrimMask);
        looks->frontTyre = CylinderMesh("Tyre", tuning->frontRadius, tuning->wheelWidth);
        looks->rearTyre = tuning->rearRadius == tuning->frontRadius
                              ? looks->frontTyre
                              : CylinderMesh("Tyre", tuning->rearRadius, tuning->wheelWidth);
        // One paint material per car: the masks in the meshes pick the scheme's colours.
        looks->paint = ColourMaterial(name + "Paint", engine::Color::White());
        car_paint::SetScheme(*looks->paint, FirstSchemeOf(car));
        looks->tyre = tyreMaterial;

        engine.templates().Register(CarTemplatePath(CarPrefabType::Track, car.type),
                                    [looks](GameObject& root) { BuildTrackCar(root, *looks); });
        for (CarPrefabType variant : {CarPrefabType::Garage, CarPrefabType::Card}) {
            engine.templates().Register(CarTemplatePath(variant, car.type), [looks, variant](GameObject& root) {
                BuildShowCar(root, *looks, variant == CarPrefabType::Garage);
            });
        }
    }
}

}  // namespace content
