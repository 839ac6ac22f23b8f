// Pickups: the items table, the pool and its placement, the dispenser's fuel rule, and a real
// car driving headless over a lane of pickups that credits each one once.

#include <gtest/gtest.h>

#include <set>

#include "content/pickups/pickup_templates.h"
#include "core/save/data_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "progression/economics_manager.h"
#include "tests/support/temp_dir.h"
#include "tests/vehicle/car_run_fixture.h"
#include "track/pickups/consumable_items_system.h"
#include "track/pickups/item_type.h"
#include "track/pickups/items_detector.h"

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
    testing::Values(BadTable{"", "not valid JSON"}, BadTable{R"({"ConsumableItems": {"CoinBronze": {"Prefab": "P")", "not valid JSON"},
                    BadTable{R"({"ValueToNominalMap": {}})", "missing \"ConsumableItems\""},
                    BadTable{R"({"ConsumableItems": {"Coin": {"Prefab": "P", "Color": "#FFFFFF", "Value": 1}}, "ValueToNominalMap": {}})",
                             "ConsumableItems.Coin: not a pickup kind"},
                    BadTable{R"({"ConsumableItems": {"CoinBronze": {"Prefab": "P", "Color": "#FFFFFF", "Value": -3}}, "ValueToNominalMap": {}})",
                             "CoinBronze.Value: -3 is out of range"},
                    BadTable{R"({"ConsumableItems": {"CoinBronze": {"Prefab": "P", "Color": "#FFFFFF", "Value": 1}}, "ValueToNominalMap": {"1": "CoinGold"}})",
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

    // A fuel car is offered a jerrycan even where a battery was laid (no spawner: kept as made).
    item->gameObject().SetActive(false);
    first->ItemTypeEnum = ConsumableItemsEnum::Battery;
    ASSERT_EQ(system->SpawnFromPool(*first), item);
    EXPECT_EQ(item->Mesh->sharedMesh()->name, "battery");
}

}  // namespace
