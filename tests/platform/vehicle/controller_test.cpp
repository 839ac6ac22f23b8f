/*
 * Checks how the vehicle controller ties its parts together: pluggable fuel and flip modules, the
 * wheel list, the pedal input, the centre of mass and the friction presets. The tests spawn a car
 * into a world of their own, write to its public fields and step the physics, since most effects
 * appear only after a step. The recording modules share one journal with their test, so the order
 * of calls can be compared as a list of strings. Forward is +z, wheels 0 and 1 are the front axle
 * and 2 and 3 the rear.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/center_of_mass.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "platform/vehicle/wheel_controller.h"
#include "tests/support/test_world.h"

using tw_test::TestCar;
using tw_test::TestWorld;
using namespace vehicle_pkg;

namespace {

// A tank that writes down when it is called and what the car looked like then.
class RecordingTank final : public IVehicleFuelModule {
public:
    // Only a reference is kept, so the test's vector has to outlive every call that records into
    // it.
    explicit RecordingTank(std::vector<std::string>& journal) : journal_(journal) {}
    float amount = 0.0f;
    // Set by Initialize and read without a check in Update, so Initialize has to come first.
    VehicleController* controller = nullptr;

    void Initialize(VehicleController& vc) override {
        controller = &vc;
        journal_.push_back("fuel.Initialize");
        // Leaves the engine off, so that the test's later StartEngine calls begin from a stopped
        // engine and show what the fuel level decides.
        vc.StopEngine();
    }
    void Update() override {
        // Runs after the wheels were sensed this step.
        journal_.push_back("fuel.Update grounded=" + std::to_string(controller->GroundedWheelCount()));
    }
    bool FuelEmpty() const override { return amount <= 0.0f; }
    float Level() const override { return amount; }
    void SetLevel(float share) override { amount = share; }
    void Reset() override { amount = 1.0f; }
    void Pause() override {}
    void Resume() override {}
    bool Paused() const override { return false; }

private:
    std::vector<std::string>& journal_;
};

class RecordingFlip final : public IVehicleFlipModule {
public:
    explicit RecordingFlip(std::vector<std::string>& journal) : journal_(journal) {}
    void Initialize(VehicleController&) override { journal_.push_back("flip.Initialize"); }
    void Update() override { journal_.push_back("flip.Update"); }
    float flipForce() const override { return 0.0f; }
    void SetFlipForce(float) override {}

private:
    std::vector<std::string>& journal_;
};

TEST(Controller, ModulesInitialiseWithTheCarAndUpdateEachStepFuelFirst) {
    TestWorld world;
    world.AddFlatGround();
    std::vector<std::string> journal;
    RecordingTank* tank = nullptr;
    TestCar car;
    {
        // The modules are fitted after SpawnCar has returned, yet both must be initialised with
        // the car. The scope holds back the car's start until the closing brace; without it the
        // controller could start before it has any modules.
        engine::Engine::ConstructionScope scope(world.engine());
        car = world.SpawnCar({0, 0, 0});
        auto t = std::make_unique<RecordingTank>(journal);
        // Ownership passes to the controller on the next line, so this plain pointer is the test's
        // only way to change the fuel level, and it is good only while the car keeps this module.
        tank = t.get();
        car.controller->fuel = std::move(t);
        car.controller->flipControl = std::make_unique<RecordingFlip>(journal);
    }
    ASSERT_EQ(journal, (std::vector<std::string>{"fuel.Initialize", "flip.Initialize"}));
    EXPECT_FALSE(car.controller->engine.running());
    // Two steps give two fuel and flip pairs. The very first fuel entry already reports four
    // grounded wheels, which holds only if the wheels are sensed before the modules run.
    world.Step(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"fuel.Initialize", "flip.Initialize", "fuel.Update grounded=4",
                                                 "flip.Update", "fuel.Update grounded=4", "flip.Update"}));

    // An empty tank refuses the start; fuel lets it run.
    EXPECT_FALSE(car.controller->StartEngine());
    EXPECT_FALSE(car.controller->engine.running());
    // FuelEmpty only asks whether the amount is above zero, so any positive value would do here.
    tank->amount = 5.0f;
    EXPECT_TRUE(car.controller->StartEngine());
    EXPECT_TRUE(car.controller->engine.running());
}

TEST(Controller, WheelListFollowsTheAxlesLeftThenRight) {
    TestWorld world;
    TestCar car = world.SpawnCar({0, 5, 0});
    ASSERT_EQ(car.controller->wheels.size(), 4u);
    // The list holds handles, hence Get. The order matters because other tests pick out front and
    // rear wheels by index.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(car.controller->wheels[i].Get(), car.wheels[i]);
    EXPECT_EQ(car.controller->vehicleRigidbody(), car.body);
}

TEST(Controller, CarWithoutBodyLogsOnceAndDoesNothing) {
    TestWorld world;
    // Capturing starts before the component is added, so an error logged during its setup is
    // counted too. Three steps must still leave just one.
    engine::LogCapture log;
    engine::GameObject& o = engine::GameObject::Create("NoBody");
    auto& vc = o.AddComponent<VehicleController>();
    world.Step(3);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "NoBody"), 1);
    EXPECT_EQ(vc.vehicleRigidbody(), nullptr);
    EXPECT_EQ(vc.GroundedWheelCount(), 0);
}

TEST(Controller, InputManagerDrivesTheCarItWasGiven) {
    TestWorld world;
    world.AddFlatGround();
    TestCar car = world.SpawnCar({0, 0, 0});
    engine::GameObject& o = engine::GameObject::Create("Input");
    auto& manager = o.AddComponent<VehicleInputManager>();
    PedalClaim foot = manager.Claim(PedalClaimKind::Foot);
    foot.ThrottleDown();
    world.Step();  // no car yet: nothing to press
    EXPECT_FLOAT_EQ(car.controller->input->vertical, 0.0f);
    // The claim was pressed before there was a car and is still held, so the next step passes a
    // full 1.0 to this one.
    manager.SetVehicle(car.controller);
    world.Step();
    EXPECT_FLOAT_EQ(car.controller->input->vertical, 1.0f);
    world.StepSeconds(2.0f);
    EXPECT_GT(car.ForwardSpeed(), 3.0f);
    // The manager is the car's one writer: a write of its own lasts until the next step.
    car.controller->input->vertical = -1.0f;
    world.Step();
    EXPECT_FLOAT_EQ(car.controller->input->vertical, 1.0f);
    foot.ThrottleUp();
    world.Step();
    EXPECT_FLOAT_EQ(car.controller->input->vertical, 0.0f);
    // The pointers in the car struct dangle from here on, so the rest of the test asks only the
    // manager, which must report no vehicle.
    engine::Engine::Current()->DestroyImmediate(car.root);
    foot.ThrottleDown();
    world.Step();  // the car is gone: safe
    EXPECT_EQ(manager.vehicle(), nullptr);
}

TEST(Controller, CentreOfMassComponentPlacesAndFollowsItsOffset) {
    TestWorld world;
    world.AddFlatGround();
    TestCar car = world.SpawnCar({0, 0, 0});
    auto* com = car.root->GetComponent<CenterOfMass>();
    ASSERT_NE(com, nullptr);
    world.Step();
    EXPECT_NEAR(glm::length(car.body->centerOfMass()), 0.0f, 1e-6f);
    // Changed while the car is running: the component has to copy the offset to the body again on
    // the next step, not just once at the start.
    com->centerOfMassOffset = {0.0f, -0.1f, -0.5f};
    world.Step();
    EXPECT_EQ(car.body->centerOfMass(), glm::vec3(0.0f, -0.1f, -0.5f));
    // A rearward centre loads the rear springs more.
    world.StepSeconds(5.0f);
    // The offset of -0.5 in z lies behind the middle, so wheel 2 at the rear carries more than
    // wheel 0 at the front. Five seconds let the springs come to rest first.
    EXPECT_GT(car.Compression(2), car.Compression(0) * 1.2f);
}

TEST(Controller, FrictionPresetsByName) {
    TestWorld world;
    TestCar car = world.SpawnCar({0, 5, 0});
    WheelController& w = *car.wheels[0];
    EXPECT_EQ(&w.activeFrictionPreset(), &FrictionPreset::Generic());
    EXPECT_EQ(FrictionPreset::Generic().name, "Generic");
    EXPECT_TRUE(w.SetActiveFrictionPreset("Ice"));
    EXPECT_EQ(w.activeFrictionPreset().name, "Ice");
    engine::LogCapture log;
    // An unknown name returns false, logs one warning and leaves the preset in use as it was, so a
    // bad name cannot leave a wheel without friction data.
    EXPECT_FALSE(w.SetActiveFrictionPreset("Lava"));
    EXPECT_EQ(w.activeFrictionPreset().name, "Ice");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Lava"), 1);
    EXPECT_EQ(FrictionPreset::Find("Lava"), nullptr);
}

TEST(Controller, SpinningWheelReportsSlipAndEngineRevsInTheAir) {
    TestWorld world;
    world.AddFlatGround();
    TestCar car = world.SpawnCar({0, 0, 0});
    for (auto* w : car.wheels) ASSERT_TRUE(w->SetActiveFrictionPreset("Ice"));
    // Lets the car settle on its springs before the throttle opens, so that the slip comes from
    // the drive and not from the landing.
    world.StepSeconds(2.0f);
    car.controller->input->vertical = 1.0f;
    world.StepSeconds(0.5f);
    EXPECT_GT(car.wheels[2]->forwardFriction.slip, 1.0f);  // wheels spin faster than the car moves
    EXPECT_GT(car.wheels[2]->forwardFriction.force, 0.0f);

    TestWorld air;
    TestCar flying = air.SpawnCar({0, 50, 0});
    // Without gravity the car stays in the air and its wheels carry no load. The engine then has
    // little to pull against and should rev close to its limit, but never past it.
    flying.body->SetUseGravity(false);
    flying.controller->input->vertical = 1.0f;
    air.StepSeconds(1.0f);
    EXPECT_GT(flying.controller->engine.rpm(), 0.8f * flying.controller->engine.maxRPM);
    EXPECT_LE(flying.controller->engine.rpm(), flying.controller->engine.maxRPM);
}

}  // namespace
