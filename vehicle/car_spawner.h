#pragma once
// The car spawner puts the player's car on the track. When the run manager announces the
// track, the spawner moves to the track's start position, loads the drivable model of the
// player's car, makes it, sets it down on the ground with its wheels touching, and announces the
// car with VehicleInstantiatedEvent: the run manager, the cameras and the input manager take the
// car from there. It also offers the revive placement.

#include <memory>

#include <glm/vec3.hpp>

#include "core/data/car_properties.h"
#include "core/save/save_enums.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"
#include "platform/physics/physics.h"
#include "vehicle/active_vehicle_properties.h"

namespace vehicle_pkg {
class WheelController;
}

namespace LevelScene {

class CarSpawner : public engine::Component {
public:
    // Placement rays: from 10 above the spawner, 200 down; wheel rays from 5 above, 20 down.
    static constexpr float kGroundRayHeight = 10.0f;
    static constexpr float kGroundRayLength = 200.0f;
    static constexpr float kWheelRayHeight = 5.0f;
    static constexpr float kWheelRayLength = 20.0f;
    static constexpr float kNoScenePause = 1.0f;  // s before a spawn without the scene flow

    bool destroyOnStart = true;
    CarsEnum carType = CarsEnum::Tractor;
    engine::Ref<engine::GameObject> currentCar;
    glm::vec3 spawnRotation{0.0f};                       // degrees
    CarsPropertiesScriptableObject* carProps = nullptr;  // null: the loaded car table
    physics::LayerMask layerMask = physics::kDefaultRaycastLayers;

    engine::Event<std::shared_ptr<ActiveVehicleProperties>> VehicleInstantiatedEvent;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    // The first table record of `carType`; null when the table lacks it.
    const CarProperties* GetVehicleProps() const;
    // Upright, one unit above where the car is.
    void ReviveCar();
    void DestroyCar();

    engine::Routine SpawnVehicle();
    // Sets the car down at the spawner's x and z on the ground below, pitched to the ground.
    void UpdateCarPosition();

    // How many spawns finished (a car was made and announced).
    int spawnCount() const { return spawnCount_; }

private:
    void OnTrackLoaded();
    engine::Routine SpawnWithoutSceneFlow();
    engine::Routine SpawnSteps(bool withSceneFlow);
    void RaycastWheelPosition(vehicle_pkg::WheelController& wheel);
    void DestroyPlacedCars();
    CarsPropertiesScriptableObject* Table() const;

    bool subscribed_ = false;
    int spawnCount_ = 0;
};

}  // namespace LevelScene
