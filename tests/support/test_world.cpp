/*
 * Builds scenery and a drivable four-wheeled car out of engine objects, then advances them by
 * fixed steps. The constructor opens a scene first, and the Add methods and SpawnCar then create
 * objects in whatever order a test calls them. Static pieces get a collider but no rigid body.
 * What callers receive are references or raw pointers into engine objects, so they must not be
 * used once the world is gone.
 */
#include "tests/support/test_world.h"

#include <cmath>
#include <random>

#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/center_of_mass.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_controller.h"

namespace tw_test {

glm::vec3 TestCar::position() const { return root->transform().position(); }
float TestCar::ForwardSpeed() const { return controller->ForwardSpeed(); }
// A negative index wraps to a huge size_t, so at() throws std::out_of_range for it just as for an
// index past the last wheel.
float TestCar::Compression(int wheel) const { return wheels.at(size_t(wheel))->spring.compression; }

TestWorld::TestWorld() { engine_.CreateScene("Test"); }
// Members are destroyed in reverse order of declaration, so physics_ goes before the engine_ it
// was built on.
TestWorld::~TestWorld() = default;

engine::GameObject& TestWorld::AddFlatGround() {
    engine::GameObject& g = engine::GameObject::Create("FlatGround");
    // The box is 1 m thick, so a centre at y = -0.5 puts its top at 0; 200 ± 250 gives the z
    // range.
    g.transform().SetPosition({kFlatLaneX, -0.5f, 200.0f});
    g.AddComponent<physics::BoxCollider>().SetSize({30.0f, 1.0f, 500.0f});
    return g;
}

glm::quat TestWorld::SlopeRotation(float degrees) {
    // A positive turn about +x tips +z downwards: at 20° the direction becomes (0, -0.34, 0.94).
    return glm::angleAxis(glm::radians(degrees), glm::vec3(1.0f, 0.0f, 0.0f));
}

engine::GameObject& TestWorld::AddSlope(float degrees) {
    engine::GameObject& s = engine::GameObject::Create("Slope");
    // The half-thickness offset has to be turned by q as well; a plain 0.5 m drop in world y would
    // leave the tilted top face off the origin.
    const glm::quat q = SlopeRotation(degrees);
    // A thick slab whose top face passes through the lane's origin.
    s.transform().SetPositionAndRotation(glm::vec3(kSlopeLaneX, 0.0f, 0.0f) - q * glm::vec3(0.0f, 0.5f, 0.0f), q);
    s.AddComponent<physics::BoxCollider>().SetSize({30.0f, 1.0f, 600.0f});
    return s;
}

engine::GameObject& TestWorld::AddBump(float z, float height, float length) {
    engine::GameObject& b = engine::GameObject::Create("Bump");
    b.transform().SetPosition({kFlatLaneX, 0.0f, z});
    std::vector<glm::vec3> v;
    std::vector<uint32_t> idx;
    const int segments = 16;
    const float halfWidth = 10.0f;
    for (int i = 0; i <= segments; ++i) {
        const float t = float(i) / float(segments);
        const float zz = (t - 0.5f) * length;
        // A raised cosine: t = 0.25 gives half the height and t = 0.5 all of it. The slope is also
        // zero at both ends, so wheels meet no sharp edge.
        const float y = height * 0.5f * (1.0f - std::cos(2.0f * 3.14159265f * t));  // smooth, 0 at both ends
        v.push_back({-halfWidth, y, zz});
        v.push_back({halfWidth, y, zz});
    }
    for (int i = 0; i < segments; ++i) {
        // Each row added two vertices, left then right, so a and a + 1 are this row and c and c +
        // 1 the next.
        const uint32_t a = uint32_t(2 * i), c = a + 2;
        idx.insert(idx.end(), {a, a + 1, c, a + 1, c + 1, c});
    }
    b.AddComponent<physics::MeshCollider>().SetMesh(std::move(v), std::move(idx));
    return b;
}

engine::GameObject& TestWorld::AddHillyTrack(float length, uint32_t seed) {
    engine::GameObject& t = engine::GameObject::Create("HillyTrack");
    t.transform().SetPosition({kTrackLaneX, 0.0f, 0.0f});
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> phase(0.0f, 6.2831853f);
    const float p1 = phase(rng), p2 = phase(rng);
    const float spacing = 1.0f;
    // A fractional length is cut: 100.5 gives 101 rows, ending at z = 100. Below 1 m there is a
    // single row and so no triangles.
    const int rows = int(length / spacing) + 1;
    const int columns = 4;  // across the 12 m wide road
    std::vector<glm::vec3> v;
    std::vector<uint32_t> idx;
    v.reserve(size_t(rows * columns));
    for (int r = 0; r < rows; ++r) {
        const float z = float(r) * spacing;
        // Height depends on z alone, so the road is level across. The two waves, about 251 m and
        // 69 m long, keep it within ±8 m.
        const float y = 6.0f * std::sin(z / 40.0f + p1) + 2.0f * std::sin(z / 11.0f + p2);
        for (int c = 0; c < columns; ++c) v.push_back({-6.0f + 4.0f * float(c), y, z});
    }
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            const uint32_t a = uint32_t(r * columns + c), b = a + 1, d = a + uint32_t(columns), e = d + 1;
            idx.insert(idx.end(), {a, d, b, b, d, e});
        }
    }
    t.AddComponent<physics::MeshCollider>().SetMesh(std::move(v), std::move(idx));
    return t;
}

void TestWorld::AddStaticProps(int count, float trackLength, uint32_t seed) {
    std::mt19937 rng(seed);
    // The widest prop reaches 1.5 m from its centre, so even at 8 m out it stays clear of the
    // road's edge at 6 m.
    std::uniform_real_distribution<float> along(0.0f, trackLength), side(8.0f, 20.0f), size(0.5f, 3.0f);
    for (int i = 0; i < count; ++i) {
        engine::GameObject& p = engine::GameObject::Create("Prop");
        const float s = (i % 2 == 0) ? 1.0f : -1.0f;
        p.transform().SetPosition({kTrackLaneX + s * side(rng), 0.0f, along(rng)});
        // Braced lists evaluate left to right, so the draws come in a fixed order and a seed
        // repeats the same layout.
        p.AddComponent<physics::BoxCollider>().SetSize({size(rng), size(rng), size(rng)});
    }
}

std::vector<physics::Rigidbody*> TestWorld::AddSleepingBodies(int count, float trackLength, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> along(0.0f, trackLength);
    std::vector<physics::Rigidbody*> out;
    for (int i = 0; i < count; ++i) {
        engine::GameObject& o = engine::GameObject::Create("Crate");
        // x = 110 lies beyond the road and the props, which reach 101.5 at most, so the crates
        // touch neither.
        o.transform().SetPosition({kTrackLaneX + 30.0f, 20.0f, along(rng)});
        o.AddComponent<physics::BoxCollider>().SetSize(glm::vec3(0.5f));
        auto& rb = o.AddComponent<physics::Rigidbody>();
        rb.SetMass(10.0f);
        rb.Sleep();
        out.push_back(&rb);
    }
    return out;
}

TestCar TestWorld::SpawnCar(glm::vec3 groundPoint, glm::quat rotation, const CarSetup& setup) {
    using namespace vehicle_pkg;
    TestCar car;
    car.setup = setup;
    engine::Engine::ConstructionScope scope(engine_);
    engine::GameObject& root = engine::GameObject::Create("TestCar");
    // The lift follows the car's own up, so it also works on a slope. By default it is 0.35 + 0.3
    // - 0.002 = 0.648 m, which sinks the hanging wheels 2 mm into the surface.
    const glm::vec3 up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    // Wheel mounts sit at the root's height: wheels hang at full travel, just touching.
    root.transform().SetPositionAndRotation(groundPoint + up * (setup.wheelRadius + setup.springTravel - 0.002f),
                                            rotation);
    engine::GameObject& shell = engine::GameObject::Create("Body", &root.transform());
    // The shell's underside is 0.6 - 0.25 = 0.35 m above the wheel mounts.
    shell.transform().SetLocalPosition({0.0f, 0.6f, 0.0f});
    shell.AddComponent<physics::BoxCollider>().SetSize({setup.track + 0.1f, 0.5f, setup.wheelBase + 1.4f});
    auto& rb = root.AddComponent<physics::Rigidbody>();
    rb.SetMass(setup.mass);
    rb.drag = setup.bodyDrag;
    rb.angularDrag = 0.05f;
    auto& com = root.AddComponent<CenterOfMass>();
    com.centerOfMassOffset = glm::vec3(0.0f);

    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    // Same order as the names; the axles below pick wheels by this index. By default x is ±0.8 and
    // z is ±1.3, with the front at +z.
    const glm::vec3 mounts[] = {{-setup.track / 2, 0, setup.wheelBase / 2},
                                {setup.track / 2, 0, setup.wheelBase / 2},
                                {-setup.track / 2, 0, -setup.wheelBase / 2},
                                {setup.track / 2, 0, -setup.wheelBase / 2}};
    for (int i = 0; i < 4; ++i) {
        engine::GameObject& w = engine::GameObject::Create(names[i], &root.transform());
        w.transform().SetLocalPosition(mounts[i]);
        auto& wheel = w.AddComponent<WheelController>();
        wheel.radius = setup.wheelRadius;
        wheel.spring.maxForce = setup.springMaxForce;
        wheel.spring.maxLength = setup.springTravel;
        // Starts fully extended, to match the root height chosen above; change one and the other
        // must follow.
        wheel.spring.length = setup.springTravel;
        wheel.damper.bumpForce = setup.bump;
        wheel.damper.reboundForce = setup.rebound;
        wheel.forwardFriction.forceCoefficient = setup.frictionCoefficient;
        wheel.sideFriction.forceCoefficient = setup.frictionCoefficient;
        engine::GameObject& visual = engine::GameObject::Create("Tyre", &w.transform());
        wheel.visual = &visual.transform();
        car.wheels.push_back(&wheel);
    }
    auto& vc = root.AddComponent<VehicleController>();
    vc.engine.maxPower = setup.maxPower;
    vc.engine.maxRPM = setup.maxRPM;
    vc.brakes.maxTorque = setup.brakeTorque;
    vc.brakes.handbrakeTorque = setup.brakeTorque;
    Axle front;
    front.leftWheel = car.wheels[0];
    front.rightWheel = car.wheels[1];
    front.powerCoefficient = setup.frontPower;
    front.handbrake = false;
    // Unlike the front axle, handbrake is not set here, so the rear keeps Axle's default.
    Axle rear;
    rear.leftWheel = car.wheels[2];
    rear.rightWheel = car.wheels[3];
    rear.powerCoefficient = setup.rearPower;
    // The list copies both axles, so they must be complete by now; later changes to front or rear
    // would not reach the controller.
    vc.axles = {front, rear};
    car.root = &root;
    car.body = &rb;
    car.controller = &vc;
    return car;
}

void TestWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) engine_.Step(kStep);
}

// Rounds because the float division can land just under a whole number, where truncation would
// lose a frame. 1.5 s gives 75 frames; less than half a step gives none.
void TestWorld::StepSeconds(float seconds) { Step(int(std::lround(seconds / kStep))); }

}  // namespace tw_test
