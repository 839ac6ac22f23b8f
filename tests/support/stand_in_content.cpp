/*
 * Makes cars and track segments from simple colliders and registers a builder for each under its
 * template path or streaming address. Registration only stores closures with copies of what they
 * need; the objects are created when a closure runs on a root. Paths and addresses that already
 * resolve are left alone, so content registered earlier wins. Segments can be laid end to end
 * because each puts its ConnectionPoint at the full length and at height 0, where the road surface
 * also returns to 0.
 */
#include "tests/support/stand_in_content.h"

#include <cmath>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/vehicle/center_of_mass.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_controller.h"
#include "vehicle/vehicle_loaders.h"

namespace content {
namespace {

// The names become part of the segment addresses, so they must match what the loader asks for. The
// last return covers values outside the enumerators.
const char* TypeName(SegmentType type) {
    switch (type) {
        case SegmentType::Main: return "Main";
        case SegmentType::Landscape: return "Landscape";
        case SegmentType::Clouds: return "Clouds";
        case SegmentType::Items: return "Items";
    }
    return "Main";
}

// Road height along a segment: rolling hills that rise from and fall back to 0, level at both
// ends, taller on later tracks.
float RoadHeight(float z, float amplitude, int humps) {
    // `t` runs from 0 to 1. With amplitude 1 and one hump, z 60 gives t 0.5, cosine -1 and height
    // 1; z 0 and z 120 both give 0. That holds only for a whole number of humps.
    const float t = z / kStandInSegmentLength;
    return amplitude * 0.5f * (1.0f - std::cos(2.0f * 3.14159265f * float(humps) * t));
}

void BuildMainSegment(engine::GameObject& root, int trackIndex, int index) {
    // Seeded from track and index alone, so a segment has the same shape every time it is built.
    engine::Rng rng(uint64_t(trackIndex) * 1000003ull + uint64_t(index) * 7919ull + 17ull);
    // The first segment is flat, which gives the car level ground to start on. On track 1 the
    // others get an amplitude between 0.5 and 1.
    const float amplitude = index == 0 ? 0.0f : (0.6f + 0.4f * float(trackIndex)) * rng.Range(0.5f, 1.0f);
    const int humps = 1 + rng.Range(0, 2);
    constexpr int kSteps = 60;
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    const float half = kStandInRoadWidth * 0.5f;
    // Both ends are included: 61 rows, 2 units apart, each with a left and then a right vertex.
    for (int i = 0; i <= kSteps; ++i) {
        const float z = kStandInSegmentLength * float(i) / float(kSteps);
        const float y = RoadHeight(z, amplitude, humps);
        vertices.push_back({-half, y, z});
        vertices.push_back({half, y, z});
    }
    for (uint32_t i = 0; i < uint32_t(kSteps); ++i) {
        // For the first strip a and b are the near left and right (0, 1), c and d the far ones (2,
        // 3). The triangles 0-2-1 and 1-2-3 wind the same way, so both face up.
        const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        indices.insert(indices.end(), {a, c, b, b, c, d});
    }
    engine::GameObject& ground = engine::GameObject::Create("Road", &root.transform());
    ground.AddComponent<physics::MeshCollider>().SetMesh(std::move(vertices), std::move(indices));
    // Only the flat first segment has a start marker, so its height of 0 lies on the road.
    if (index == 0) {
        engine::GameObject& start = engine::GameObject::Create("StartPosition", &root.transform());
        start.transform().SetLocalPosition({0.0f, 0.0f, 6.0f});
    }
}

}  // namespace

// Sets up the body first, then the wheels, and the controller last, because the axles store
// pointers to the finished wheels. Only the tuning values vary; positions such as the seat's are
// fixed.
void BuildStandInCar(engine::GameObject& root, const StandInCar& tuning) {
    using namespace vehicle_pkg;
    engine::GameObject& body = engine::GameObject::Create("Body", &root.transform());
    body.transform().SetLocalPosition({0.0f, 0.6f, 0.0f});
    // The default tuning gives a box 1.8 wide, 0.6 high and 3.8 long, a little larger than the
    // wheel layout.
    body.AddComponent<physics::BoxCollider>().SetSize({tuning.track + 0.1f, 0.6f, tuning.wheelBase + 1.2f});
    auto& rb = root.AddComponent<physics::Rigidbody>();
    rb.SetMass(tuning.mass);
    rb.angularDrag = 0.05f;
    root.AddComponent<CenterOfMass>().centerOfMassOffset = {0.0f, -0.1f, 0.0f};
    engine::GameObject& seat = engine::GameObject::Create("DriverSeat", &root.transform());
    seat.transform().SetLocalPosition({0.0f, 1.1f, -0.2f});

    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    // Half distances from the centre: by default 0.85 to the side and 1.3 to the front or back.
    // The mounts must keep the order of the names, since the axles below pick wheels by index.
    const float x = tuning.track * 0.5f, z = tuning.wheelBase * 0.5f;
    const glm::vec3 mounts[] = {{-x, 0, z}, {x, 0, z}, {-x, 0, -z}, {x, 0, -z}};
    WheelController* wheels[4] = {};
    for (int i = 0; i < 4; ++i) {
        engine::GameObject& w = engine::GameObject::Create(names[i], &root.transform());
        w.transform().SetLocalPosition(mounts[i]);
        auto& wheel = w.AddComponent<WheelController>();
        wheel.radius = tuning.wheelRadius;
        wheel.spring.maxForce = tuning.springMaxForce;
        wheel.spring.maxLength = tuning.springTravel;
        // Starts fully extended, in line with the tyre placed at the same distance below the
        // mount.
        wheel.spring.length = tuning.springTravel;
        wheel.damper.bumpForce = 3000.0f;
        wheel.damper.reboundForce = 3500.0f;
        wheel.forwardFriction.forceCoefficient = tuning.grip;
        wheel.sideFriction.forceCoefficient = tuning.grip;
        // The tyre rests where the wheel hangs at full travel, which is where the spawner reads it.
        engine::GameObject& tyre = engine::GameObject::Create("Tyre", &w.transform());
        tyre.transform().SetLocalPosition({0.0f, -tuning.springTravel, 0.0f});
        wheel.visual = &tyre.transform();
        wheels[i] = &wheel;
    }
    auto& vc = root.AddComponent<VehicleController>();
    vc.engine.maxPower = tuning.maxPower;
    Axle front;
    // Indices 0 and 1 are the front pair at positive z, 2 and 3 the rear pair.
    front.leftWheel = wheels[0];
    front.rightWheel = wheels[1];
    front.handbrake = false;
    Axle rear;
    rear.leftWheel = wheels[2];
    rear.rightWheel = wheels[3];
    vc.axles = {front, rear};
}

void RegisterStandInCars(engine::Engine& engine, const CarsPropertiesScriptableObject& cars) {
    for (const CarProperties& car : cars.carProperties) {
        // All three variants of a car get the same build, under different paths.
        for (CarPrefabType variant : {CarPrefabType::Track, CarPrefabType::Garage, CarPrefabType::Card}) {
            const std::string path = CarPrefabPath(car.type, variant);
            if (engine.templates().Has(path)) continue;
            // Power goes from 60 to 85 in steps of 5 and repeats every six types: type 7 leaves 1,
            // so 65. The other values keep their defaults.
            StandInCar tuning;
            // A little variety between cars, fixed by the car's place in the list.
            tuning.maxPower = 60.0f + 5.0f * float(int(car.type) % 6);
            // `tuning` is captured by value because it ends with this pass of the loop.
            engine.templates().Register(path, [tuning](engine::GameObject& root) { BuildStandInCar(root, tuning); });
        }
    }
}

void RegisterStandInSegments(streaming::AssetStreaming& streaming, const TracksSegmentsScriptableObject& tracks,
                             SegmentFactory addSegmentComponent) {
    for (size_t t = 0; t < tracks.tracksProps.size(); ++t) {
        const TrackProps& row = tracks.tracksProps[t];
        for (SegmentType type : {SegmentType::Main, SegmentType::Landscape, SegmentType::Clouds, SegmentType::Items}) {
            // Null when the track has no count for this kind, which then gets no segments.
            const int* count = row.segmentsCount.Find(type);
            if (!count) continue;
            for (int i = 0; i < *count; ++i) {
                // Gives "One_Main_0" for prefix "One_", kind Main and index 0.
                const std::string address = row.segmentsPrefabPrefix + TypeName(type) + "_" + std::to_string(i);
                if (streaming.CanResolve(address)) continue;
                const int trackIndex = int(t);
                // Everything is captured by value, the factory included, since the builder may run
                // after this function has returned.
                streaming.Register(address, [=](engine::GameObject& root) {
                    // Other kinds get no ground, only the connection point and the segment
                    // component.
                    if (type == SegmentType::Main) BuildMainSegment(root, trackIndex, i);
                    engine::GameObject& end = engine::GameObject::Create("ConnectionPoint", &root.transform());
                    end.transform().SetLocalPosition({0.0f, 0.0f, kStandInSegmentLength});
                    // An empty factory is allowed and leaves a segment without its component. The
                    // end point is created first because the factory takes its transform.
                    if (addSegmentComponent) addSegmentComponent(root, type, trackIndex, i, &end.transform());
                });
            }
        }
    }
}

}  // namespace content
