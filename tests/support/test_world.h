#pragma once
// A small world for physics and vehicle tests (and benchmarks): an engine with a physics world,
// scenery pieces (flat ground, a 20° slope, a bump, a long hilly triangle-mesh track, props) and
// a car template. Frames are fixed: one frame is one physics step.
//
// Lanes keep pieces apart: the flat ground and its bump run along z at x = kFlatLaneX, the slope
// at x = kSlopeLaneX, the hilly track at x = kTrackLaneX.

#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

namespace engine {
class GameObject;
}
namespace physics {
class Rigidbody;
}
namespace vehicle_pkg {
class VehicleController;
class WheelController;
}  // namespace vehicle_pkg

namespace tw_test {

struct CarSetup {
    float mass = 1200.0f;             // kg
    float springMaxForce = 20000.0f;  // N at full travel
    float springTravel = 0.3f;        // m
    float bump = 3000.0f;             // N per m/s
    float rebound = 4000.0f;
    float wheelRadius = 0.35f;
    float wheelBase = 2.6f;  // front to rear axle, m
    float track = 1.6f;      // left to right wheel, m
    float maxPower = 80.0f;  // kW
    float maxRPM = 6000.0f;
    float frictionCoefficient = 1.0f;
    float frontPower = 1.0f;  // axle power coefficients
    float rearPower = 1.0f;
    float bodyDrag = 0.0f;
    float brakeTorque = 3000.0f;  // N·m per wheel
};

// The parts of a spawned car. Wheels are front-left, front-right, rear-left, rear-right.
struct TestCar {
    engine::GameObject* root = nullptr;
    physics::Rigidbody* body = nullptr;
    vehicle_pkg::VehicleController* controller = nullptr;
    std::vector<vehicle_pkg::WheelController*> wheels;
    CarSetup setup;

    glm::vec3 position() const;
    float ForwardSpeed() const;
    // Spring compression of one wheel (m).
    float Compression(int wheel) const;
    // Rate of one spring (N/m).
    float SpringRate() const { return setup.springTravel > 0.0f ? setup.springMaxForce / setup.springTravel : 0.0f; }
};

class TestWorld {
public:
    static constexpr float kStep = 0.02f;
    static constexpr float kFlatLaneX = 0.0f;
    static constexpr float kSlopeLaneX = 40.0f;
    static constexpr float kTrackLaneX = 80.0f;

    TestWorld();
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    engine::Engine& engine() { return engine_; }
    physics::PhysicsWorld& physics() { return physics_; }

    // Flat ground, top at y = 0, from z = −50 to z = 450 on the flat lane.
    engine::GameObject& AddFlatGround();
    // A plane sloping down along +z at `degrees`, on the slope lane, passing through (x, 0, 0).
    engine::GameObject& AddSlope(float degrees = 20.0f);
    // The slope's rotation: its local +z runs downhill.
    static glm::quat SlopeRotation(float degrees = 20.0f);
    // A smooth hump across the flat lane (triangle mesh): `height` tall, `length` long, centred at z.
    engine::GameObject& AddBump(float z, float height = 0.3f, float length = 2.0f);
    // A hilly triangle-mesh strip `length` m long on the track lane, seeded.
    engine::GameObject& AddHillyTrack(float length, uint32_t seed = 1);
    // Static boxes beside the track lane.
    void AddStaticProps(int count, float trackLength, uint32_t seed = 2);
    // Small boxes resting on the track lane's verge, put to sleep.
    std::vector<physics::Rigidbody*> AddSleepingBodies(int count, float trackLength, uint32_t seed = 3);

    // A car with its wheels just touching the ground at `groundPoint` (on flat ground or the
    // surface below), facing along `rotation`'s +z.
    TestCar SpawnCar(glm::vec3 groundPoint, glm::quat rotation = glm::quat(1, 0, 0, 0), const CarSetup& setup = {});

    void Step(int frames = 1);
    void StepSeconds(float seconds);

private:
    engine::Engine engine_;
    physics::PhysicsWorld physics_{engine_};
};

}  // namespace tw_test
