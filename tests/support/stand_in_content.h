#pragma once
// Plain cars and track segments for tests of the run: a box car on four sprung wheels per car,
// and per track gently rolling road segments that start and end level at height 0, simple and
// quick to make. Only what nobody registered yet is registered.

#include <string>

#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "track/segment_factory.h"

namespace engine {
class Engine;
}
namespace streaming {
class AssetStreaming;
}

namespace content {

struct StandInCar {
    float mass = 1100.0f;      // kg
    float maxPower = 70.0f;    // kW
    float wheelRadius = 0.4f;  // m
    float springMaxForce = 22000.0f;
    float springTravel = 0.3f;
    float wheelBase = 2.6f;
    float track = 1.7f;
    float grip = 1.1f;
};

// Main segments' length and road width.
constexpr float kStandInSegmentLength = 120.0f;
constexpr float kStandInRoadWidth = 10.0f;

// Builds a drivable car on `root`: body, collider, wheels, vehicle controller, the driver's seat.
void BuildStandInCar(engine::GameObject& root, const StandInCar& tuning);
// "Cars/<variant>/<name>" for every car of the table whose template is missing.
void RegisterStandInCars(engine::Engine& engine, const CarsPropertiesScriptableObject& cars);
// Every segment address of every track and type that the catalogue lacks.
void RegisterStandInSegments(streaming::AssetStreaming& streaming, const TracksSegmentsScriptableObject& tracks,
                             SegmentFactory addSegmentComponent);

}  // namespace content
