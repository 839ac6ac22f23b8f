#include "app/autoplay.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "platform/vehicle/vehicle_controller.h"
#include "track/pickups/items_detector.h"
#include "vehicle/car_spawner.h"
#include "vehicle/fuel_by_time.h"
#include "vehicle/game_manager.h"
#include "vehicle/stunt_detector.h"

namespace app {
namespace {

std::string GameOverName(GameOverCasesEnum cause) {
    switch (cause) {
        case GameOverCasesEnum::RolledOver: return "RolledOver";
        case GameOverCasesEnum::OutOfFuel: return "OutOfFuel";
        case GameOverCasesEnum::Trigerred: return "Trigerred";
        case GameOverCasesEnum::DriverDown: return "DriverDown";
    }
    return "RolledOver";
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string ToJson(const AutoplayReport& r) {
    std::string scenes;
    for (size_t i = 0; i < r.scenes.size(); ++i) scenes += (i ? ", " : "") + Quoted(r.scenes[i]);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
    char fuel[32];
    std::snprintf(fuel, sizeof fuel, "%.3f", double(std::clamp(r.fuelLeft, 0.0f, 1.0f)));
    const std::string stunts = "{\"flips\": " + std::to_string(r.stunts.flips) +
                               ", \"jumps\": " + std::to_string(r.stunts.jumps) +
                               ", \"wheelies\": " + std::to_string(r.stunts.wheelies) +
                               ", \"stoppies\": " + std::to_string(r.stunts.stoppies) + "}";
    return "{\"track\": " + std::to_string(r.track) + ", \"car\": " + Quoted(r.car) +
           ", \"distance\": " + std::to_string(r.distance) + ", \"bestDistance\": " + std::to_string(r.bestDistance) +
           ", \"gameOver\": " + (r.gameOver.empty() ? std::string("null") : Quoted(r.gameOver)) +
           ", \"stunts\": " + stunts + ", \"fuelLeft\": " + fuel +
           ", \"coinsCollected\": " + std::to_string(r.coinsCollected) +
           ", \"hardCollected\": " + std::to_string(r.hardCollected) +
           ", \"lootBoxes\": " + std::to_string(r.lootBoxes) + ", \"scenes\": [" +
           scenes + "], \"frames\": " + std::to_string(r.frames) + ", \"seconds\": " + seconds + "}";
}

void Autopilot::Prepare(engine::Engine& engine) {
    if (engine.FindObjectOfType<DataController>(true)) return;
    // Until the main scene carries its own, the autopilot gives the game its save.
    engine::Engine::ConstructionScope scope(engine);
    engine::GameObject& object = engine::GameObject::Create("DataController");
    auto& data = object.AddComponent<DataController>();
    data.CarProps = engine.assets().Find<CarsPropertiesScriptableObject>();
    data.TrackSegments = engine.assets().Find<TracksSegmentsScriptableObject>();
    engine.DontDestroyOnLoad(object);
}

void Autopilot::NoteScene(engine::Engine& engine) {
    engine::Scene* active = engine.ActiveScene();
    if (!active || !ParseSceneName(active->name())) return;
    if (report_.scenes.empty() || report_.scenes.back() != active->name()) report_.scenes.push_back(active->name());
}

void Autopilot::Drive() {
    GameManager* manager = GameManager::Instance();
    auto* inputs = engine::Engine::Current()->FindObjectOfType<vehicle_pkg::VehicleInputManager>();
    if (!manager || !inputs || !manager->CurrentVehicleProperties || !manager->CurrentVehicleProperties->CurrentCar) return;
    const vehicle_pkg::VehicleController* controller = manager->CurrentVehicleProperties->ActiveVehicleController.Get();
    const physics::Rigidbody* body = controller ? controller->vehicleRigidbody() : nullptr;
    const engine::Transform& car = manager->CurrentVehicleProperties->CurrentCar->transform();
    const float pitch = glm::degrees(std::asin(std::clamp(car.forward().y, -1.0f, 1.0f)));
    // Turning about the car's right axis tips the nose down; the pedal's air control works the
    // other way round.
    const float pitchRate = body ? -glm::degrees(glm::dot(body->angularVelocity(), car.right())) : 0.0f;
    const float speed = controller ? controller->ForwardSpeed() : 0.0f;
    inputs->SetVertical(PedalFor(pitch, pitchRate, speed, manager->WheelsGroundedCount() > 0));
}

float Autopilot::PedalFor(float pitch, float pitchRate, float speed, bool grounded) {
    if (!grounded) {
        // In the air the pedal turns the car: throttle lifts the nose, brake drops it. Level the
        // car for the landing, damped by how fast it already turns.
        const float error = pitch + pitchRate * kAirLead;
        if (std::fabs(error) < kAirDeadZone) return 0.0f;
        return std::clamp(-error / kAirFullPedal, -1.0f, 1.0f);
    }
    // On the ground: full throttle, eased off while the nose points too far up or down, or
    // while it climbs fast into a wheelie; and no faster than the road's crests and dips allow.
    if (std::fabs(pitch) > kEaseOffPitch || (pitch > kWheeliePitch && pitchRate > kWheelieRate)) return kEasedThrottle;
    if (speed > kCruiseSpeed) return 0.0f;
    return 1.0f;
}

void Autopilot::ReadPickups() {
    const ItemsDetector* detector = detector_.Get();
    if (!detector) return;
    report_.coinsCollected = detector->credited().coins;
    report_.hardCollected = detector->credited().hardCurrency;
    // A game over (the only thing that sets gameOver) is what credits the box to the save.
    report_.lootBoxes = report_.gameOver.empty() ? 0 : detector->credited().lootBoxes;
}

void Autopilot::FinishRun() {
    GameManager* manager = GameManager::Instance();
    if (!manager) return;
    report_.distance = manager->Distance;
    if (manager->CurrentVehicleProperties && manager->CurrentVehicleProperties->VehicleProperties) {
        report_.car = std::string(ToString(manager->CurrentVehicleProperties->VehicleProperties->type));
    }
    if (manager->CurrentVehicleProperties) {
        const vehicle_pkg::VehicleController* controller = manager->CurrentVehicleProperties->ActiveVehicleController.Get();
        if (const auto* tank = controller ? dynamic_cast<const FuelByTime*>(controller->fuel.get()) : nullptr) {
            report_.fuelLeft = tank->FuelPercentage();
        }
        if (engine::GameObject* car = manager->CurrentVehicleProperties->CurrentCar.Get()) {
            detector_ = car->GetComponent<ItemsDetector>();
        }
    }
    ReadPickups();
    report_.track = GameManager::ActiveTrackIndex();
    manager->UpdateDistanceData();
    if (DataController* data = DataController::Instance()) {
        if (const TrackSave* save = data->GetTrackSave(report_.track)) report_.bestDistance = save->maxDistance.GetValue();
    }
}

void Autopilot::WatchStunts(GameManager& manager) {
    StuntDetector* detector = manager.StuntsDetector.Get();
    if (!detector) {
        engine::Debug::LogWarning("autopilot: the run has no stunt detector; no stunts are counted");
        return;
    }
    const engine::Ref<GameManager> run(manager);
    auto counting = [this, run] { return phase_ == Phase::Driving && run && run->GameRunning; };
    detector->FlipDoneEvent.AddOwned(detector, [this, counting](const Flip& flip, const localization::LocalizedString&) {
        if (counting()) report_.stunts.flips += flip.Count;
    });
    // A distance stunt adds to its total when it ends: count the ones that added a whole unit.
    auto distance = [this, counting](int& counted, int& total) {
        return [this, counting, &counted, &total](const DistanceDependsStunts& props, const localization::LocalizedString&) {
            if (props.TotalDistance > total) {
                total = props.TotalDistance;
                if (counting()) ++counted;
            }
        };
    };
    detector->JumpDetectEvent.AddOwned(detector, distance(report_.stunts.jumps, jumpTotal_));
    detector->WheelieDetectEvent.AddOwned(detector, distance(report_.stunts.wheelies, wheelieTotal_));
    detector->StoppieDetectEvent.AddOwned(detector, distance(report_.stunts.stoppies, stoppieTotal_));
}

bool Autopilot::AfterFrame(engine::Engine& engine, int64_t frame, int64_t driveFrames) {
    NoteScene(engine);
    SceneController* scenes = SceneController::Instance();
    engine::Scene* active = engine.ActiveScene();
    const std::string activeName = active ? active->name() : std::string();
    GameManager* manager = GameManager::Instance();
    switch (phase_) {
        case Phase::Starting:
            if (!scenes || scenes->IsSwitching() || scenes->isFading) break;
            if (activeName == "IntroScene") {
                // The intro's own run comes later. Finishing it marks the intro done and leaves the
                // player on the first playable track, so the run goes there, as a player's would.
                if (DataController* data = DataController::Instance()) {
                    data->SetIntroFinishedProp(true);
                    if (data->ActiveTrack() == 0) data->SetActiveTrack(1);
                }
                scenes->FadeAndLoadScene(SceneNamesEnum::LevelScene);
            } else if (activeName == "Garage") {
                scenes->FadeAndLoadScene(SceneNamesEnum::LevelScene);
            } else if (activeName == "LevelScene" && manager && manager->CurrentVehicleProperties) {
                phase_ = Phase::Driving;
                driveStart_ = frame;
                manager->GameOverEvent.Add([this](GameOverCasesEnum c) { report_.gameOver = GameOverName(c); });
                WatchStunts(*manager);
            }
            break;
        case Phase::Driving:
            Drive();
            if ((manager && !manager->GameRunning) || frame - driveStart_ >= driveFrames) {
                FinishRun();
                phase_ = Phase::Leaving;
                if (scenes) scenes->FadeAndLoadScene(SceneNamesEnum::Garage);
            }
            break;
        case Phase::Leaving:
            ReadPickups();
            if (scenes && !scenes->IsSwitching() && activeName == "Garage") {
                phase_ = Phase::Done;
                report_.frames = frame + 1;
                report_.seconds = double(report_.frames) / 60.0;
                return false;
            }
            break;
        case Phase::Done: return false;
    }
    return true;
}

}  // namespace app
