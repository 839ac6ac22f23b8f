/*
 * Runs the garage's car display and the components that follow it. A request to show a car puts
 * away the present one, then starts a coroutine that waits, takes the model from the cache or
 * loads it, makes the car the active vehicle and fires CarSpawnEvent. The play button, the counter
 * and the access relay subscribe to the switcher while enabled, and the button and the relay look
 * up the active vehicle's saved access afresh on each event. The active vehicle must therefore be
 * set before the event goes out. A serial number keeps a superseded spawn from touching the state
 * of a newer one.
 */
#include "garage/car_switcher.h"

#include <algorithm>
#include <string>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "core/style/style.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"
#include "vehicle/vehicle_loaders.h"

namespace Garage {
namespace {

// A car without a saved record counts as locked, so callers need no null check of their own.
VehicleAccess SavedAccess(DataController& data, CarsEnum car) {
    const CarsData* record = data.GetCarData(car);
    return record ? record->Access : VehicleAccess::Locked;
}

// Rented cars may drive just like unlocked ones; code that wants owned cars only compares with
// Unlocked directly.
bool MayDrive(VehicleAccess access) { return access == VehicleAccess::Unlocked || access == VehicleAccess::Rented; }

}  // namespace

// ---- CarSwitcher

const CarProperties* CarSwitcher::CurrentCarProps() const {
    DataController* data = DataController::Instance();
    return data ? data->GetCurrentCarProperties() : nullptr;
}

void CarSwitcher::OnEnable() {
    if (GarageLinks* links = GarageLinks::Instance()) links->IAmCarSwitcher(*this);
}

void CarSwitcher::Start() {
    DataController* data = DataController::Instance();
    if (!data) {
        engine::Debug::LogError("car switcher: no data controller; no car is shown");
        return;
    }
    // Both lists are rebuilt from empty and filled in the same pass, so an index means the same
    // car in each. SwitchVehicle and the counter follow this table order.
    AllCarsProps.clear();
    AllCarsTypes.clear();
    if (const std::vector<CarProperties>* table = data->GetCarProperties()) {
        for (const CarProperties& props : *table) {
            if (props.access == VehicleAccess::Hidden) continue;
            AllCarsProps.push_back(props);
            AllCarsTypes.push_back(props.type);
        }
    }
    // A saved car that is missing or locked is not shown on opening; the last unlocked record
    // takes its place.
    const CarsData* current = data->GetCurrentCarData();
    if (current && current->Access != VehicleAccess::Locked) {
        InstantiateVehicle(data->ActiveVehicle());
    } else {
        InstantiateVehicle(ReturnLastUnlockedCarByRarity());
    }
}

// Goes by the order of the saved records and reads no rarity. Rented cars are passed over: with
// records unlocked, unlocked, rented, locked, the second one is returned.
CarsEnum CarSwitcher::ReturnLastUnlockedCarByRarity() const {
    DataController* data = DataController::Instance();
    if (!data) return CarsEnum::Tractor;
    const auto& records = data->GetCarsDataList();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->Access == VehicleAccess::Unlocked) return it->CarType;
    }
    return CarsEnum::Tractor;
}

void CarSwitcher::InstantiateVehicle(CarsEnum car) {
    BeforeCarSpawnEvent.Invoke();
    float delay = 0.0f;
    // Must be read before CurrentVehicle is cleared below. The first car of a visit gets true and
    // no delay; a swap gets false and delayBetweenCarsSpawn.
    const bool animateToStreet = !CurrentVehicle;
    if (engine::GameObject* shown = CurrentVehicle.Get()) {
        delay = delayBetweenCarsSpawn;
        // No leaving drive exists yet, so the car put away is hidden where it stood.
        shown->transform().SetParent(nullptr, true);
        shown->SetActive(false);
        CurrentVehicle = nullptr;
    }
    StartSpawn(car, animateToStreet, delay);
}

// Destroys the model on show, where InstantiateVehicle only hides it for later use, and always
// reports the new car as arriving at an empty spot.
void CarSwitcher::UnsafeInstantiateCar(CarsEnum car) {
    if (engine::GameObject* shown = CurrentVehicle.Get()) {
        shown->transform().SetParent(nullptr, true);
        if (engine::Engine* e = engine::Engine::Current()) e->Destroy(shown);
        CurrentVehicle = nullptr;
    }
    StartSpawn(car, true, 0.0f);
}

void CarSwitcher::StartSpawn(CarsEnum car, bool animateToStreet, float delay) {
    // Stopping a spawn that still waits keeps a car the player has already stepped past from
    // appearing after the newer one.
    if (spawnCoroutine_) StopCoroutine(spawnCoroutine_);
    spawnCoroutine_ = {};
    // The routine may finish before StartCoroutine returns (no delay, a cached model); it then
    // clears the handle through the serial it was started with.
    spawnDone_ = false;
    const uint64_t serial = ++spawnSerial_;
    const engine::Coroutine started = StartCoroutine(DelayedSpawn(car, animateToStreet, delay, serial));
    // A routine that has already finished will not call FinishSpawn again, so storing its handle
    // here could leave SpawnPending true for good.
    if (!spawnDone_) spawnCoroutine_ = started;
}

void CarSwitcher::FinishSpawn(uint64_t serial) {
    // If spawn 4 ends after spawn 5 has started, its call is ignored and the handle of spawn 5
    // stays in place.
    if (serial != spawnSerial_) return;
    spawnCoroutine_ = {};
    spawnDone_ = true;
}

// Null means either that the car was never loaded or that its stored reference no longer leads to
// an object; DelayedSpawn loads the model in both cases.
engine::GameObject* CarSwitcher::CachedVehicle(CarsEnum car) const {
    const auto it = instantiatedVehicles_.find(car);
    return it == instantiatedVehicles_.end() ? nullptr : it->second.Get();
}

// Each way out of this routine calls FinishSpawn, since otherwise SpawnPending would stay true
// after the routine has ended.
engine::Routine CarSwitcher::DelayedSpawn(CarsEnum car, bool animateToStreet, float delay, uint64_t serial) {
    DataController* data = DataController::Instance();
    const CarProperties* props = data ? data->GetCarProperties(car) : nullptr;
    if (!props) {
        engine::Debug::LogError("car switcher: " + std::string(ToString(car)) + " is not in the car table");
        FinishSpawn(serial);
        co_return;
    }
    data->GetCarData(car);
    if (delay > 0.0f) co_await engine::WaitForSeconds{delay};

    if (engine::GameObject* cached = CachedVehicle(car)) {
        cached->SetActive(true);
        cached->transform().SetParent(CarSpawnPoint.Get(), true);
        CurrentVehicle = cached;
    } else {
        co_await Handler(car);
    }

    // Time may have passed in the waits above, so the controller is fetched and checked again
    // before anything is written to it.
    data = DataController::Instance();
    if (!data) {
        FinishSpawn(serial);
        co_return;
    }
    // Listeners of CarSpawnEvent ask the controller for the active vehicle, so it has to change
    // before the event fires. In the other order the play button would be coloured for the
    // previous car.
    data->SetActiveVehicle(car);
    VehicleInQueue = car;
    CarSpawnEvent.Invoke(animateToStreet, *props);
    // A locked car on show leaves this value alone, so SpawnLastUnlokedCar can go back to the last
    // car that could be driven.
    if (MayDrive(SavedAccess(*data, car))) lastUnlockedCar_ = car;
    spawnedCar_ = car;
    FinishSpawn(serial);
}

engine::Routine CarSwitcher::Handler(CarsEnum car) {
    const std::shared_ptr<CarPrefabRequest> request = VehicleLoaderResources::LoadPrefab(car, CarPrefabType::Garage);
    // The request is kept in a local because the model is made from it once the wait is over.
    co_await std::shared_ptr<engine::AsyncOperation>(request);
    engine::GameObject* made = request->Instantiate(CarSpawnPoint.Get(), SpawnPosition, glm::quat(1, 0, 0, 0));
    if (!made) co_return;  // logged by the loader; the spot stays empty
    made->transform().SetPosition(SpawnPosition);
    made->transform().SetLocalEulerAngles(SpawnRotation);
    CurrentVehicle = made;
    instantiatedVehicles_[car] = made;
}

void CarSwitcher::SwitchVehicle(int increment) {
    if (AllCarsTypes.empty()) {
        engine::Debug::LogError("car switcher: no cars to switch between");
        return;
    }
    // Steps from the queued car, not the active one, so quick presses during a pending spawn keep
    // moving on. A queued car outside the list gives -1, and a step of +1 then lands on the first
    // entry.
    const auto found = std::find(AllCarsTypes.begin(), AllCarsTypes.end(), VehicleInQueue);
    const int index = found == AllCarsTypes.end() ? -1 : int(found - AllCarsTypes.begin());
    const int count = int(AllCarsTypes.size());
    // The remainder of a negative number is negative in C++, hence the added count. With 17 cars,
    // stepping back from index 0 gives -1, then 16, the last car.
    const int next = ((index + increment) % count + count) % count;
    // Set before the events fire, because the counter reads VehicleInQueue on BeforeCarSpawnEvent
    // and so shows the new position without waiting for the model.
    VehicleInQueue = AllCarsTypes[size_t(next)];
    CarSwitchEvent.Invoke();
    InstantiateVehicle(VehicleInQueue);
}

void CarSwitcher::CarUpgraded() {
    if (!CarUpgradedEvent.Empty()) CarUpgradedEvent.Invoke();
}

void CarSwitcher::CarStateUpdate() {
    if (!CarStateUpdateEvent.Empty()) CarStateUpdateEvent.Invoke();
}

// ---- GarageLinks

CarSwitcher* GarageLinks::GetCarSwitcher() {
    // Covers callers that ask before the switcher's OnEnable has registered it; the one found is
    // kept for later calls.
    if (!carSwitcher) {
        if (engine::Engine* e = engine::Engine::Current()) carSwitcher = e->FindObjectOfType<CarSwitcher>();
    }
    return carSwitcher.Get();
}

CarSwitcher* GarageLinks::Switcher() {
    GarageLinks* links = Instance();
    return links ? links->GetCarSwitcher() : nullptr;
}

// ---- UIGarageCarStateDependent

void UIGarageCarStateDependent::OnEnable() {
    CarSwitcher* switcher = GarageLinks::Switcher();
    if (!switcher) return;
    subscribed_ = switcher;
    switcher->BeforeCarSpawnEvent.Add(this, &UIGarageCarStateDependent::OnBeforeSpawn);
    switcher->CarSpawnEvent.Add(this, &UIGarageCarStateDependent::OnCarSpawn);
    switcher->CarStateUpdateEvent.Add(this, &UIGarageCarStateDependent::ChooseByAccess);
}

void UIGarageCarStateDependent::OnDisable() {
    // Unsubscribes from the switcher remembered in OnEnable rather than looking it up again, as
    // the link may lead elsewhere by now.
    CarSwitcher* switcher = subscribed_.Get();
    subscribed_ = nullptr;
    if (!switcher) return;
    switcher->BeforeCarSpawnEvent.Remove(this, &UIGarageCarStateDependent::OnBeforeSpawn);
    switcher->CarSpawnEvent.Remove(this, &UIGarageCarStateDependent::OnCarSpawn);
    switcher->CarStateUpdateEvent.Remove(this, &UIGarageCarStateDependent::ChooseByAccess);
}

// Fires at most one of the three events; a hidden car fires none, and a car without a record
// counts as locked.
void UIGarageCarStateDependent::ChooseByAccess() {
    DataController* data = DataController::Instance();
    if (!data) return;
    switch (SavedAccess(*data, data->ActiveVehicle())) {
        case VehicleAccess::Locked: WhenCarLocked.Invoke(); break;
        case VehicleAccess::Unlocked: WhenCarUnlocked.Invoke(); break;
        case VehicleAccess::Rented: WhenCarRented.Invoke(); break;
        case VehicleAccess::Hidden: break;
    }
}

}  // namespace Garage

// ---- LevelLoader

void LevelLoader::OnEnable() {
    Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher();
    if (!switcher) return;
    subscribed_ = switcher;
    switcher->CarSpawnEvent.Add(this, &LevelLoader::OnCarSpawn);
    switcher->CarStateUpdateEvent.Add(this, &LevelLoader::UpdateButton);
}

void LevelLoader::OnDisable() {
    Garage::CarSwitcher* switcher = subscribed_.Get();
    subscribed_ = nullptr;
    if (!switcher) return;
    switcher->CarSpawnEvent.Remove(this, &LevelLoader::OnCarSpawn);
    switcher->CarStateUpdateEvent.Remove(this, &LevelLoader::UpdateButton);
}

void LevelLoader::PlayButton() {
    DataController* data = DataController::Instance();
    // When the car on show may not drive, the press starts no run but brings back the last
    // drivable car; a second press can then start it.
    if (!data || !Garage::MayDrive(Garage::SavedAccess(*data, data->ActiveVehicle()))) {
        Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher();
        if (!switcher) {
            engine::Debug::LogError("play button: no car switcher");
            return;
        }
        switcher->SpawnLastUnlokedCar();
        return;
    }
    // Track 0 leads to the intro scene and other tracks to the level scene, replacing whatever
    // SceneName held before.
    SceneName = data->ActiveTrack() == 0 ? SceneNamesEnum::IntroScene : SceneNamesEnum::LevelScene;
    LoadScene();
}

void LevelLoader::LoadScene() {
    SceneController* controller = SceneController::Instance();
    if (!controller) {
        // The run cannot start; the garage stays as it is.
        engine::Debug::LogError("SceneController == null");
        return;
    }
    controller->FadeAndLoadScene(SceneName);
}

void LevelLoader::UpdateButton() {
    ui::Image* image = startButton.Get();
    const Style* style = Style::Instance();
    if (!image || !style) return;
    DataController* data = DataController::Instance();
    // Without a data controller the button takes the neutral colour, in line with PlayButton,
    // which starts no run then either.
    const bool mayDrive = data && Garage::MayDrive(Garage::SavedAccess(*data, data->ActiveVehicle()));
    image->color = mayDrive ? style->colors.buttonColorPositive : style->colors.buttonColorNeutral;
}

// ---- CarsCounter

void CarsCounter::OnEnable() {
    Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher();
    if (!switcher) return;
    carSwitcher_ = switcher;
    switcher->BeforeCarSpawnEvent.Add(this, &CarsCounter::UpdateTexts);
    switcher->CarSpawnEvent.Add(this, &CarsCounter::OnCarSpawn);
}

void CarsCounter::OnDisable() {
    Garage::CarSwitcher* switcher = carSwitcher_.Get();
    carSwitcher_ = nullptr;
    if (!switcher) return;
    switcher->BeforeCarSpawnEvent.Remove(this, &CarsCounter::UpdateTexts);
    switcher->CarSpawnEvent.Remove(this, &CarsCounter::OnCarSpawn);
}

void CarsCounter::UpdateTexts() {
    const Garage::CarSwitcher* switcher = carSwitcher_.Get();
    if (!switcher) return;
    const auto& types = switcher->AllCarsTypes;
    const auto found = std::find(types.begin(), types.end(), switcher->VehicleInQueue);
    // Positions count from 1, and 0 stands for a queued car that is not in the list. The third of
    // 17 cars gives "3" in one text and "/17" in the other.
    const int position = found == types.end() ? 0 : int(found - types.begin()) + 1;
    if (totalCars) {
        std::string total = "/";
        total += std::to_string(types.size());
        totalCars->SetText(std::move(total));
    }
    if (currentCar) currentCar->SetText(std::to_string(position));
}

// ---- ShelfVehicleBehaviour

void ShelfVehicleBehaviour::Start() {
    DataController* data = DataController::Instance();
    // Only Unlocked counts here, so a rented car stays off the shelf although it may be driven.
    showCar_ = data && Garage::SavedAccess(*data, car) == VehicleAccess::Unlocked;
    Update();
}

void ShelfVehicleBehaviour::Update() {
    // Comparing first means SetActive is called only when the object's state differs from the
    // wanted one.
    if (gameObject().activeSelf() != showCar_) gameObject().SetActive(showCar_);
}
