/*
 * Turns a loaded track into a car standing on the road. The track-loaded event, or Start when
 * there is no scene flow, begins a routine that settles the spawner's position, picks the car's
 * table record, awaits the model, instantiates it, sets it on the ground and announces it.
 * currentCar is the state these steps share: DestroyCar empties it, SpawnSteps fills it and
 * UpdateCarPosition places what it refers to. The announcement comes last, so listeners receive a
 * car already in place.
 */
#include "vehicle/car_spawner.h"

#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/data/track_props.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_controller.h"
#include "vehicle/car_upgrade.h"
#include "vehicle/game_manager.h"
#include "vehicle/vehicle_loaders.h"

using engine::Debug;

namespace LevelScene {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
// Where the car waits while the ground below the spawner is probed, clear of the ground ray.
const glm::vec3 kOutOfTheWay{1000.0f, 0.0f, 0.0f};

glm::quat EulerDegrees(glm::vec3 degrees) {
    // z, then x, then y, as the transform's Euler angles.
    const glm::vec3 r = glm::radians(degrees);
    // Quaternion products act from right to left, so the z turn, written last, is applied first.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

}  // namespace

CarsPropertiesScriptableObject* CarSpawner::Table() const {
    return carProps ? carProps : CarsPropertiesScriptableObject::Instance();
}

void CarSpawner::Awake() {
    if (destroyOnStart) DestroyPlacedCars();
}

void CarSpawner::DestroyPlacedCars() {
    engine::Engine* e = engine::Engine::Current();
    std::vector<engine::GameObject*> placed;
    // The cars are gathered before any is destroyed, because destroying a child at once would
    // change the list this loop walks.
    for (engine::Transform* child : transform().children()) {
        if (child->gameObject().GetComponent<vehicle_pkg::VehicleController>()) placed.push_back(&child->gameObject());
    }
    for (engine::GameObject* car : placed) e->DestroyImmediate(car);
}

void CarSpawner::OnEnable() {
    if (subscribed_) return;
    if (GameManager* manager = GameManager::Instance()) {
        manager->TrackLoaded.Add(this, &CarSpawner::OnTrackLoaded);
        subscribed_ = true;
    }
}

void CarSpawner::OnDisable() {
    if (!subscribed_) return;
    // The manager is looked up again rather than remembered, as it may already be gone at
    // shutdown.
    if (GameManager* manager = GameManager::Instance()) manager->TrackLoaded.Remove(this, &CarSpawner::OnTrackLoaded);
    subscribed_ = false;
}

void CarSpawner::Start() {
    // With a scene controller present the spawn waits for OnTrackLoaded; starting one here too
    // would run two spawns.
    if (!SceneController::Instance()) StartCoroutine(SpawnWithoutSceneFlow());
}

void CarSpawner::OnTrackLoaded() {
    // The saved choice replaces the carType set on the component, which stays in use when there is
    // no save data.
    if (DataController* data = DataController::Instance()) carType = data->ActiveVehicle();
    StartCoroutine(SpawnVehicle());
}

const CarProperties* CarSpawner::GetVehicleProps() const {
    const CarsPropertiesScriptableObject* table = Table();
    return table ? table->Find(carType) : nullptr;
}

engine::Routine CarSpawner::SpawnVehicle() { co_await SpawnSteps(SceneController::Instance() != nullptr); }

engine::Routine CarSpawner::SpawnWithoutSceneFlow() {
    if (destroyOnStart) DestroyCar();
    co_await engine::WaitForSeconds{kNoScenePause};
    co_await SpawnSteps(false);
}

engine::Routine CarSpawner::SpawnSteps(bool withSceneFlow) {
    if (withSceneFlow) {
        const TracksSegmentsScriptableObject* tracks = TracksSegmentsScriptableObject::Instance();
        const int track = GameManager::ActiveTrackIndex();
        // The sign is tested before the cast, since a negative index would turn into a huge
        // size_t. A table of 3 rows accepts 0 to 2.
        if (tracks && track >= 0 && size_t(track) < tracks->tracksProps.size()) {
            // The spawner itself moves, and both the instantiation and UpdateCarPosition take the
            // start point from its transform.
            transform().SetPosition(tracks->tracksProps[size_t(track)].carStartPosition);
        } else {
            Debug::LogError("car spawner: no track table row " + std::to_string(track) +
                            "; the car starts where the spawner stands");
        }
    }
    const CarProperties* record = GetVehicleProps();
    if (!record) {
        const CarsPropertiesScriptableObject* table = Table();
        if (!table || table->carProperties.empty()) {
            Debug::LogError("car spawner: no car table; no car is spawned");
            co_return;
        }
        Debug::LogWarning("car spawner: " + std::string(ToString(carType)) + " is not in the car table; spawning " +
                          std::string(ToString(table->carProperties.front().type)));
        // The first row replaces an unknown type, and carType follows it so that later calls to
        // GetVehicleProps find the same record.
        record = &table->carProperties.front();
        carType = record->type;
    }
    if (destroyOnStart) DestroyCar();

    const auto request = VehicleLoaderResources::LoadPrefab(record->type, CarPrefabType::Track);
    // The wait goes through the base operation type, while the local request keeps the loaded
    // result within reach for the lines below.
    co_await std::shared_ptr<engine::AsyncOperation>(request);
    if (!request->succeeded()) {
        Debug::LogError("car spawner: the model of " + std::string(ToString(record->type)) + " could not be loaded");
        co_return;
    }
    // With destroyOnStart off, a car from an earlier spawn is still here; it is kept and only put
    // back in place.
    if (!currentCar) {
        engine::GameObject* car = request->Instantiate(nullptr, transform().position(), EulerDegrees(spawnRotation));
        if (!car) co_return;
        currentCar = car;
    }
    UpdateCarPosition();

    auto properties = std::make_shared<ActiveVehicleProperties>();
    properties->CurrentCar = currentCar;
    properties->ActiveVehicleController = currentCar->GetComponent<vehicle_pkg::VehicleController>();
    properties->VehicleProperties = record;
    properties->Upgrades = currentCar->GetComponent<CarUpgrade>();
    // A car without a controller is still announced, so listeners have to check the reference for
    // null, as CarInitialSpeed does.
    if (!properties->ActiveVehicleController) {
        Debug::LogError("car spawner: the car " + currentCar->name + " has no vehicle controller; it cannot be driven");
    }
    // Counted before the event, so a listener already sees the new number.
    ++spawnCount_;
    VehicleInstantiatedEvent.Invoke(properties);
}

// Works in world space: the car is moved aside, the ground below the spawner is probed, the car is
// pitched to the slope, and its height is then worked out from one reference wheel. Every exit
// after the move aside sets the position again, or the car would stay 1000 units away.
void CarSpawner::UpdateCarPosition() {
    engine::GameObject* car = currentCar.Get();
    if (!car) return;
    engine::Transform& carTransform = car->transform();
    glm::vec3 p = transform().position();
    const float spawnerHeight = p.y;
    carTransform.SetPosition(p + kOutOfTheWay);
    // Physics queries see the moved car only after this sync; without it the ground ray could
    // still hit the car at its old place.
    physics::Physics::SyncTransforms();

    float pitch = 0.0f;
    physics::RaycastHit hit;
    if (physics::Physics::Raycast(p + glm::vec3(0.0f, kGroundRayHeight, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), hit,
                                  kGroundRayLength, layerMask)) {
        // For an upright car the cross product's x is the sine of the slope along z, taken as
        // radians, which is close for gentle slopes. A normal with z 0.1, on ground falling
        // towards +z, gives about 5.7 degrees, nose down.
        pitch = kRadiansToDegrees * glm::cross(carTransform.up(), hit.normal).x;
        carTransform.SetEulerAngles({pitch, 0.0f, 0.0f});
        p.y = hit.point.y;
    } else {
        Debug::LogWarning("car spawner: no ground below " + car->name + " at z " + std::to_string(p.z) +
                          "; it is left at the spawner's height");
    }

    vehicle_pkg::VehicleController* controller = car->GetComponent<vehicle_pkg::VehicleController>();
    if (!controller || controller->axles.empty()) {
        Debug::LogWarning("car spawner: " + car->name + " has no axles to stand on");
        carTransform.SetPosition(p);
        physics::Physics::SyncTransforms();
        return;
    }
    for (const vehicle_pkg::Axle& axle : controller->axles) {
        if (axle.rightWheel) RaycastWheelPosition(*axle.rightWheel);
        if (axle.leftWheel) RaycastWheelPosition(*axle.leftWheel);
    }
    // A pitch of zero, from flat ground or a ray that hit nothing, selects the last axle.
    const vehicle_pkg::Axle& referenceAxle = pitch < 0.0f ? controller->axles.front() : controller->axles.back();
    vehicle_pkg::WheelController* reference = referenceAxle.leftWheel.Get();
    if (!reference) reference = referenceAxle.rightWheel.Get();
    if (!reference) {
        Debug::LogWarning("car spawner: " + car->name + " has an axle without wheels");
        carTransform.SetPosition(p);
        physics::Physics::SyncTransforms();
        return;
    }
    // A wheel without a visual is measured at its own transform instead.
    engine::Transform* visual = reference->visual ? reference->visual.Get() : &reference->transform();
    const float r = reference->radius;
    const float w = visual->position().y;
    // w was measured with the car's origin at spawnerHeight, so w - spawnerHeight is the wheel's
    // offset from the origin. With ground at 2, spawner at 5, radius 0.4 and w 4.7, the origin
    // goes to 2.7 and the wheel centre to 2.4, one radius above the ground.
    carTransform.SetPosition({p.x, p.y + r - w + spawnerHeight, p.z});
    if (physics::Rigidbody* body = car->GetComponent<physics::Rigidbody>()) {
        // A kept car may still be moving from before, so both velocities are cleared to let it
        // start at rest.
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
    }
    physics::Physics::SyncTransforms();
}

void CarSpawner::RaycastWheelPosition(vehicle_pkg::WheelController& wheel) {
    engine::Transform* visual = wheel.visual.Get();
    if (!visual) return;
    physics::RaycastHit hit;
    // The car's own body is not ground: a ray from above the wheel would otherwise stop on it.
    physics::PhysicsWorld* world = physics::PhysicsWorld::Current();
    const physics::Rigidbody* body = wheel.gameObject().GetComponentInParent<physics::Rigidbody>();
    if (world && world->RaycastIgnoring(visual->position() + glm::vec3(0.0f, kWheelRayHeight, 0.0f),
                                        glm::vec3(0.0f, -1.0f, 0.0f), hit, kWheelRayLength, layerMask, body,
                                        physics::QueryTriggerInteraction::Ignore)) {
        // The wheel's centre goes one radius above the hit: ground at 2 and a radius of 0.35 give
        // 2.35. When the ray finds nothing the visual stays where it was.
        visual->SetPosition(hit.point + glm::vec3(0.0f, wheel.radius, 0.0f));
    }
}

void CarSpawner::ReviveCar() {
    engine::GameObject* car = currentCar.Get();
    if (!car) return;
    // One unit up gives room to turn the car upright, and the identity rotation drops pitch, roll
    // and heading together. Velocities are not touched here.
    car->transform().SetPositionAndRotation(car->transform().position() + glm::vec3(0.0f, 1.0f, 0.0f),
                                            glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void CarSpawner::DestroyCar() {
    // Destroyed at once, not at the end of the frame, so the old car is gone before SpawnSteps
    // goes on to load the next one.
    if (engine::GameObject* car = currentCar.Get()) engine::Engine::Current()->DestroyImmediate(car);
    currentCar = nullptr;
}

}  // namespace LevelScene
