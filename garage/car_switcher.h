#pragma once
// The garage shows one car at a time at its spawn point. The car switcher decides which cars the
// player may browse (every car of the table that is not hidden), shows the saved car when the
// garage opens, steps through the cars with next and previous, keeps each car's showroom model
// for the rest of the visit, and announces every change through five events the garage's
// screens listen to. Every completed spawn makes the car on show the data controller's active
// vehicle, so "unlock", "upgrade" and "play" always act on the car on show.
//
// Around it: GarageLinks (how garage components reach the switcher), the play button
// LevelLoader, the "3/17" counter, the shelf models, and the relay that shows or hides scene
// objects by the access of the car on show.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "core/data/car_properties.h"
#include "core/patterns/singleton_pattern.h"
#include "core/scenes/scene_names.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"

namespace ui {
class Image;
class Text;
}  // namespace ui

namespace Garage {

class CarSwitcher : public engine::Component {
public:
    glm::vec3 SpawnPosition{0.0f};
    glm::vec3 SpawnRotation{0.0f};
    bool ShowCarSpawnPoint = false;
    engine::Ref<engine::Transform> CarSpawnPoint;
    engine::Ref<engine::GameObject> CurrentVehicle;
    float delayBetweenCarsSpawn = 0.7f;  // seconds of game time

    // (animateToStreet, the car on show). animateToStreet: no car was on show before.
    engine::Event<bool, const CarProperties&> CarSpawnEvent;
    engine::Event<> CarUpgradedEvent;
    engine::Event<> BeforeCarSpawnEvent;
    engine::Event<> CarStateUpdateEvent;
    engine::Event<> CarSwitchEvent;

    CarsEnum VehicleInQueue = CarsEnum::Tractor;
    std::vector<CarProperties> AllCarsProps;
    std::vector<CarsEnum> AllCarsTypes;

    // The table entry of the active vehicle; null without a data controller or entry.
    const CarProperties* CurrentCarProps() const;

    void InstantiateVehicle(CarsEnum car);
    // Replaces the car on show at once (no delay, no BeforeCarSpawnEvent).
    void UnsafeInstantiateCar(CarsEnum car);
    void SpawnLastUnlokedCar() { InstantiateVehicle(lastUnlockedCar_); }
    void SwitchVehicle(int increment);
    void NextCar() { SwitchVehicle(+1); }
    void PrevCar() { SwitchVehicle(-1); }
    void CarUpgraded();
    void CarStateUpdate();
    // The last saved car record that is unlocked, scanning from the end; Tractor when none.
    CarsEnum ReturnLastUnlockedCarByRarity() const;

    // True while a spawn waits for its delay or its model.
    bool SpawnPending() const { return bool(spawnCoroutine_); }
    CarsEnum LastUnlockedCar() const { return lastUnlockedCar_; }
    // The cached showroom model of a car, or null.
    engine::GameObject* CachedVehicle(CarsEnum car) const;

    void OnEnable() override;
    void Start() override;

private:
    engine::Routine DelayedSpawn(CarsEnum car, bool animateToStreet, float delay, uint64_t serial);
    engine::Routine Handler(CarsEnum car);
    void StartSpawn(CarsEnum car, bool animateToStreet, float delay);
    void FinishSpawn(uint64_t serial);

    engine::Coroutine spawnCoroutine_;
    uint64_t spawnSerial_ = 0;
    bool spawnDone_ = false;
    CarsEnum lastUnlockedCar_ = CarsEnum::Tractor;
    CarsEnum spawnedCar_ = CarsEnum::Tractor;
    std::map<CarsEnum, engine::Ref<engine::GameObject>> instantiatedVehicles_;
};

// How garage components reach the switcher.
class GarageLinks : public DesignPatterns::SceneSingleton<GarageLinks> {
public:
    engine::Ref<CarSwitcher> carSwitcher;

    // The linked switcher; while none is linked, the first one found in the loaded scenes.
    CarSwitcher* GetCarSwitcher();
    void IAmCarSwitcher(CarSwitcher& switcher) { carSwitcher = &switcher; }
    // The live switcher of the current engine, or null (no links object or no switcher).
    static CarSwitcher* Switcher();
};

// Shows and hides scene parts by the access of the car on show.
class UIGarageCarStateDependent : public engine::Component {
public:
    engine::Event<> BeforeCarSpawn;
    engine::Event<> WhenCarUnlocked;
    engine::Event<> WhenCarRented;
    engine::Event<> WhenCarLocked;

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnBeforeSpawn() { BeforeCarSpawn.Invoke(); }
    void OnCarSpawn(bool, const CarProperties&) { ChooseByAccess(); }
    void ChooseByAccess();
    engine::Ref<CarSwitcher> subscribed_;
};

}  // namespace Garage

// The garage's play button: starts a run with the car on show when it may drive.
class LevelLoader : public engine::Component {
public:
    SceneNamesEnum SceneName = SceneNamesEnum::LevelScene;
    engine::Ref<ui::Text> startTitle;
    engine::Ref<ui::Image> startButton;

    void PlayButton();
    void LoadScene();
    void UpdateButton();

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCarSpawn(bool, const CarProperties&) { UpdateButton(); }
    engine::Ref<Garage::CarSwitcher> subscribed_;
};

// "position / count" of the car on show among the switchable cars.
class CarsCounter : public engine::Component {
public:
    engine::Ref<ui::Text> currentCar;
    engine::Ref<ui::Text> totalCars;

    void UpdateTexts();
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCarSpawn(bool, const CarProperties&) { UpdateTexts(); }
    engine::Ref<Garage::CarSwitcher> carSwitcher_;
};

// A car model on the garage shelf, shown only when the player owns that car (read once a visit).
class ShelfVehicleBehaviour : public engine::Component {
public:
    CarsEnum car = CarsEnum::Tractor;

    void Start() override;
    void Update() override;

private:
    bool showCar_ = false;
};
