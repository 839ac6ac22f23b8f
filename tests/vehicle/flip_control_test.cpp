#include <cmath>

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "tests/vehicle/car_run_fixture.h"
#include "vehicle/time_warp.h"

namespace tw_test {
namespace {

class Flip : public CarRun {
protected:
    // Pitch rate about the car's right axis (rad/s); negative is nose up.
    float Pitch() const { return glm::dot(car.body->angularVelocity(), car.body->transform().right()); }
};

TEST_F(Flip, PedalsPitchTheCarInTheAirAfterTheDelay) {
    SpawnAt({TestWorld::kFlatLaneX, 40.0f, 0.0f});
    fuel->Reset();
    SetPedal(1.0f);
    world.Step(4);  // 0.08 s of flight: not yet
    EXPECT_NEAR(Pitch(), 0.0f, 1e-3f);
    world.Step(16);
    // 250 per unit of pedal over a 0.02 s step: 5 rad/s² of pitch once the delay is over.
    const float noseUp = Pitch();
    // Flight steps 5 or 6 to 20 carry the turn (0.1 s of delay, in float steps).
    EXPECT_NEAR(noseUp, -5.0f * 0.02f * 15.5f, 0.06f);

    SetPedal(-1.0f);
    world.Step(10);
    EXPECT_NEAR(Pitch(), noseUp + 5.0f * 0.02f * 10, 0.02f);  // brake turns the nose down again

    SetPedal(0.0f);
    const float coasting = Pitch();
    world.Step(5);
    EXPECT_NEAR(Pitch(), coasting, 0.05f);
}

// Counts the physics steps, and notes the first one that starts with the car turning nose up.
struct StepWatch : engine::Component {
    physics::Rigidbody* body = nullptr;
    int steps = 0;
    int firstTurning = -1;
    void FixedUpdate() override {
        const float pitch = glm::dot(body->angularVelocity(), body->transform().right());
        if (firstTurning < 0 && pitch < -1e-4f) firstTurning = steps;
        ++steps;
    }
};

TEST(FlipDelay, IsTheSameFlightTimeWhateverTheFrameRate) {
    // The delay counts the real time of each physics step, not the frame's: a slow or fast
    // display must not change how long the car flies before the pedal turns it.
    auto stepsBeforeTheTurn = [](float frame) {
        CarRunWorld r;
        r.SpawnAt({TestWorld::kFlatLaneX, 40.0f, 0.0f});
        r.fuel->Reset();
        r.SetPedal(1.0f);
        auto& watch = engine::GameObject::Create("Watch").AddComponent<StepWatch>();
        watch.body = r.car.body;
        for (int i = 0; i < 200 && watch.firstTurning < 0; ++i) r.world.engine().Step(frame);
        return watch.firstTurning;
    };
    const int atStep = stepsBeforeTheTurn(TestWorld::kStep);
    EXPECT_GE(atStep, 5);  // 0.1 s of flight in 0.02 s steps, give or take the float sums
    EXPECT_LE(atStep, 6);
    for (float frame : {1.0f / 120.0f, 1.0f / 60.0f, 1.0f / 30.0f}) {
        EXPECT_EQ(stepsBeforeTheTurn(frame), atStep) << "frames of " << frame << " s";
    }
}

TEST(FlipOnGround, PedalsDoNotTurnTheCar) {
    // Same drive with air control on and off: the body must move the same.
    auto drive = [](bool enabled) {
        CarRunWorld r;
        r.SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
        r.flip->EnableFlip = enabled;
        r.fuel->Reset();
        r.SetPedal(1.0f);
        r.world.StepSeconds(2.0f);
        r.SetPedal(-1.0f);
        r.world.StepSeconds(1.0f);
        EXPECT_GT(r.run->WheelsGroundedCount(), 0);
        return r.car.body->angularVelocity();
    };
    const glm::vec3 withFlip = drive(true);
    const glm::vec3 without = drive(false);
    EXPECT_NEAR(withFlip.x, without.x, 1e-4f);
    EXPECT_NEAR(withFlip.y, without.y, 1e-4f);
    EXPECT_NEAR(withFlip.z, without.z, 1e-4f);
}

TEST_F(Flip, ALandingRestartsTheDelayAndSwitchesStopTheTurn) {
    SpawnAt({TestWorld::kFlatLaneX, 0.0f, 0.0f});
    fuel->Reset();
    world.Step(50);
    const glm::vec3 onGround = car.body->position();
    const glm::vec3 up(0.0f, 40.0f, 0.0f);
    auto place = [&](glm::vec3 p) {
        car.body->SetPosition(p);
        car.body->SetVelocity(glm::vec3(0.0f));
        car.body->SetAngularVelocity(glm::vec3(0.0f));
    };
    place(onGround + up);
    world.Step(10);
    EXPECT_LE(flip->timer, 0.0f);

    // One step on the ground.
    place(onGround);
    world.Step(1);
    ASSERT_GT(run->WheelsGroundedCount(), 0);
    EXPECT_FLOAT_EQ(flip->timer, flip->TimeLeftBeforeFlip);

    place(onGround + up);
    SetPedal(1.0f);
    world.Step(3);
    EXPECT_NEAR(Pitch(), 0.0f, 1e-3f);

    flip->SetFlipDisabler(true);
    world.Step(10);
    EXPECT_NEAR(Pitch(), 0.0f, 1e-3f);
    flip->SetFlipDisabler(false);
    flip->EnableFlip = false;
    world.Step(10);
    EXPECT_NEAR(Pitch(), 0.0f, 1e-3f);
    // The switches froze the delay with 0.04 s left; the turn comes two steps after.
    flip->EnableFlip = true;
    world.Step(1);
    EXPECT_NEAR(Pitch(), 0.0f, 1e-3f);
    world.Step(2);
    EXPECT_LT(Pitch(), -0.05f);
}

TEST(FlipTimeScale, SlowMotionTurnsAsFastPerRealSecondAndAStandstillStaysFinite) {
    auto pitchAfterRealSecond = [](float scale) {
        CarRunWorld r;
        r.SpawnAt({TestWorld::kFlatLaneX, 40.0f, 0.0f});
        r.fuel->Reset();
        engine::Time::SetTimeScale(scale);
        engine::Time::SetFixedDeltaTime(TestWorld::kStep * scale);
        r.SetPedal(1.0f);
        r.world.StepSeconds(0.5f);  // real seconds: one physics step per frame
        return glm::dot(r.car.body->angularVelocity(), r.car.body->transform().right());
    };
    const float normal = pitchAfterRealSecond(1.0f);
    const float slow = pitchAfterRealSecond(TimeWarp::kSlowScale);
    ASSERT_LT(normal, -1.0f);
    EXPECT_NEAR(slow, normal, std::fabs(normal) * 0.05f);

    // At the stopped scale the turn is bounded, never infinite.
    CarRunWorld r;
    r.SpawnAt({TestWorld::kFlatLaneX, 40.0f, 0.0f});
    r.fuel->Reset();
    r.SetPedal(1.0f);
    r.flip->timer = 0.0f;
    engine::Time::SetTimeScale(TimeWarp::kStoppedScale);
    engine::Time::SetFixedDeltaTime(TestWorld::kStep * TimeWarp::kMinStepShare);
    r.flip->Update();
    engine::Time::SetTimeScale(1.0f);
    engine::Time::SetFixedDeltaTime(TestWorld::kStep);
    r.world.Step(1);
    const glm::vec3 spin = r.car.body->angularVelocity();
    EXPECT_TRUE(std::isfinite(spin.x) && std::isfinite(spin.y) && std::isfinite(spin.z));
    EXPECT_LT(glm::length(spin), 100.0f);
}

}  // namespace
}  // namespace tw_test
