#include "content/cars/car_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "content/cars/car_tuning.h"
#include "content/tracks/track_segments.h"
#include "platform/physics/physics.h"
#include "platform/streaming/asset_streaming.h"
#include "core/data/car_properties.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_controller.h"
#include "tests/support/test_world.h"
#include "vehicle/active_vehicle_properties.h"
#include "vehicle/auto_lights.h"
#include "vehicle/car_engine_audio.h"
#include "vehicle/car_gravity.h"
#include "vehicle/driver_ragdoll.h"
#include "vehicle/game_over_detectors.h"
#include "vehicle/ground_type.h"
#include "vehicle/wheel_looks.h"
#include "vehicle/windage_resistance.h"
#include "vehicle/car_upgrade.h"
#include "vehicle/fuel_by_time.h"
#include "vehicle/game_manager.h"

namespace {

using content::CarTemplatePath;
using engine::GameObject;

const CarsPropertiesScriptableObject& GameCars() {
    static const std::unique_ptr<CarsPropertiesScriptableObject> cars = [] {
        const auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json");
        return text ? LoadCarsTable(*text) : nullptr;
    }();
    return *cars;
}

// A car starts with an empty tank and a stopped engine; in a run its upgrades fill it from the
// save. Without a run the tank does not drain.
void FillTank(GameObject& car) {
    auto* controller = car.GetComponent<vehicle_pkg::VehicleController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->fuel, nullptr);
    controller->fuel->Reset();
}

// The pedal the game's autopilot would press for this car now.
float AutopilotPedal(const GameObject& car) {
    const auto* controller = car.GetComponent<vehicle_pkg::VehicleController>();
    const auto* rb = car.GetComponent<physics::Rigidbody>();
    const float pitch = glm::degrees(std::asin(std::clamp(car.transform().forward().y, -1.0f, 1.0f)));
    const float pitchRate = -glm::degrees(glm::dot(rb->angularVelocity(), car.transform().right()));
    return app::Autopilot::PedalFor(pitch, pitchRate, controller->ForwardSpeed(), controller->GroundedWheelCount() > 0);
}

// A long flat strip well away from the test world's own lanes, for full-throttle runs.
constexpr float kStripX = -300.0f;

// The run's systems on a drivable car: the seated driver whose head can end the run, air drag,
// the car's own gravity, upgrades bounded by the car's own row, headlights, the engine sound,
// and on every wheel its ground detector and dirt.
void ExpectCarSystems(GameObject& car, const content::CarTuning& t) {
    const std::string name = car.name;
    auto* seat = car.GetComponentInChildren<ManSpawner>();
    ASSERT_NE(seat, nullptr) << name;
    ASSERT_NE(seat->Man(), nullptr) << name;
    EXPECT_TRUE(seat->detachFromCarAfterGameOver && seat->headGameOverCollider) << name;
    auto* head = seat->Man()->gameObject().GetComponentInChildren<GameOverManTrigger>(true);
    ASSERT_NE(head, nullptr) << name;
    EXPECT_TRUE(head->enabled()) << name;
    EXPECT_EQ(seat->Man()->gameObject().layer, ManSpawner::kLayerAfterGameOver) << name;
    EXPECT_GE(seat->Man()->gameObject().GetComponentsInChildren<physics::Joint>().size(), 3u) << name;
    auto* drag = car.GetComponent<WindageResistance>();
    ASSERT_NE(drag, nullptr) << name;
    EXPECT_TRUE(drag->UseWindResist);
    EXPECT_GT(drag->DragMultiplier.z, 0.0f) << name;
    auto* gravity = car.GetComponent<CarGravity>();
    ASSERT_NE(gravity, nullptr) << name;
    EXPECT_TRUE(gravity->UseGravity);
    auto* upgrade = car.GetComponent<CarUpgrade>();
    ASSERT_NE(upgrade, nullptr) << name;
    const content::CarUpgradeSteps* steps = content::FindCarUpgradeSteps(t.car);
    ASSERT_NE(steps, nullptr);
    EXPECT_FLOAT_EQ(upgrade->Bounds.engineGroup.MaxEnginePower, t.maxPower * steps->power) << name;
    EXPECT_FLOAT_EQ(upgrade->Bounds.fuelGroup.MaxFuelAmount, t.fuelTank * steps->tank) << name;
    EXPECT_FLOAT_EQ(upgrade->Bounds.awdGroup.AwdFrontPowerCoeff, steps->frontDrive) << name;
    EXPECT_FLOAT_EQ(upgrade->Bounds.bodyGroup.WindResist.z, drag->DragMultiplier.z * steps->drag) << name;
    // The curve runs from nothing at grade 0 to the full bounds at grade 20, rising all the way.
    EXPECT_FLOAT_EQ(upgrade->GetGradeValue(0), 0.0f);
    EXPECT_FLOAT_EQ(upgrade->GetGradeValue(CarUpgrade::Max), 1.0f);
    for (int g = 1; g <= CarUpgrade::Max; ++g)
        EXPECT_GT(upgrade->GetGradeValue(g), upgrade->GetGradeValue(g - 1)) << name;
    EXPECT_NE(car.GetComponent<AutoLights>(), nullptr) << name;
    auto* sound = car.GetComponent<CarEngineAudio>();
    ASSERT_NE(sound, nullptr) << name;
    EXPECT_EQ(sound->Event, content::kEngineSoundEvent);
    for (const auto& wheel : car.GetComponent<vehicle_pkg::VehicleController>()->wheels) {
        EXPECT_NE(wheel->gameObject().GetComponent<GroundTypeDetector>(), nullptr) << name;
        engine::Transform* dirt = wheel->transform().Find("WheelDebris");
        ASSERT_NE(dirt, nullptr) << name;
        EXPECT_EQ(dirt->gameObject().GetComponent<WheelDebris>()->debrisParticlesPrefab,
                  content::kWheelDirtTemplatePath);
    }
}

class CarContent : public testing::Test {
protected:
    CarContent() {
        content::RegisterCarTemplates(world.engine(), GameCars());
        GameObject& strip = GameObject::Create("LongFlat");
        strip.transform().SetPosition({kStripX, -0.5f, 2400.0f});
        strip.AddComponent<physics::BoxCollider>().SetSize({40.0f, 1.0f, 5000.0f});
    }

    // The drivable car standing with its wheels just touching the strip at z.
    GameObject* Spawn(CarsEnum car, float z = 0.0f) {
        GameObject* made = world.engine().templates().Instantiate(CarTemplatePath(CarPrefabType::Track, car));
        if (!made) return nullptr;
        const content::CarTuning* t = content::FindCarTuning(car);
        auto* rb = made->GetComponent<physics::Rigidbody>();
        rb->Teleport({kStripX, content::SpawnHeight(*t) - 0.005f, z}, glm::quat(1, 0, 0, 0));
        FillTank(*made);
        return made;
    }

    tw_test::TestWorld world;
};

TEST_F(CarContent, EveryCarHasThreeTemplatesWithTheRightParts) {
    ASSERT_EQ(GameCars().carProperties.size(), size_t(kCarsCount));
    const auto bank = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sound_bank.json");
    ASSERT_TRUE(bank);
    EXPECT_NE(bank->find(std::string("\"") + content::kEngineSoundEvent + "\""), std::string::npos);
    EXPECT_EQ(CarTemplatePath(CarPrefabType::Card, CarsEnum::MiniCooper), "Cars/Card/MiniCooper");
    for (const CarProperties& car : GameCars().carProperties) {
        const content::CarTuning* t = content::FindCarTuning(car.type);
        ASSERT_NE(t, nullptr);
        for (CarPrefabType variant : {CarPrefabType::Track, CarPrefabType::Garage, CarPrefabType::Card}) {
            const std::string path = CarTemplatePath(variant, car.type);
            GameObject* made = world.engine().templates().Instantiate(path);
            ASSERT_NE(made, nullptr) << path;
            EXPECT_EQ(made->name, std::string(ToString(car.type)));
            EXPECT_NE(made->transform().Find("DriverSeat"), nullptr) << path;
            EXPECT_NE(made->transform().Find("Body"), nullptr) << path;
            EXPECT_NE(made->transform().Find("Cabin"), nullptr) << path;
            int tyres = 0;
            for (const auto* mesh : made->GetComponentsInChildren<render::MeshFilter>())
                tyres += mesh->gameObject().name == "Tyre";
            EXPECT_EQ(tyres, 2 * t->axles) << path;
            auto* controller = made->GetComponent<vehicle_pkg::VehicleController>();
            if (variant != CarPrefabType::Track) {
                EXPECT_EQ(controller, nullptr) << path;
                EXPECT_EQ(made->GetComponentInChildren<physics::Rigidbody>(), nullptr) << path;
                EXPECT_EQ(made->GetComponentInChildren<physics::Collider>(), nullptr) << path;
            } else {
                ASSERT_NE(controller, nullptr);
                EXPECT_FLOAT_EQ(made->GetComponent<physics::Rigidbody>()->mass(), t->mass);
                ASSERT_EQ(controller->axles.size(), size_t(t->axles));
                ASSERT_EQ(controller->wheels.size(), size_t(2 * t->axles));
                // Front first, left before right, each wheel with its tyre visual.
                EXPECT_GT(controller->wheels.front()->transform().localPosition().z,
                          controller->wheels.back()->transform().localPosition().z);
                EXPECT_LT(controller->axles[0].leftWheel->transform().localPosition().x, 0.0f);
                for (const auto& w : controller->wheels) EXPECT_TRUE(w->visual) << path;
                EXPECT_FLOAT_EQ(controller->axles[0].leftWheel->radius, t->frontRadius);
                EXPECT_EQ(controller->transmission.forwardRatios.size(), size_t(t->gears));
                EXPECT_FLOAT_EQ(controller->transmission.forwardRatios.back(), 1.0f);
                ExpectCarSystems(*made, *t);
            }
            world.engine().DestroyImmediate(made);
        }
    }
}

TEST_F(CarContent, CarWithoutTuningIsSkippedWithAnError) {
    CarsPropertiesScriptableObject table;
    CarProperties bogus;
    bogus.type = static_cast<CarsEnum>(40);
    CarProperties tractor;
    tractor.type = CarsEnum::Tractor;
    table.carProperties = {bogus, tractor};
    tw_test::TestWorld other;
    engine::LogCapture log;
    content::RegisterCarTemplates(other.engine(), table);
    EXPECT_GE(log.Count(engine::LogLevel::Error, "no tuning"), 1);
    EXPECT_TRUE(other.engine().templates().Has("Cars/Track/Tractor"));
    EXPECT_TRUE(other.engine().templates().Has("Cars/Card/Tractor"));
}

// Every car comes to rest on its springs on flat ground: all wheels down, upright, neither
// bottomed out nor hanging.
TEST_F(CarContent, EveryCarSettlesOnItsWheels) {
    std::vector<GameObject*> cars;
    for (const CarProperties& car : GameCars().carProperties) cars.push_back(Spawn(car.type, 30.0f * float(car.type)));
    world.StepSeconds(3.0f);
    for (GameObject* made : cars) {
        ASSERT_NE(made, nullptr);
        auto* controller = made->GetComponent<vehicle_pkg::VehicleController>();
        auto* rb = made->GetComponent<physics::Rigidbody>();
        EXPECT_EQ(controller->GroundedWheelCount(), int(controller->wheels.size())) << made->name;
        EXPECT_GT(made->transform().up().y, 0.995f) << made->name;
        EXPECT_LT(glm::length(rb->velocity()), 0.05f) << made->name;
        for (const auto& w : controller->wheels) {
            EXPECT_GT(w->spring.compression, 0.1f * w->spring.maxLength) << made->name << " " << w->gameObject().name;
            EXPECT_LT(w->spring.compression, 0.9f * w->spring.maxLength) << made->name << " " << w->gameObject().name;
        }
    }
    // And stays at rest: no jolt when a resting body falls asleep and wakes again.
    std::vector<float> fastest(cars.size(), 0.0f);
    for (int step = 0; step < 50 * 8; ++step) {
        world.Step();
        for (size_t i = 0; i < cars.size(); ++i) {
            const float v = glm::length(cars[i]->GetComponent<physics::Rigidbody>()->velocity());
            fastest[i] = std::max(fastest[i], v);
        }
    }
    for (size_t i = 0; i < cars.size(); ++i) EXPECT_LT(fastest[i], 0.05f) << cars[i]->name;
}

// Full throttle on a long flat road: what the tuning promises shows in the driving.
TEST_F(CarContent, CarsDriveTheWayTheirKindsShould) {
    std::map<CarsEnum, float> top, pull;
    for (const CarProperties& car : GameCars().carProperties) {
        GameObject* made = Spawn(car.type);
        ASSERT_NE(made, nullptr);
        auto* controller = made->GetComponent<vehicle_pkg::VehicleController>();
        auto* rb = made->GetComponent<physics::Rigidbody>();
        world.StepSeconds(1.0f);
        controller->input->vertical = 1.0f;
        world.StepSeconds(1.0f);
        pull[car.type] = rb->mass() * controller->ForwardSpeed() / 1.0f;  // N, mean over the first second
        float best = 0.0f;
        const float z0 = made->transform().position().z;
        for (int i = 0; i < 30 * 50; ++i) {
            world.Step();
            best = std::max(best, controller->ForwardSpeed());
        }
        top[car.type] = best;
        // The speed is real: the car covered the ground it reports.
        EXPECT_GT(made->transform().position().z - z0, 0.5f * best * 30.0f) << made->name;
        EXPECT_GT(made->transform().up().y, 0.9f) << made->name << " did not stay on its wheels";
        world.engine().DestroyImmediate(made);
    }
    EXPECT_GT(top[CarsEnum::Tractor], 6.0f);
    EXPECT_LT(top[CarsEnum::Tractor], 16.0f);
    for (CarsEnum fast : {CarsEnum::Porsche, CarsEnum::Hotrod, CarsEnum::ArielNomad, CarsEnum::SandRacer}) {
        EXPECT_GT(top[fast], 2.5f * top[CarsEnum::Tractor]) << ToString(fast);
    }
    EXPECT_EQ(std::max_element(top.begin(), top.end(), [](auto& a, auto& b) { return a.second < b.second; })->first,
              CarsEnum::Porsche);
    // Trucks pull hardest of all: force to accelerate their mass from standstill.
    for (CarsEnum truck : {CarsEnum::MAZ535, CarsEnum::KenworthTruck}) {
        for (CarsEnum other : {CarsEnum::Tractor, CarsEnum::VWBuggy, CarsEnum::JeepWrangler, CarsEnum::Porsche}) {
            EXPECT_GT(pull[truck], 2.0f * pull[other]) << ToString(truck) << " vs " << ToString(other);
        }
    }
}

// Dropped from half a metre, the buggy keeps bouncing; the truck and the tractor settle.
TEST_F(CarContent, BuggyBouncesMoreThanHeavyCars) {
    std::map<CarsEnum, float> rebound;
    for (CarsEnum car : {CarsEnum::VWBuggy, CarsEnum::MAZ535, CarsEnum::Tractor}) {
        GameObject* made = Spawn(car);
        world.StepSeconds(3.0f);
        const float rest = made->transform().position().y;
        auto* rb = made->GetComponent<physics::Rigidbody>();
        rb->Teleport(made->transform().position() + glm::vec3(0, 0.5f, 0), made->transform().rotation());
        rb->SetVelocity({0, 0, 0});
        // Past the first landing, the highest the body rises above its rest height.
        bool landed = false;
        float highest = -1.0f;
        for (int i = 0; i < 150; ++i) {
            world.Step();
            const float y = made->transform().position().y - rest;
            if (!landed && y < 0.0f && rb->velocity().y > 0.0f) landed = true;
            if (landed) highest = std::max(highest, y);
        }
        rebound[car] = highest / std::max(content::FindCarTuning(car)->springTravel, 0.01f);
        EXPECT_TRUE(landed) << ToString(car);
        world.engine().DestroyImmediate(made);
    }
    EXPECT_GT(rebound[CarsEnum::VWBuggy], 1.5f * rebound[CarsEnum::MAZ535]);
    EXPECT_GT(rebound[CarsEnum::VWBuggy], 1.5f * rebound[CarsEnum::Tractor]);
}

}  // namespace

namespace {

// A physics world with the game's cars and the first playable track's road laid end to end
// `laps` times from the origin.
class GeneratedRoad : public testing::Test {
protected:
    void Lay(int laps) {
        const auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/tracks.json");
        ASSERT_TRUE(text);
        tracks = LoadTracksTable(*text);
        ASSERT_TRUE(tracks);
        world.engine().AddSubsystem(&streaming);
        content::RegisterTrackSegments(world.engine(), streaming, *tracks, {});
        content::RegisterCarTemplates(world.engine(), GameCars());
        const TrackProps& row = tracks->tracksProps[1];
        glm::vec3 at{0.0f};
        for (int lap = 0; lap < laps; ++lap) {
            for (int i = 0; i < *row.segmentsCount.Find(SegmentType::Main); ++i) {
                GameObject* seg = world.engine().templates().Instantiate(
                    SegmentAddress(row.segmentsPrefabPrefix, SegmentType::Main, i));
                ASSERT_NE(seg, nullptr);
                seg->transform().SetPosition(at);
                if (lap == 0 && i == 0) start = seg->transform().Find("StartPosition")->position();
                at = seg->transform().Find("ConnectionPoint")->position();
            }
        }
        end = at;
        physics::Physics::SyncTransforms();
    }
    ~GeneratedRoad() override { world.engine().RemoveSubsystem(&streaming); }

    tw_test::TestWorld world;
    streaming::AssetStreaming streaming{world.engine()};
    std::unique_ptr<TracksSegmentsScriptableObject> tracks;
    glm::vec3 start{0.0f};  // the road's start position
    glm::vec3 end{0.0f};    // and where it ends
};

using CarsOnGeneratedRoad = GeneratedRoad;

// Every car on the first playable track's road, driven the way the autopilot drives: throttle
// held, eased off while the nose points too far up or down. Each gets past 300 m before
// anything upsets it (fast cars may well crash later: that is the player's job to avoid).
TEST_F(CarsOnGeneratedRoad, EveryCarDrivesTheFirstPlayableTrack) {
    Lay(1);
    if (HasFatalFailure()) return;

    for (const CarProperties& car : GameCars().carProperties) {
        GameObject* made = world.engine().templates().Instantiate(CarTemplatePath(CarPrefabType::Track, car.type));
        ASSERT_NE(made, nullptr);
        const content::CarTuning* t = content::FindCarTuning(car.type);
        auto* rb = made->GetComponent<physics::Rigidbody>();
        rb->Teleport({0.0f, start.y - 0.5f + content::SpawnHeight(*t), start.z}, glm::quat(1, 0, 0, 0));
        FillTank(*made);
        auto* controller = made->GetComponent<vehicle_pkg::VehicleController>();
        bool upset = false;
        for (int i = 0; i < 60 * 50 && !upset; ++i) {
            const glm::vec3 f = made->transform().forward();
            controller->input->vertical = std::abs(f.y) > 0.4f ? 0.0f : 1.0f;
            world.Step();
            const glm::vec3 p = made->transform().position();
            upset = made->transform().up().y < 0.5f || std::abs(p.x) > content::kGroundHalfWidth;
        }
        EXPECT_GT(made->transform().position().z - start.z, 300.0f) << ToString(car.type);
        // Seen from the side, a car keeps to its lane and never yaws or rolls out of it.
        EXPECT_NEAR(made->transform().position().x, 0.0f, 0.05f) << ToString(car.type);
        EXPECT_NEAR(made->transform().right().x, 1.0f, 1e-3f) << ToString(car.type);
        world.engine().DestroyImmediate(made);
    }
}

// Twenty grades of every component against none: the same car on the same road, driven the same
// way by the game's autopilot, goes clearly further before its tank runs dry or the run ends
// otherwise. One case per car of the game's table.
class CarUpgrades : public GeneratedRoad, public testing::WithParamInterface<CarsEnum> {
protected:
    // Drives the car at `grade` until its run ends, it is upset or leaves the road, five minutes
    // have passed, or it has covered `enough` metres; the metres it covered.
    float DriveAt(CarsEnum type, int grade, float enough) {
        GameManager& run = GameObject::Create("Run").AddComponent<GameManager>();
        GameObject* made = world.engine().templates().Instantiate(CarTemplatePath(CarPrefabType::Track, type));
        if (!made) return 0.0f;
        auto* rb = made->GetComponent<physics::Rigidbody>();
        rb->Teleport({0.0f, start.y - 0.5f + content::SpawnHeight(*content::FindCarTuning(type)), start.z},
                     glm::quat(1, 0, 0, 0));
        auto* controller = made->GetComponent<vehicle_pkg::VehicleController>();
        auto car = std::make_shared<ActiveVehicleProperties>();
        car->ActiveVehicleController = controller;
        car->CurrentCar = made;
        run.CurrentVehicleProperties = car;
        world.Step();  // the upgrades take the car's own figures
        auto* upgrade = made->GetComponent<CarUpgrade>();
        for (auto set : {&CarUpgrade::SetEngineGrade, &CarUpgrade::SetWheelGrade, &CarUpgrade::SetSuspensionGrade,
                         &CarUpgrade::SetAwdGrade, &CarUpgrade::SetBodyGrade, &CarUpgrade::SetMassGrade,
                         &CarUpgrade::SetCenterOfMassGrade, &CarUpgrade::SetFlipGrade, &CarUpgrade::SetFuelGrade}) {
            (upgrade->*set)(grade);  // fuel last: it fills the tank and starts the engine
        }
        for (int i = 0; i < 300 * 50 && run.GameRunning; ++i) {
            controller->input->vertical = AutopilotPedal(*made);
            world.Step();
            const glm::vec3 p = made->transform().position();
            if (made->transform().up().y < 0.5f || std::abs(p.x) > content::kGroundHalfWidth || p.z > end.z ||
                p.z - start.z > enough) {
                break;
            }
        }
        const float covered = made->transform().position().z - start.z;
        world.engine().DestroyImmediate(made);
        world.engine().DestroyImmediate(&run.gameObject());
        return covered;
    }
};

TEST_P(CarUpgrades, FullyUpgradedOutdrivesItsGradeZeroSelf) {
    // The first playable track's road, four times over (6.9 km): longer than any stock tank
    // lasts, with room for the upgraded car to pass 1.3 times that.
    Lay(4);
    if (HasFatalFailure()) return;
    const CarsEnum type = GetParam();
    const float stock = DriveAt(type, 0, std::numeric_limits<float>::infinity());
    // The upgraded car is done once it is clearly ahead, long before its bigger tank runs dry.
    const float upgraded = DriveAt(type, CarUpgrade::Max, 1.3f * stock + 1.0f);
    EXPECT_GT(upgraded, 1.3f * stock) << ToString(type) << ": " << stock << " m at grade 0, " << upgraded
                                      << " m upgraded";
}

std::vector<CarsEnum> GameCarTypes() {
    std::vector<CarsEnum> types;
    for (const CarProperties& car : GameCars().carProperties) types.push_back(car.type);
    return types;
}

INSTANTIATE_TEST_SUITE_P(EveryCar, CarUpgrades, testing::ValuesIn(GameCarTypes()),
                         [](const testing::TestParamInfo<CarsEnum>& info) {
                             return std::string(ToString(info.param));
                         });

}  // namespace
