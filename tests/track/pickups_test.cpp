// Pickups: the items table, the pool and its placement, the dispenser's fuel rule, and a real
// car driving headless over a lane of pickups that credits each one once.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/cars/car_templates.h"
#include "content/pickups/pickup_templates.h"
#include "content/tracks/track_segments.h"
#include "core/data/track_props.h"
#include "core/save/data_controller.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "progression/economics_manager.h"
#include "tests/support/run_world.h"
#include "tests/support/temp_dir.h"
#include "tests/vehicle/car_run_fixture.h"
#include "track/pickups/coin_dispenser.h"
#include "track/pickups/consumable_items_system.h"
#include "track/pickups/item_type.h"
#include "track/pickups/items_detector.h"
#include "track/track_links.h"
#include "vehicle/car_spawner.h"

namespace {

constexpr const char* kTable = R"({
  "ConsumableItems": {
    "Jerrycan": {"Prefab": "Pickups/Jerrycan", "Color": "#FF0000", "Value": 1},
    "Battery": {"Prefab": "Pickups/Battery", "Color": "#00FF00", "Value": 1},
    "CoinBronze": {"Prefab": "Pickups/CoinBronze", "Color": "#B87333", "Value": 2},
    "CoinGold": {"Prefab": "Pickups/CoinGold", "Color": "#FFCC33", "Value": 25},
    "HardCurrency": {"Prefab": "Pickups/HardCurrency", "Color": "#9DA0AD", "Value": 5},
    "LootBox": {"Prefab": "Pickups/LootBox", "Color": "#C08033", "Value": 1}
  },
  "ValueToNominalMap": {"1": "CoinBronze", "3": "CoinGold"}
})";

TEST(ItemsTable, ReadsEntriesAndNominals) {
    auto table = LoadConsumableItemsTable(kTable);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->Find(ConsumableItemsEnum::CoinGold), nullptr);
    EXPECT_EQ(table->Find(ConsumableItemsEnum::CoinGold)->Value, 25);
    EXPECT_EQ(table->NominalKind(3), ConsumableItemsEnum::CoinGold);
    engine::LogCapture log;
    EXPECT_FALSE(table->NominalKind(2).has_value());
    EXPECT_EQ(table->Find(ConsumableItemsEnum::Nitro), nullptr);
    EXPECT_TRUE(log.Contains("no entry for Nitro"));
}

struct BadTable {
    const char* text;
    const char* message;
};

class ItemsTableRefused : public testing::TestWithParam<BadTable> {};

TEST_P(ItemsTableRefused, WithALineNamingTheFault) {
    engine::LogCapture log;
    EXPECT_EQ(LoadConsumableItemsTable(GetParam().text), nullptr);
    EXPECT_TRUE(log.Contains(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Pickups, ItemsTableRefused,
    testing::Values(
        BadTable{"", "not valid JSON"},
        BadTable{R"({"ConsumableItems": {"CoinBronze": {"Prefab": "P")", "not valid JSON"},
        BadTable{R"({"ValueToNominalMap": {}})", "missing \"ConsumableItems\""},
        BadTable{
            R"({"ConsumableItems": {"Coin": {"Prefab": "P", "Color": "#FFFFFF", "Value": 1}}, "ValueToNominalMap": {}})",
            "ConsumableItems.Coin: not a pickup kind"},
        BadTable{
            R"({"ConsumableItems": {"CoinBronze": {"Prefab": "P", "Color": "#FFFFFF", "Value": -3}}, "ValueToNominalMap": {}})",
            "CoinBronze.Value: -3 is out of range"},
        BadTable{
            R"({"ConsumableItems": {"CoinBronze": {"Prefab": "P", "Color": "#FFFFFF", "Value": 1}}, "ValueToNominalMap": {"1": "CoinGold"}})",
            "has no entry in ConsumableItems"}));

// A car on the flat lane, a detector on it, an economy over a fresh save, and a lane of pickups
// in front of it seen by a camera that follows the car.
class PickupRun : public testing::Test, public tw_test::CarRunWorld {
protected:
    void Build(int points, int poolSize, ConsumableItemsEnum kind = ConsumableItemsEnum::CoinBronze) {
        table = LoadConsumableItemsTable(kTable);
        ASSERT_NE(table, nullptr);
        SpawnAt({tw_test::TestWorld::kFlatLaneX, 0.0f, 0.0f});
        engine::Engine::ConstructionScope scope(world.engine());
        content::RegisterPickupTemplates(world.engine(), *table);
        data = &engine::GameObject::Create("DataController").AddComponent<DataController>();
        data->dataFolder = folder.path();
        economy = &engine::GameObject::Create("EconomicsManager").AddComponent<EconomicsManager>();
        content::AddItemsDetector(*car.root);
        detector = car.root->GetComponent<ItemsDetector>();
        detector->vc = car.controller;
        cameraObject = &engine::GameObject::Create("MainCamera");
        cameraObject->tag = render::Camera::kMainCameraTag;
        camera = &cameraObject->AddComponent<render::Camera>();
        engine::GameObject& lane = engine::GameObject::Create("Pickups");
        for (int i = 0; i < points; ++i) {
            engine::GameObject& point = engine::GameObject::Create("SpawnPoint", &lane.transform());
            point.transform().SetLocalPosition({0.0f, 1.0f, 8.0f + 4.0f * float(i)});
            auto& marker = point.AddComponent<SetItemType>();
            marker.ItemTypeEnum = kind;
            marker.Value = table->Find(kind)->Value;
        }
        system = &lane.AddComponent<ConsumableItemsSystem>();
        system->ItemsContainer = table.get();
        system->ItemsPool = {content::kPooledPickupTemplate, poolSize};
        system->camera = camera;
        system->MakeSpawnPointsList();
    }

    void FollowCamera() {
        const glm::vec3 at = car.root->transform().position();
        cameraObject->transform().SetPosition(at + glm::vec3(18.0f, 3.0f, 4.0f));
        cameraObject->transform().LookAt(at);
    }

    // Steps with the camera on the car; checks after every step that no item shows at two points.
    void Drive(int frames) {
        for (int f = 0; f < frames; ++f) {
            FollowCamera();
            world.Step();
            std::set<const engine::GameObject*> shown;
            for (const auto& ref : system->SetTypeList) {
                const SetItemType* marker = ref.Get();
                if (!marker || !marker->SpawnedObjDetails.IsSpawned) continue;
                const engine::GameObject* item = marker->SpawnedObjDetails.SpawnedObjLink.Get();
                ASSERT_NE(item, nullptr);
                EXPECT_TRUE(shown.insert(item).second) << "one item shown at two points";
            }
            ASSERT_LE(int(system->PoolList.size()), poolSize_);
        }
    }

    testing_support::TempDir folder;
    std::unique_ptr<ScriptableObjects::ConsumableItemsContainerScriptableObj> table;
    DataController* data = nullptr;
    EconomicsManager* economy = nullptr;
    ItemsDetector* detector = nullptr;
    engine::GameObject* cameraObject = nullptr;
    render::Camera* camera = nullptr;
    ConsumableItemsSystem* system = nullptr;
    int poolSize_ = 6;
};

TEST_F(PickupRun, EveryPickupOfTheLaneIsCreditedOnceToTheCoinBalance) {
    Build(30, 6);
    fuel->Reset();
    SetPedal(1.0f);
    const int coinsBefore = economy->CoinsCount().GetValue();
    int hubCoins = 0;
    Drive(1);
    Drive(60 * 20);
    const glm::vec3 end = car.root->transform().position();
    ASSERT_GT(end.z, 8.0f + 4.0f * 30.0f) << "the car did not pass the lane";
    int picked = 0;
    for (const auto& ref : system->SetTypeList) picked += ref->SpawnedObjDetails.IsPickedUp ? 1 : 0;
    EXPECT_EQ(picked, 30);
    EXPECT_EQ(detector->credited().coins, 30 * 2);
    EXPECT_EQ(economy->CoinsCount().GetValue() - coinsBefore, 30 * 2);
    EXPECT_EQ(int(system->PoolList.size()), 6);
    (void)hubCoins;
}

TEST_F(PickupRun, TwoCollidersTouchingOnePickupCreditItOnceAndTheLootBoxFlagOnce) {
    Build(3, 3, ConsumableItemsEnum::HardCurrency);
    FollowCamera();
    world.Step();
    system->CheckCameraView();
    const int hardBefore = economy->HardCurrency().GetValue();
    SetItemType* point = system->SetTypeList[0].Get();
    ItemType* item = point->SpawnedObjDetails.SpawnedObjLink->GetComponent<ItemType>();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(detector->Collect(*item));
    EXPECT_FALSE(detector->Collect(*item));  // the cabin's touch in the same step
    EXPECT_EQ(economy->HardCurrency().GetValue() - hardBefore, 5);
    EXPECT_TRUE(point->SpawnedObjDetails.IsPickedUp);

    ItemType* second = system->SetTypeList[1]->SpawnedObjDetails.SpawnedObjLink->GetComponent<ItemType>();
    ItemType* third = system->SetTypeList[2]->SpawnedObjDetails.SpawnedObjLink->GetComponent<ItemType>();
    second->ItemTypeEnum = third->ItemTypeEnum = ConsumableItemsEnum::LootBox;
    EXPECT_TRUE(detector->Collect(*second));
    EXPECT_TRUE(detector->Collect(*third));
    EXPECT_TRUE(run->LootBoxCollected);
    EXPECT_EQ(detector->credited().lootBoxes, 1);
}

TEST_F(PickupRun, AReusedItemTakesTheNewPointsKindValueAndLookAndFuelFollowsTheCar) {
    Build(2, 1);
    FollowCamera();
    world.Step();
    SetItemType* first = system->SetTypeList[0].Get();
    SetItemType* second = system->SetTypeList[1].Get();
    second->ItemTypeEnum = ConsumableItemsEnum::CoinGold;
    second->Value = 25;
    ItemType* item = system->SpawnFromPool(*first);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(system->SpawnFromPool(*second), nullptr) << "the pool of one is in use";
    item->gameObject().SetActive(false);
    ASSERT_EQ(system->SpawnFromPool(*second), item);
    EXPECT_EQ(item->ItemTypeEnum, ConsumableItemsEnum::CoinGold);
    EXPECT_EQ(item->Value, 25);
    EXPECT_EQ(item->Mesh->sharedMesh()->name, "coin_gold");

    // Without a run's car to ask, a fuel point keeps the kind it was laid with and takes its look
    // (the rule with a linked car is tested in LinkedRun below).
    item->gameObject().SetActive(false);
    first->ItemTypeEnum = ConsumableItemsEnum::Battery;
    ASSERT_EQ(system->SpawnFromPool(*first), item);
    EXPECT_EQ(item->Mesh->sharedMesh()->name, "battery");
}

// The game keeps its first scene loaded and active under the runs. A run's pool belongs to the
// run's scene: it goes with it, and leaves no items standing where the next run's car drives.
TEST(PickupPool, BelongsToTheRunsSceneAndGoesWithIt) {
    tw_test::TestWorld world;
    auto table = LoadConsumableItemsTable(kTable);
    ASSERT_NE(table, nullptr);
    content::RegisterPickupTemplates(world.engine(), *table);
    world.engine().RegisterScene("Run", [&table](engine::Scene&) {
        engine::GameObject& lane = engine::GameObject::Create("Pickups");
        for (int i = 0; i < 3; ++i) {
            engine::GameObject& point = engine::GameObject::Create("SpawnPoint", &lane.transform());
            point.transform().SetLocalPosition({0.0f, 1.0f, 10.0f + 6.0f * float(i)});
            point.AddComponent<SetItemType>().ItemTypeEnum = ConsumableItemsEnum::CoinBronze;
        }
        auto& system = lane.AddComponent<ConsumableItemsSystem>();
        system.ItemsContainer = table.get();
        system.ItemsPool = {content::kPooledPickupTemplate, 3};
    });
    engine::Scene* first = world.engine().ActiveScene();
    ASSERT_NE(first, nullptr);
    engine::Scene* runScene = world.engine().LoadScene("Run");
    ASSERT_NE(runScene, nullptr);
    ASSERT_NE(runScene, first);
    world.Step(2);
    const auto* system = world.engine().FindObjectOfType<ConsumableItemsSystem>();
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->PoolList.size(), 3u);
    for (const auto& item : system->PoolList) EXPECT_EQ(&item->gameObject().scene(), runScene);
    world.engine().UnloadScene("Run");
    world.Step();
    EXPECT_TRUE(world.engine().FindObjectsOfType<ItemType>(true).empty()) << "pickups outlived their run";
}

// The lane the game lays on its first playable track: a jerrycan every 240 m, even where the
// nitro's spacing meets it, so a car without nitro never loses a refill there.
TEST(TrackLane, HoldsFuelAtEveryFuelSpacing) {
    tw_test::TestWorld world;
    auto tracks = LoadTracksTable(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/tracks.json").value_or(""));
    auto table = LoadConsumableItemsTable(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/items.json").value_or(""));
    ASSERT_NE(tracks, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_GT(tracks->tracksProps.size(), 1u);
    engine::Engine::ConstructionScope scope(world.engine());
    engine::GameObject& lane = content::BuildTrackPickups(nullptr, 1, *tracks, table.get());
    int fuel = 0, nitro = 0;
    for (engine::Transform* child : lane.transform().children()) {
        const SetItemType* marker = child->gameObject().GetComponent<SetItemType>();
        ASSERT_NE(marker, nullptr);
        const float along = child->localPosition().z - content::kFirstPickupZ;
        const int slot = int(std::lround(along / content::kCoinSpacing));
        EXPECT_EQ(marker->ItemTypeEnum == ConsumableItemsEnum::Jerrycan, content::IsFuelSlot(slot))
            << "at " << along << " m";
        fuel += marker->ItemTypeEnum == ConsumableItemsEnum::Jerrycan ? 1 : 0;
        nitro += marker->ItemTypeEnum == ConsumableItemsEnum::Nitro ? 1 : 0;
    }
    EXPECT_GE(fuel, 6);
    // Fuel grows scarce along the road: the first refill 240 m in, each later gap longer.
    std::vector<int> fuelSlots;
    for (int slot = 0; slot < 2000; ++slot) {
        if (content::IsFuelSlot(slot)) fuelSlots.push_back(slot);
    }
    ASSERT_GE(fuelSlots.size(), 3u);
    EXPECT_EQ(fuelSlots[0], 40);
    for (size_t i = 2; i < fuelSlots.size(); ++i) {
        EXPECT_GT(fuelSlots[i] - fuelSlots[i - 1], fuelSlots[i - 1] - fuelSlots[i - 2]);
    }
    EXPECT_GE(nitro, 3);

    // The lane goes on along the road the run streams into after its own track, at that road's
    // height, so a long run still finds fuel.
    const content::TrackLayout first = content::GenerateTrackLayout(1, tracks->tracksProps[1]);
    const content::TrackLayout second = content::GenerateTrackLayout(2, tracks->tracksProps[2]);
    int beyond = 0;
    for (engine::Transform* child : lane.transform().children()) {
        const glm::vec3 at = child->localPosition();
        if (at.z < first.totalLength || at.z >= first.totalLength + second.totalLength) continue;
        ++beyond;
        const float road = first.endHeight + second.RoadHeightAt(at.z - first.totalLength);
        EXPECT_NEAR(at.y, road + content::kPickupHeight, 1e-3f) << "at " << at.z << " m";
    }
    EXPECT_GT(beyond, int(second.totalLength / content::kCoinSpacing) - 2);
}

// A run linked as the level scene links it: the run manager, the car spawner making the game's
// own model of the chosen car (with the detector its template gives it), the track links naming
// the spawner and the camera kept beside the car, and a lane of coins every 6 m on the flat test
// track with one other point at kPointZ. As in the game, the first scene's camera (also a main
// camera, standing at the origin looking down the road) is still about; the pickups must not see
// through it.
class LinkedRun : public testing::Test {
protected:
    static constexpr float kPointZ = 60.0f;
    static constexpr int kPoint = 8;  // its index
    static constexpr int kLanePoints = 40;

    void Build(CarsEnum carType, ConsumableItemsEnum pointKind) {
        table = LoadConsumableItemsTable(kTable);
        ASSERT_NE(table, nullptr);
        ASSERT_NE(run.cars, nullptr);
        run.RegisterFlatSegments();
        content::RegisterCarTemplates(run.engine(), *run.cars);  // the game's cars, not the stand-ins
        content::RegisterPickupTemplates(run.engine(), *table);
        engine::Engine::ConstructionScope scope(run.engine());
        engine::GameObject& firstSceneCamera = engine::GameObject::Create("Main Camera");
        firstSceneCamera.tag = render::Camera::kMainCameraTag;
        firstSceneCamera.AddComponent<render::Camera>();
        run.BuildLevel(1, {0.0f, 1.0f, 0.0f});
        run.spawner->carType = carType;
        cameraObject = &engine::GameObject::Create("MainCamera");
        cameraObject->tag = render::Camera::kMainCameraTag;
        auto& view = cameraObject->AddComponent<render::Camera>();
        auto& links = engine::GameObject::Create("TrackLinks").AddComponent<LevelScene::TrackLinks>();
        links.CarSpawner = run.spawner;
        links.Camera = &view;
        engine::GameObject& lane = engine::GameObject::Create("Pickups");
        for (int i = 0; i < kLanePoints; ++i) {
            engine::GameObject& point = engine::GameObject::Create("SpawnPoint", &lane.transform());
            point.transform().SetLocalPosition({0.0f, content::kPickupHeight, kPointZ + 6.0f * float(i - kPoint)});
            auto& marker = point.AddComponent<SetItemType>();
            marker.ItemTypeEnum = i == kPoint ? pointKind : ConsumableItemsEnum::CoinBronze;
            marker.Value = table->Find(marker.ItemTypeEnum)->Value;
        }
        system = &lane.AddComponent<ConsumableItemsSystem>();
        system->ItemsContainer = table.get();
        system->ItemsPool = {content::kPooledPickupTemplate, 8};
        system->MakeSpawnPointsList();
    }

    // Waits for the spawner's car, fills its tank and holds the throttle down. Without the scene
    // flow the spawner makes the car once the track is loaded and again after its pause; the
    // second car is the one that stays.
    void StartDriving() {
        for (int f = 0; f < 2 * 50; ++f) Step();
        car = run.spawner->currentCar.Get();
        ASSERT_NE(car, nullptr);
        auto* controller = car->GetComponent<vehicle_pkg::VehicleController>();
        ASSERT_NE(controller, nullptr);
        tank = controller->fuel.get();
        ASSERT_NE(tank, nullptr);
        detector = car->GetComponent<ItemsDetector>();
        ASSERT_NE(detector, nullptr) << "the car template carries the detector";
        run.manager->GameOverEvent.Add([this](GameOverCasesEnum cause) { causes.push_back(cause); });
        tank->Reset();
        controller->input->vertical = 1.0f;
    }

    void Step() {
        if (const engine::GameObject* c = run.spawner->currentCar.Get()) {
            const glm::vec3 at = c->transform().position();
            cameraObject->transform().SetPosition(at + glm::vec3(18.0f, 3.0f, 4.0f));
            cameraObject->transform().LookAt(at);
        }
        run.Step();
    }

    // Steps until the car's root passes z; false when it has not within `frames`.
    bool DriveTo(float z, int frames) {
        for (int f = 0; f < frames; ++f) {
            if (car->transform().position().z > z) return true;
            Step();
        }
        return false;
    }

    tw_test::RunWorld run{{{"Intro_", 1}, {"One_", 2, 600.0f}}};
    std::unique_ptr<ScriptableObjects::ConsumableItemsContainerScriptableObj> table;
    engine::GameObject* cameraObject = nullptr;
    ConsumableItemsSystem* system = nullptr;
    engine::GameObject* car = nullptr;
    vehicle_pkg::IVehicleFuelModule* tank = nullptr;
    ItemsDetector* detector = nullptr;
    std::vector<GameOverCasesEnum> causes;
};

struct FuelCase {
    CarsEnum car;
    ConsumableItemsEnum laid;   // the point's kind as the track was made
    ConsumableItemsEnum shown;  // what the car is offered there
    const char* look;           // the mesh the shown item wears
    bool refills;
};

void PrintTo(const FuelCase& c, std::ostream* out) {
    *out << ToString(c.car) << " on " << ToString(c.laid) << " is offered " << ToString(c.shown);
}

class FuelPickups : public LinkedRun, public testing::WithParamInterface<FuelCase> {};

// The tank runs dry a few metres before the point; the car coasts onto it. A fuel pickup of the
// car's own kind fills the tank, restarts the engine and the run goes on; a coin there does not
// save it.
TEST_P(FuelPickups, TheCarIsOfferedItsOwnFuelAndANearlyEmptyTankIsRefilledAndTheRunGoesOn) {
    const FuelCase c = GetParam();
    Build(c.car, c.laid);
    StartDriving();
    ASSERT_TRUE(DriveTo(kPointZ - 8.0f, 60 * 50));
    SetItemType* marker = system->SetTypeList[kPoint].Get();
    ASSERT_TRUE(marker->SpawnedObjDetails.IsSpawned) << "the point is in view and shows an item";
    const ItemType* item = marker->SpawnedObjDetails.SpawnedObjLink->GetComponent<ItemType>();
    EXPECT_EQ(marker->ItemTypeEnum, c.shown);
    EXPECT_EQ(item->ItemTypeEnum, c.shown);
    EXPECT_EQ(item->Mesh->sharedMesh()->name, c.look);

    ASSERT_TRUE(DriveTo(kPointZ - 5.0f, 60 * 50));
    tank->SetLevel(0.001f);  // dry within a step
    const bool passed = DriveTo(kPointZ + 3.0f, 60 * 10);
    if (!c.refills) {
        // A dry car coasts a long way on the flat before it is slow enough to call the run over.
        for (int f = 0; f < 60 * 120 && causes.empty(); ++f) Step();
        EXPECT_EQ(causes, std::vector<GameOverCasesEnum>{GameOverCasesEnum::OutOfFuel});
        EXPECT_EQ(detector->credited().fuel, 0);
        return;
    }
    ASSERT_TRUE(passed) << "the car coasted onto the point";
    EXPECT_EQ(detector->credited().fuel, 1);
    EXPECT_TRUE(marker->SpawnedObjDetails.IsPickedUp);
    EXPECT_GT(tank->Level(), 0.9f) << "the tank was refilled";
    EXPECT_TRUE(DriveTo(kPointZ + 60.0f, 60 * 20)) << "the engine runs again";
    EXPECT_TRUE(run.manager->GameRunning);
    EXPECT_TRUE(causes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pickups, FuelPickups,
    testing::Values(
        FuelCase{CarsEnum::Tractor, ConsumableItemsEnum::Jerrycan, ConsumableItemsEnum::Jerrycan, "jerrycan", true},
        FuelCase{CarsEnum::Tractor, ConsumableItemsEnum::Battery, ConsumableItemsEnum::Jerrycan, "jerrycan", true},
        FuelCase{CarsEnum::SmartFortwo, ConsumableItemsEnum::Jerrycan, ConsumableItemsEnum::Battery, "battery", true},
        FuelCase{CarsEnum::SmartFortwo, ConsumableItemsEnum::Battery, ConsumableItemsEnum::Battery, "battery", true},
        FuelCase{CarsEnum::Tractor, ConsumableItemsEnum::CoinBronze, ConsumableItemsEnum::CoinBronze, "coin_bronze",
                 false}),
    [](const testing::TestParamInfo<FuelCase>& info) {
        return std::string(ToString(info.param.car)) + "_" + std::string(ToString(info.param.laid));
    });

// The coin table of the dispenser tests: four denominations behind the nominal keys 0 to 3.
constexpr const char* kCoinTable = R"({
  "ConsumableItems": {
    "Jerrycan": {"Prefab": "Pickups/Jerrycan", "Color": "#FF0000", "Value": 1},
    "CoinNickel": {"Prefab": "Pickups/CoinNickel", "Color": "#B8BDB3", "Value": 1},
    "CoinBronze": {"Prefab": "Pickups/CoinBronze", "Color": "#B87333", "Value": 2},
    "CoinSilver": {"Prefab": "Pickups/CoinSilver", "Color": "#D9DBE6", "Value": 5},
    "CoinGold": {"Prefab": "Pickups/CoinGold", "Color": "#FFCC33", "Value": 10},
    "HardCurrency": {"Prefab": "Pickups/HardCurrency", "Color": "#9DA0AD", "Value": 3},
    "LootBox": {"Prefab": "Pickups/LootBox", "Color": "#C08033", "Value": 1}
  },
  "ValueToNominalMap": {"0": "CoinNickel", "1": "CoinBronze", "2": "CoinSilver", "3": "CoinGold"}
})";

// 60 points 6 m apart: coins as laid, jerrycans at 13, 31 and 39, hand-placed hard currency at
// 30. The economy's coin curve climbs from nominal 0.25 at point 0 to 3.25 at point 30; its loot-box
// curve gives point 12.2 with no box found so far, 21.1 after one and 30 after two.
class Dispensing : public testing::Test {
protected:
    static constexpr int kPoints = 60;
    static float PointZ(int i) { return 10.0f + 6.0f * float(i); }

    // The run's start: the scene woken, then the economy's curves and the save's count of boxes
    // found, then the dispenser's one pass.
    void Dispense(int boxesFound) {
        Build();
        economy->CoinTrackIndexToNominal = engine::AnimationCurve::Linear(0.0f, 0.25f, 30.0f, 3.25f);
        economy->LootboxCollectedToDropIndex =
            engine::AnimationCurve({{0.0f, 12.2f, 8.9f, 8.9f}, {1.0f, 21.1f, 8.9f, 8.9f}, {2.0f, 30.0f, 8.9f, 8.9f}});
        data->SetLootBoxesPickedUpCount(boxesFound);
        dispenser->Dispense();
    }

    void Build() {
        table = LoadConsumableItemsTable(kCoinTable);
        ASSERT_NE(table, nullptr);
        engine::Engine::ConstructionScope scope(world.engine());
        content::RegisterPickupTemplates(world.engine(), *table);
        data = &engine::GameObject::Create("DataController").AddComponent<DataController>();
        data->dataFolder = folder.path();
        economy = &engine::GameObject::Create("EconomicsManager").AddComponent<EconomicsManager>();
        manager = &engine::GameObject::Create("GameManager").AddComponent<GameManager>();
        spawner = &engine::GameObject::Create("CarSpawner").AddComponent<LevelScene::CarSpawner>();
        spawner->destroyOnStart = false;
        spawner->SetEnabled(false);  // it only names the run's car here; it spawns none
        manager->Spawner = spawner;
        car = &engine::GameObject::Create("Car");
        spawner->currentCar = car;
        engine::GameObject& lane = engine::GameObject::Create("Pickups");
        for (int i = 0; i < kPoints; ++i) {
            engine::GameObject& point = engine::GameObject::Create("SpawnPoint", &lane.transform());
            point.transform().SetLocalPosition({0.0f, 1.0f, PointZ(i)});
            auto& marker = point.AddComponent<SetItemType>();
            marker.ItemTypeEnum = ConsumableItemsEnum::CoinBronze;
            if (i == 13 || i == 31 || i == 39) marker.ItemTypeEnum = ConsumableItemsEnum::Jerrycan;
            if (i == 30) {
                marker.ItemTypeEnum = ConsumableItemsEnum::HardCurrency;
                marker.Fixed = true;
            }
        }
        system = &lane.AddComponent<ConsumableItemsSystem>();
        system->ItemsContainer = table.get();
        system->ItemsPool = {content::kPooledPickupTemplate, 4};
        dispenser = &lane.AddComponent<CoinDispenser>();
    }

    SetItemType& Marker(int i) const { return *system->SetTypeList[size_t(i)].Get(); }
    int LootBoxes() const {
        int boxes = 0;
        for (int i = 0; i < kPoints; ++i) boxes += Marker(i).ItemTypeEnum == ConsumableItemsEnum::LootBox ? 1 : 0;
        return boxes;
    }

    tw_test::TestWorld world;
    testing_support::TempDir folder;
    std::unique_ptr<ScriptableObjects::ConsumableItemsContainerScriptableObj> table;
    DataController* data = nullptr;
    EconomicsManager* economy = nullptr;
    GameManager* manager = nullptr;
    LevelScene::CarSpawner* spawner = nullptr;
    engine::GameObject* car = nullptr;
    ConsumableItemsSystem* system = nullptr;
    CoinDispenser* dispenser = nullptr;
};

// Every plain point becomes the coin whose nominal key is the curve at its index rounded down.
TEST_F(Dispensing, CoinsFollowTheEconomysCurveAlongTheTrack) {
    Dispense(0);
    const std::vector<std::pair<int, ConsumableItemsEnum>> spots{
        {0, ConsumableItemsEnum::CoinNickel},  {7, ConsumableItemsEnum::CoinNickel},
        {8, ConsumableItemsEnum::CoinBronze},  {17, ConsumableItemsEnum::CoinBronze},
        {18, ConsumableItemsEnum::CoinSilver}, {27, ConsumableItemsEnum::CoinSilver},
        {28, ConsumableItemsEnum::CoinGold},   {59, ConsumableItemsEnum::CoinGold}};
    for (const auto& [i, kind] : spots) EXPECT_EQ(Marker(i).ItemTypeEnum, kind) << "point " << i;
    for (int i = 0; i < kPoints; ++i) {
        const SetItemType& marker = Marker(i);
        if (i == 13 || i == 31 || i == 39 || i == 30 || i == dispenser->lootBoxIndex()) continue;
        const int key = int(std::floor(economy->CoinTrackIndexToNominal.Evaluate(float(i))));
        ASSERT_TRUE(table->NominalKind(key).has_value()) << "point " << i;
        EXPECT_EQ(marker.ItemTypeEnum, *table->NominalKind(key)) << "point " << i;
        EXPECT_EQ(marker.Value, table->Find(marker.ItemTypeEnum)->Value) << "point " << i;
    }
    // Fuel keeps its kind; the hand-placed hard currency keeps its kind and takes the table value.
    for (int i : {13, 31, 39}) EXPECT_EQ(Marker(i).ItemTypeEnum, ConsumableItemsEnum::Jerrycan) << "point " << i;
    EXPECT_EQ(Marker(30).ItemTypeEnum, ConsumableItemsEnum::HardCurrency);
    EXPECT_EQ(Marker(30).Value, 3);
}

struct LootBoxCase {
    int boxesFound;
    int point;  // where the run's box lies
};

void PrintTo(const LootBoxCase& c, std::ostream* out) {
    *out << c.boxesFound << " boxes found, box at point " << c.point;
}

class LootBoxPlacing : public Dispensing, public testing::WithParamInterface<LootBoxCase> {};

// The curve names the point (rounded up) for the boxes found so far; a fuel point or a
// hand-placed one there passes the box on to the next point that may take it.
TEST_P(LootBoxPlacing, TheBoxLiesWhereTheLootBoxCurvePointsAndNeverOnFuel) {
    Dispense(GetParam().boxesFound);
    EXPECT_EQ(dispenser->lootBoxIndex(), GetParam().point);
    EXPECT_EQ(Marker(GetParam().point).ItemTypeEnum, ConsumableItemsEnum::LootBox);
    EXPECT_EQ(Marker(GetParam().point).Value, 1);
    EXPECT_EQ(LootBoxes(), 1);
    for (int i : {13, 31, 39}) EXPECT_EQ(Marker(i).ItemTypeEnum, ConsumableItemsEnum::Jerrycan) << "point " << i;
}

INSTANTIATE_TEST_SUITE_P(Pickups, LootBoxPlacing,
                         testing::Values(LootBoxCase{0, 14},   // 12.2 -> 13, a jerrycan
                                         LootBoxCase{1, 22},   // 21.1 -> 22
                                         LootBoxCase{2, 32}),  // 30, hard currency; 31, a jerrycan
                         [](const testing::TestParamInfo<LootBoxCase>& info) {
                             return "AfterBoxes" + std::to_string(info.param.boxesFound);
                         });

// A car nearing the box without taking it moves the box once, 25 points on (past the jerrycan at
// 39), and the old point becomes the coin of its place.
TEST_F(Dispensing, ABoxAboutToBePassedMovesOnOnceAndNotOntoFuel) {
    Dispense(0);
    ASSERT_EQ(dispenser->lootBoxIndex(), 14);
    world.StepSeconds(2.0f);
    EXPECT_EQ(Marker(14).ItemTypeEnum, ConsumableItemsEnum::LootBox) << "the car is far away";
    car->transform().SetPosition({0.0f, 0.0f, PointZ(14) - 20.0f});
    world.StepSeconds(1.5f);
    EXPECT_EQ(Marker(14).ItemTypeEnum, ConsumableItemsEnum::CoinBronze);
    EXPECT_EQ(Marker(14).Value, 2);
    EXPECT_EQ(Marker(39).ItemTypeEnum, ConsumableItemsEnum::Jerrycan);
    EXPECT_EQ(Marker(40).ItemTypeEnum, ConsumableItemsEnum::LootBox);
    car->transform().SetPosition({0.0f, 0.0f, PointZ(40) + 5.0f});
    world.StepSeconds(3.0f);
    EXPECT_EQ(Marker(40).ItemTypeEnum, ConsumableItemsEnum::LootBox) << "a box missed twice stays missed";
    EXPECT_EQ(LootBoxes(), 1);
}

}  // namespace
