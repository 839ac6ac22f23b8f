#include <cmath>

#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_controller.h"
#include "tests/support/test_world.h"

using tw_test::CarSetup;
using tw_test::TestCar;
using tw_test::TestWorld;

namespace {

constexpr float kG = 9.81f;

struct SagCase {
    float mass, springMaxForce, travel;
};

class SuspensionSag : public testing::TestWithParam<SagCase> {};

// Weight spread evenly over four springs: each compresses by m·g / (4 k).
TEST_P(SuspensionSag, SettlesAtWeightShareOverRateAndStaysPut) {
    const SagCase c = GetParam();
    TestWorld world;
    engine::GameObject& ground = world.AddFlatGround();
    CarSetup setup;
    setup.mass = c.mass;
    setup.springMaxForce = c.springMaxForce;
    setup.springTravel = c.travel;
    TestCar car = world.SpawnCar({0, 0, 0}, glm::quat(1, 0, 0, 0), setup);
    car.controller->StopEngine();
    world.StepSeconds(8.0f);
    const float expected = c.mass * kG / (4.0f * car.SpringRate());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(car.Compression(i), expected, expected * 0.02f) << "wheel " << i;
        EXPECT_TRUE(car.wheels[size_t(i)]->isGrounded());
        EXPECT_EQ(car.wheels[size_t(i)]->hitCollider(), ground.GetComponent<physics::Collider>());
    }
    // A minute later it has not crept, and it has gone to sleep.
    const glm::vec3 settled = car.position();
    world.StepSeconds(60.0f);
    EXPECT_LT(glm::length(car.position() - settled), 1e-3f);
    EXPECT_TRUE(car.body->IsSleeping());
    EXPECT_EQ(car.controller->GroundedWheelCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Vehicle, SuspensionSag,
                         testing::Values(SagCase{1200.0f, 20000.0f, 0.3f},    // hatchback
                                         SagCase{3500.0f, 60000.0f, 0.4f},    // tractor
                                         SagCase{900.0f, 24000.0f, 0.15f}));  // stiff sports car

TEST(Suspension, BumpCompressesTheWheelsAndTheCarRidesOverUpright) {
    TestWorld world;
    world.AddFlatGround();
    world.AddBump(30.0f, 0.25f, 2.0f);
    TestCar car = world.SpawnCar({0, 0, 0});
    car.controller->StopEngine();
    world.StepSeconds(3.0f);
    const float rest = car.Compression(0);
    car.body->SetVelocity({0, 0, 8});
    float peak = 0.0f;
    float lowestUp = 1.0f;
    for (int i = 0; i < 250; ++i) {
        world.Step();
        peak = std::max(peak, car.Compression(0));
        lowestUp = std::min(lowestUp, glm::dot(car.root->transform().up(), glm::vec3(0, 1, 0)));
    }
    EXPECT_GT(car.position().z, 35.0f);
    EXPECT_GT(peak, rest + 0.05f);
    EXPECT_GT(lowestUp, 0.95f);
    world.StepSeconds(5.0f);
    EXPECT_NEAR(car.Compression(0), rest, rest * 0.05f);  // settles back after the bump
}

// A landing hard enough to drive the soft springs past their travel pushes the mounts into the
// ground for a moment; the wheels still find the ground there and push the car back up onto its
// springs, rather than leaving it on its belly with no wheel on the ground.
TEST(Suspension, AHardLandingPastFullTravelKeepsTheWheelsOnTheGround) {
    TestWorld world;
    world.AddFlatGround();
    CarSetup setup;
    setup.springMaxForce = 9000.0f;
    setup.bump = 400.0f;
    TestCar car = world.SpawnCar({0, 0, 0}, glm::quat(1, 0, 0, 0), setup);
    car.controller->StopEngine();
    world.StepSeconds(2.0f);
    const float rest = car.position().y;
    car.body->SetVelocity({0, -9, 0});
    float lowest = rest;
    for (int i = 0; i < 120; ++i) {
        world.Step();
        lowest = std::min(lowest, car.position().y);
    }
    EXPECT_LT(lowest, 0.0f) << "the landing must push the mounts into the ground";
    world.StepSeconds(3.0f);
    EXPECT_EQ(car.controller->GroundedWheelCount(), 4);
    EXPECT_NEAR(car.position().y, rest, 0.02f);
}

TEST(Suspension, LiftedCarHasNoGroundedWheelsAndFullyExtendedSprings) {
    TestWorld world;
    world.AddFlatGround();
    TestCar car = world.SpawnCar({0, 20, 0});
    world.Step();
    EXPECT_EQ(car.controller->GroundedWheelCount(), 0);
    for (auto* w : car.wheels) {
        EXPECT_FALSE(w->isGrounded());
        EXPECT_EQ(w->hitCollider(), nullptr);
        EXPECT_FLOAT_EQ(w->spring.length, w->spring.maxLength);
    }
    // The tyre mesh hangs at full travel below the mount.
    world.Step();
    const auto* w = car.wheels[0];
    EXPECT_NEAR(w->transform().position().y - w->visual->position().y, w->spring.maxLength, 1e-4f);
}

}  // namespace
