// The car's small extras on the test car: its own gravity, the launch, air drag, ground
// friction, the automatic headlights and the engine sound.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/time.h"
#include "platform/engine/templates.h"
#include "platform/physics/collider.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/render_settings.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "platform/vehicle/wheel_controller.h"
#include "tests/vehicle/car_run_fixture.h"
#include "vehicle/auto_lights.h"
#include "vehicle/car_engine_audio.h"
#include "vehicle/car_gravity.h"
#include "vehicle/car_initial_speed.h"
#include "vehicle/car_spawner.h"
#include "vehicle/ground_type.h"
#include "vehicle/time_warp.h"
#include "vehicle/touch_button.h"
#include "vehicle/wheel_looks.h"
#include "vehicle/windage_resistance.h"

namespace {

using tw_test::CarRun;
using tw_test::TestWorld;

// Vertical speed after falling freely for `seconds` from well above the ground.
float FallSpeed(CarRun& run, bool use, float gravity, float seconds) {
    run.SpawnAt({0.0f, 100.0f, 0.0f});
    auto& pull = run.car.root->AddComponent<CarGravity>();
    pull.UseGravity = use;
    pull.Gravity = gravity;
    run.world.StepSeconds(seconds);
    // Up is positive, so a fall gives a negative speed. From rest it is gravity times seconds: -20
    // for one second gives -20.
    return run.car.body->velocity().y;
}

struct GravityCase {
    bool use;
    float gravity;
    float expectedFall;  // m/s after one second
};

class CarGravityTest : public CarRun, public testing::WithParamInterface<GravityCase> {};

TEST_P(CarGravityTest, FallsWithItsOwnPullOrTheWorlds) {
    const GravityCase c = GetParam();
    EXPECT_NEAR(FallSpeed(*this, c.use, c.gravity, 1.0f), c.expectedFall, 0.3f);
    // The body's own gravity has to be off while CarGravity pulls, or both would add up: -9.81 and
    // -20 would give -29.81 after a second. With the component's pull off, its -30 must have no
    // effect.
    EXPECT_EQ(car.body->useGravity(), !c.use);
}

INSTANTIATE_TEST_SUITE_P(Cases, CarGravityTest,
                         testing::Values(GravityCase{false, -30.0f, -9.81f},  // off: the world's pull only
                                         GravityCase{true, -9.8f, -9.8f},     // default: standard gravity
                                         GravityCase{true, -20.0f, -20.0f},   // a heavier pull
                                         GravityCase{true, 0.0f, 0.0f}));     // floats

// Speed lost to air drag over `seconds` by a car held in the air with gravity off, with the
// physics loop at `step`.
float DragLoss(float speed, float step, float seconds = TestWorld::kStep) {
    tw_test::CarRunWorld run;
    run.SpawnAt({0.0f, 100.0f, 0.0f});
    // The fixed step is a global setting, not part of this run's world, so it is put back before
    // returning; otherwise the next call and later tests would run with the wrong step.
    engine::Time::SetFixedDeltaTime(step);
    run.car.body->SetUseGravity(false);
    auto& drag = run.car.root->AddComponent<WindageResistance>();
    drag.DragMultiplier = {0.0f, 0.0f, 0.5f};
    // One step at rest lets the new component settle before the speed is set, so the measured time
    // starts with the car already moving.
    run.world.Step();
    run.car.body->SetVelocity({0.0f, 0.0f, speed});
    run.world.StepSeconds(seconds);
    // The loss is signed: a car rolling backwards that is slowed towards zero gives a negative
    // value, which is why the test compares -10 with the negated result for 10.
    const float loss = speed - run.car.body->velocity().z;
    engine::Time::SetFixedDeltaTime(TestWorld::kStep);
    return loss;
}

TEST(WindageResistanceTest, NothingAtRestAndTheSameDragWhateverThePhysicsStep) {
    EXPECT_EQ(DragLoss(0.0f, TestWorld::kStep), 0.0f);
    EXPECT_NEAR(DragLoss(-10.0f, TestWorld::kStep), -DragLoss(10.0f, TestWorld::kStep), 1e-4f);
    // Slow motion shortens the step; the car must not lose its drag there.
    const float normal = DragLoss(20.0f, TestWorld::kStep, 0.2f);
    // The same 0.2 seconds now take four times as many steps. A fixed speed change per step would
    // push the ratio far above 1; scaling by the step length keeps it within two percent.
    const float shortSteps = DragLoss(20.0f, TestWorld::kStep / 4.0f, 0.2f);
    EXPECT_GT(normal, 0.0f);
    EXPECT_NEAR(shortSteps / normal, 1.0f, 0.02f);
}

// The launch on a spawner's object, with the scene's input manager driving the car.
class LaunchTest : public CarRun {
protected:
    void Build(glm::vec3 groundPoint, CarInitialSpeed::InitialSpeedType type) {
        SpawnAt(groundPoint);
        auto& inputObject = engine::GameObject::Create("Input");
        input = &inputObject.AddComponent<vehicle_pkg::VehicleInputManager>();
        input->SetVehicle(car.controller);
        auto& spawnerObject = engine::GameObject::Create("Spawner");
        spawner = &spawnerObject.AddComponent<LevelScene::CarSpawner>();
        spawner->SetEnabled(false);  // the test announces the car itself
        launch = &spawnerObject.AddComponent<CarInitialSpeed>();
        // The launch type is chosen before the world takes its first step with this component.
        launch->InitialSpeed = type;
        fuel->Reset();
        world.Step();
    }

    // Stands in for the spawner's own announcement. Build must run first, because it creates the
    // car, the spawner and the launch that this event connects.
    void Announce() {
        auto properties = std::make_shared<ActiveVehicleProperties>();
        properties->ActiveVehicleController = car.controller;
        properties->CurrentCar = car.root;
        spawner->VehicleInstantiatedEvent.Invoke(properties);
    }

    // Frames until the hold lets go, from the announcement.
    int FramesToRelease() {
        Announce();
        int frames = 0;
        // The launch delay and one more step pass before counting begins, so the returned frames
        // cover the hold itself and not the wait before it.
        world.StepSeconds(CarInitialSpeed::kLaunchDelay + TestWorld::kStep);
        EXPECT_TRUE(launch->holdingThrottle());
        // The limit of 1000 frames ends the loop if the hold is never released; the caller then
        // gets 1000 and its time check fails instead of the test hanging.
        while (launch->holdingThrottle() && frames < 1000) {
            world.Step();
            ++frames;
        }
        return frames;
    }

    vehicle_pkg::VehicleInputManager* input = nullptr;
    LevelScene::CarSpawner* spawner = nullptr;
    CarInitialSpeed* launch = nullptr;
};

TEST_F(LaunchTest, ThrottleHoldDrivesOffWithoutDrainingTheTank) {
    Build({0.0f, 0.0f, 0.0f}, CarInitialSpeed::InitialSpeedType::Throtle);
    const float full = fuel->amount;
    Announce();
    world.StepSeconds(CarInitialSpeed::kLaunchDelay + 0.5f);
    EXPECT_TRUE(launch->holdingThrottle());
    EXPECT_EQ(car.controller->input->vertical, 1.0f);
    // UseFuel returns false while the launch holds the throttle and true once it lets go, so the
    // launch costs the player nothing and the amount stays exactly equal to the full tank.
    EXPECT_FALSE(fuel->UseFuel());
    for (int frame = 0; frame < 1000 && launch->holdingThrottle(); ++frame) world.Step();
    EXPECT_TRUE(fuel->UseFuel());
    EXPECT_EQ(fuel->amount, full);
    EXPECT_GT(car.ForwardSpeed(), 3.0f);
    world.Step();  // the next physics step drives without the launch
    EXPECT_EQ(car.controller->input->vertical, 0.0f);
}

TEST_F(LaunchTest, HoldLastsItsTimeOnTheGround) {
    Build({0.0f, 0.0f, 0.0f}, CarInitialSpeed::InitialSpeedType::Throtle);
    // Frames times the step length gives seconds. Three steps of slack allow for the frames at
    // which the hold starts and ends.
    EXPECT_NEAR(FramesToRelease() * TestWorld::kStep, launch->TimeToHoldThrotle, 3 * TestWorld::kStep);
}

TEST_F(LaunchTest, TimeInTheAirStretchesTheHoldAndKeepsTheTank) {
    Build({0.0f, 6.0f, 0.0f}, CarInitialSpeed::InitialSpeedType::Throtle);  // about a second of fall
    const float full = fuel->amount;
    // Falling 6 units takes about 1.1 seconds, and that time does not count towards the hold. Part
    // of the fall already passes during the launch delay, so only 0.4 seconds of extra hold are
    // demanded.
    EXPECT_GT(FramesToRelease() * TestWorld::kStep, launch->TimeToHoldThrotle + 0.4f);
    EXPECT_EQ(fuel->amount, full);
    EXPECT_TRUE(fuel->UseFuel());
}

TEST_F(LaunchTest, SkippedFrameIsNotCounted) {
    Build({0.0f, 0.0f, 0.0f}, CarInitialSpeed::InitialSpeedType::Throtle);
    Announce();
    world.StepSeconds(CarInitialSpeed::kLaunchDelay + 0.5f);
    const float counted = launch->countedTime();
    // Regaining focus makes the launch leave out the next frame, whose length may include the time
    // spent away. Only that one frame is dropped; the one after it counts again.
    launch->OnApplicationFocus(true);
    world.Step();
    EXPECT_EQ(launch->countedTime(), counted);
    world.Step();
    EXPECT_GT(launch->countedTime(), counted);
}

TEST_F(LaunchTest, DisablingMidHoldLetsGoAndRestoresTheTank) {
    Build({0.0f, 0.0f, 0.0f}, CarInitialSpeed::InitialSpeedType::Throtle);
    Announce();
    world.StepSeconds(CarInitialSpeed::kLaunchDelay + 0.5f);
    ASSERT_TRUE(launch->holdingThrottle());
    // A disabled launch can no longer wait for its hold to end, so it has to give back the
    // throttle and the tank when it is switched off.
    launch->SetEnabled(false);
    world.Step();
    EXPECT_EQ(car.controller->input->vertical, 0.0f);
    EXPECT_TRUE(fuel->UseFuel());
}

TEST_F(LaunchTest, PushGrowsWithTheLevel) {
    Build({0.0f, 100.0f, 0.0f}, CarInitialSpeed::InitialSpeedType::AddForce);
    car.body->SetUseGravity(false);
    launch->initForce = {0.0f, 0.0f, 10.0f};
    // The curve runs from 1 at grade 0 to 2 at grade 10, so grade 5 multiplies the push by 1.5.
    launch->initForceFromCarLevel = engine::AnimationCurve::Linear(0.0f, 1.0f, 10.0f, 2.0f);
    launch->devInitialGrade = 5;  // no save data: the developer grade counts
    Announce();
    // One step before the delay ends the car must still be at rest. High in the air and without
    // gravity, nothing but the push can move it.
    world.StepSeconds(CarInitialSpeed::kLaunchDelay - TestWorld::kStep);
    EXPECT_NEAR(car.body->velocity().z, 0.0f, 1e-4f);
    world.StepSeconds(0.1f);
    // The push acts as an acceleration of 10 * 1.5 = 15 for a single physics step, so the car's
    // mass plays no part. Several steps have passed by now, and a push repeated in each would give
    // a higher speed.
    EXPECT_NEAR(car.body->velocity().z, 10.0f * 1.5f * TestWorld::kStep, 0.01f);
}

TEST_F(CarRun, GroundMarkingSetsAndKeepsTheWheelPreset) {
    SpawnAt({0.0f, 0.0f, 0.0f});
    auto& ice = world.AddBump(4.0f, 0.05f, 2.0f);
    ice.AddComponent<GroundType>().groundType = "Ice";
    for (auto* wheel : car.wheels) wheel->gameObject().AddComponent<GroundTypeDetector>();
    world.Step(5);
    for (auto* wheel : car.wheels)
        EXPECT_EQ(wheel->activeFrictionPreset().name, "Generic");  // unmarked ground changes nothing
    fuel->Reset();
    SetPedal(1.0f);
    for (int frame = 0; frame < 500 && car.position().z < 8.0f; ++frame)
        world.Step();  // over the marked hump and back on plain ground
    int iced = 0;
    // The car has left the ice, but plain ground carries no marking and so does not replace the
    // preset. At least two wheels must have touched the hump and kept Ice.
    for (auto* wheel : car.wheels) iced += wheel->activeFrictionPreset().name == "Ice";
    EXPECT_GE(iced, 2);
    EXPECT_GE(car.position().z, 8.0f);
}

TEST_F(CarRun, MarkingsAddedOrRemovedUnderAStandingWheelTakeEffect) {
    SpawnAt({0.0f, 0.0f, 0.0f});
    for (auto* wheel : car.wheels) wheel->gameObject().AddComponent<GroundTypeDetector>();
    world.Step(5);
    // All four wheels stand on this one object, so a marking added to it has to reach every wheel.
    physics::Collider* under = car.wheels[0]->hitCollider();
    ASSERT_NE(under, nullptr);
    auto presets = [&] {
        std::vector<std::string> names;
        for (auto* wheel : car.wheels) names.push_back(wheel->activeFrictionPreset().name);
        return names;
    };
    // Comparing whole lists checks the four wheels at once, so a single wheel with another preset
    // fails the test.
    const std::vector<std::string> mud(4, "Mud"), snow(4, "Snow");
    GroundType& first = under->gameObject().AddComponent<GroundType>();
    first.groundType = "Mud";
    world.Step();
    EXPECT_EQ(presets(), mud);
    under->gameObject().AddComponent<GroundType>().groundType = "Snow";
    world.Step();
    EXPECT_EQ(presets(), mud);  // the first marking of the object counts
    // Removing the first marking leaves Snow as the first one. The wheels have not moved and still
    // touch the same collider, so a detector that looked again only when the collider changed
    // would keep Mud.
    world.engine().DestroyImmediate(&first);
    world.Step();
    EXPECT_EQ(presets(), snow);
}

TEST_F(CarRun, HeadlightsFollowTheSunAtMostOnceASecond) {
    SpawnAt({0.0f, 0.0f, 0.0f});
    auto& sunObject = engine::GameObject::Create("Sun");
    auto& sun = sunObject.AddComponent<render::Light>();
    sun.intensity = 0.1f;
    render::RenderSettings::Current().sun = &sun;
    car.root->AddComponent<AutoLights>();
    auto& input = *car.controller->input;
    // The checks come about one second apart. At 0.9 nothing has been checked yet, and by 1.1 the
    // dark sun has switched the lights on. The sun brightens then, but at 1.9 the second check is
    // still to come; by 2.2 it has switched them off.
    world.StepSeconds(0.9f);
    EXPECT_FALSE(input.fullBeamLights);
    world.StepSeconds(0.2f);
    EXPECT_TRUE(input.fullBeamLights);
    sun.intensity = 1.0f;
    world.StepSeconds(0.8f);
    EXPECT_TRUE(input.fullBeamLights);
    world.StepSeconds(0.3f);
    EXPECT_FALSE(input.fullBeamLights);
    // The light belongs to this test's scene, so the render settings must not go on referring to
    // it afterwards.
    render::RenderSettings::Current().sun = {};
}

// EngineVolume defaults to 0.5, which is neither of the values the test expects, so reading 1 or 0
// proves that the component wrote it.
constexpr const char* kEngineBank = R"({
  "version": 1,
  "buses": [ {"path": "bus:/SFX"} ],
  "events": [
    { "path": "event:/Car/Engine", "bus": "bus:/SFX", "loop": true, "positional": true,
      "parameters": [ {"name": "RPM", "min": 0, "max": 100, "default": 0},
                      {"name": "Load", "min": -1, "max": 1, "default": 0},
                      {"name": "EngineVolume", "min": 0, "max": 1, "default": 0.5} ],
      "layers": [ {"kind": "tone", "frequency": 40} ] }
  ]
})";

class EngineAudioTest : public CarRun {
protected:
    EngineAudioTest() : sound(std::make_unique<audio::NullAudioBackend>()) {
        EXPECT_TRUE(sound.LoadBank(kEngineBank));
        world.engine().AddSubsystem(&sound);
    }
    // The sound system is a member of this class and is destroyed before the world in the base
    // class. Without this removal the engine would be left with a pointer to a dead subsystem.
    ~EngineAudioTest() override { world.engine().RemoveSubsystem(&sound); }

    audio::AudioSystem sound;
};

TEST_F(EngineAudioTest, FollowsTheEngineAndFallsSilentInSlowMotion) {
    SpawnAt({0.0f, 0.0f, 0.0f});
    auto& warp = engine::GameObject::Create("Warp").AddComponent<TimeWarp>();
    auto& engineSound = car.root->AddComponent<CarEngineAudio>();
    engineSound.Event = "event:/Car/Engine";
    fuel->Reset();
    SetPedal(0.6f);
    world.StepSeconds(1.0f);
    const audio::EventInstance& playing = engineSound.instance();
    ASSERT_TRUE(playing.IsPlaying());
    const auto& motor = car.controller->engine;
    // RPM is sent as a percentage of the rev limit: an engine at half of maxRPM gives 50. Load is
    // the pedal position, here 0.6.
    EXPECT_NEAR(playing.GetParameter("RPM"), motor.rpm() / motor.maxRPM * 100.0f, 1e-3f);
    EXPECT_GT(playing.GetParameter("RPM"), 0.0f);
    EXPECT_FLOAT_EQ(playing.GetParameter("Load"), 0.6f);
    EXPECT_EQ(playing.GetParameter("EngineVolume"), 1.0f);
    // No step runs between the event and the check, so the volume has to change in the event
    // handler and not at the next update.
    warp.SlowDownTimeEvent.Invoke();
    EXPECT_EQ(playing.GetParameter("EngineVolume"), 0.0f);
    warp.NormalTimeEvent.Invoke();
    EXPECT_EQ(playing.GetParameter("EngineVolume"), 1.0f);

    car.controller->engine.maxRPM = 0.0f;  // a zero rev limit from data
    world.Step();
    // Dividing by a zero limit would give infinity or NaN; the parameter has to read 0 instead.
    EXPECT_EQ(playing.GetParameter("RPM"), 0.0f);
}

TEST(WheelDebrisTest, DirtGrowsWithSlipAndForceWithinBounds) {
    struct Case {
        float slip, force, rate, speed;
    };
    // The rows fit a rate of 5 * slip + force / 1000, held between 0 and 15, and a speed of force
    // / 1000, at most 6. Slip 1 with force 1000 gives 5 + 1 = 6; slip 10 with force 2000 gives 52,
    // cut to 15; slip -1 gives -4, raised to 0.
    for (const Case c :
         {Case{0.0f, 0.0f, 0.0f, 0.0f}, Case{1.0f, 1000.0f, 6.0f, 1.0f}, Case{10.0f, 2000.0f, 15.0f, 2.0f},  // capped
          Case{-1.0f, 1000.0f, 0.0f, 1.0f},    // slip backwards never goes negative
          Case{0.0f, 9000.0f, 9.0f, 6.0f}}) {  // speed capped
        EXPECT_FLOAT_EQ(WheelDebris::EmissionRate(c.slip, c.force), c.rate) << c.slip << " " << c.force;
        EXPECT_FLOAT_EQ(WheelDebris::StartSpeed(c.force), c.speed) << c.force;
    }
}

// A spinning driven wheel with debris, on loose or hard ground.
float DebrisRate(const char* preset) {
    tw_test::CarRunWorld run;
    // The debris component names its particles by this path, so the template has to be registered
    // before the world steps with it.
    run.world.engine().templates().Register(
        "Fx/Debris", [](engine::GameObject& root) { root.AddComponent<render::ParticleSystem>(); });
    run.SpawnAt({0.0f, 0.0f, 0.0f});
    vehicle_pkg::WheelController& wheel = *run.car.wheels[2];
    wheel.SetActiveFrictionPreset(preset);
    auto& holder = engine::GameObject::Create("Debris");
    holder.transform().SetParent(&wheel.transform(), false);
    auto& debris = holder.AddComponent<WheelDebris>();
    debris.debrisParticlesPrefab = "Fx/Debris";
    run.fuel->Reset();
    run.SetPedal(1.0f);
    run.world.StepSeconds(0.3f);
    // The wheel must really be pushing against the ground, or a rate of zero on hard ground would
    // prove nothing.
    EXPECT_GT(wheel.forwardFriction.force, 0.0f);
    render::ParticleSystem* system = debris.particles.Get();
    EXPECT_NE(system, nullptr);
    // ASSERT cannot be used in a function that returns a value, so a missing system is handled
    // here. Both callers reject -1, and the null pointer is not followed.
    if (!system) return -1.0f;
    EXPECT_EQ(system->transform().parent(), &holder.transform());
    return system->rateOverTimeMultiplier;
}

TEST(WheelDebrisTest, LooseGroundThrowsDirtAndHardGroundNone) {
    const float gravel = DebrisRate("Gravel");
    EXPECT_GT(gravel, 0.0f);
    EXPECT_LE(gravel, WheelDebris::kMaxRate);
    // Hard ground must give exactly zero, although the wheel is driven in the same way as on
    // gravel.
    EXPECT_EQ(DebrisRate("Generic"), 0.0f);
}

TEST(WinterWheelTest, TakesTheMaterialOfTheNearestMeshAbove) {
    TestWorld world;
    auto body = std::make_shared<render::Material>("Standard", "Body");
    auto& car = engine::GameObject::Create("Car");
    car.AddComponent<render::MeshRenderer>().SetSharedMaterial(body);
    // The axle in between forces the search to go on past the direct parent until it reaches the
    // car's mesh.
    auto& axle = engine::GameObject::Create("Axle");  // no mesh of its own
    axle.transform().SetParent(&car.transform(), false);
    auto& tyre = engine::GameObject::Create("Tyre");
    tyre.transform().SetParent(&axle.transform(), false);
    auto& mesh = tyre.AddComponent<render::MeshRenderer>();
    // The tyre starts with a material of its own, so a search that began at the tyre instead of
    // above it would find Summer and change nothing.
    mesh.SetSharedMaterial(std::make_shared<render::Material>("Standard", "Summer"));
    tyre.AddComponent<WinterWheelBehaviour>();
    world.Step();
    // The pointers are compared, so the tyre has to share the car's material and not hold a copy
    // of it.
    EXPECT_EQ(mesh.sharedMaterial(), body);
}

TEST(TouchButtonTest, StateFollowsThePressFrameByFrame) {
    TestWorld world;
    auto& button = engine::GameObject::Create("Button").AddComponent<TouchButton>();
    struct Frame {
        bool press;
        ButtonState expected;
    };
    // PressedDown and Released last one frame each. Calling PressDown again while pressed moves on
    // to Held and does not start a new press, and a press of a single frame goes straight from
    // PressedDown to Released.
    const Frame frames[] = {
        {false, ButtonState::None},       {true, ButtonState::PressedDown}, {true, ButtonState::Held},
        {true, ButtonState::Held},        {false, ButtonState::Released},   {false, ButtonState::None},
        {true, ButtonState::PressedDown}, {false, ButtonState::Released},
    };
    int n = 0;
    for (const Frame& f : frames) {
        if (f.press)
            button.PressDown();
        else
            button.Release();
        // The press or release is given first and the state is read after the step, because it is
        // the step that moves the button from one state to the next.
        world.Step();
        EXPECT_EQ(button.state, f.expected) << "frame " << n++;
    }
}

}  // namespace
