// Queries and changes on the container, over small car and track tables made here.

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "tests/core/save/save_world.h"

namespace {

using Security::SafeInt;

// The expected numbers in the tests below depend on these rows. Tractor is unlocked and has Nitro,
// three components and four colours; Hotrod and TukTuk are locked; Porsche is hidden; Magnet is
// defined but no car carries it. Cybertruck is left out on purpose of the lookups that must fail,
// so adding it would break them.
std::unique_ptr<CarsPropertiesScriptableObject> SmallCarTable() {
    return LoadCarsTable(R"({
      "equipment": [
        {"TypeName":"Nitro","Rarity":"Rare","ItemSprite":"n","ItemSpriteBlueprint":"nb","Title":"t","Description":"d",
         "prefab":"p","prefabCard":"pc","EquipmentLevelsList":[{"StuckToUpgrade":2}]},
        {"TypeName":"Magnet","Rarity":"Common","ItemSprite":"m","ItemSpriteBlueprint":"mb","Title":"t","Description":"d",
         "prefab":"p","prefabCard":"pc"}],
      "cars": [
        {"type":"Tractor","powerType":"Fuel","access":"Unlocked","Rarity":"Common","Price":0,"RentPrice":0,"Keys":0,
         "EconomicsContaierSO":"e","ComponentPriceMultiplier":1,"EquipmentPriceMultiplier":1,"EquipmentNumMultiplier":1,
         "ComponentsPrices":[{"CarComponent":"Engine","Prices":[10,20]},{"CarComponent":"Wheels","Prices":[10]},
                             {"CarComponent":"Fuel","Prices":[10]}],
         "colors":[
           {"colorR":"#FF0000","colorG":"#00FF00","colorB":"#0000FF","price":100,"peaces":1,"carColorState":"Applied","colorRarity":"Common"},
           {"colorR":"#FF0000","colorG":"#00FF00","colorB":"#0000FF","price":100,"peaces":1,"carColorState":"Locked","colorRarity":"Common"},
           {"colorR":"#FF0000","colorG":"#00FF00","colorB":"#0000FF","price":100,"peaces":1,"carColorState":"Purchased","colorRarity":"Rare"},
           {"colorR":"#FF0000","colorG":"#00FF00","colorB":"#0000FF","price":100,"peaces":1,"carColorState":"Locked","colorRarity":"Elite"}],
         "InventoryEquipment":[{"Type":"Nitro","Prices":[100,200]}]},
        {"type":"Hotrod","powerType":"Fuel","access":"Locked","Rarity":"Rare","Price":900,"RentPrice":50,"Keys":5,
         "EconomicsContaierSO":"e","ComponentPriceMultiplier":1,"EquipmentPriceMultiplier":1,"EquipmentNumMultiplier":1,
         "ComponentsPrices":[{"CarComponent":"Engine","Prices":[10]},{"CarComponent":"Body","Prices":[10]}]},
        {"type":"TukTuk","powerType":"Electric","access":"Locked","Rarity":"Common","Price":300,"RentPrice":20,"Keys":3,
         "EconomicsContaierSO":"e","ComponentPriceMultiplier":1,"EquipmentPriceMultiplier":1,"EquipmentNumMultiplier":1},
        {"type":"Porsche","powerType":"Fuel","access":"Hidden","Rarity":"Rare","Price":3000,"RentPrice":90,"Keys":9,
         "EconomicsContaierSO":"e","ComponentPriceMultiplier":1,"EquipmentPriceMultiplier":1,"EquipmentNumMultiplier":1}]
    })");
}

// The table is parsed while the fixture is built and handed to the world in SetUp, before the
// controller is made, so the controller works with these cars from the start.
struct Queries : ::testing::Test {
    save_test::World world;
    std::unique_ptr<CarsPropertiesScriptableObject> table = SmallCarTable();
    // Not owned here: the controller lives in the world and is valid for as long as the fixture
    // is.
    DataController* data = nullptr;

    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // `data`.
        ASSERT_TRUE(table);
        world.cars = std::move(table);
        data = &world.MakeController();
    }
};

TEST_F(Queries, CarRecordsAreMadeOnFirstUseWithTheTablesAccess) {
    CarsData* tractor = data->GetCurrentCarData();
    ASSERT_TRUE(tractor);
    EXPECT_EQ(tractor->CarType, CarsEnum::Tractor);
    EXPECT_EQ(tractor->Access, VehicleAccess::Unlocked);
    EXPECT_EQ(data->GetCurrentCarData(), tractor);  // cached
    // Only the car that was asked for has a record; the other rows of the table do not get one in
    // advance.
    EXPECT_EQ(data->GetCarsDataList().size(), 1u);

    data->SetActiveVehicle(CarsEnum::Hotrod);
    // Changing the active car must also drop the record cached above, or this would still return
    // the Tractor's.
    CarsData* hotrod = data->GetCurrentCarData();
    ASSERT_TRUE(hotrod);
    EXPECT_EQ(hotrod->CarType, CarsEnum::Hotrod);
    EXPECT_EQ(hotrod->Access, VehicleAccess::Locked);
    EXPECT_EQ(data->GetCarData(CarsEnum::Tractor), tractor);  // still where it was
    EXPECT_EQ(data->GetVehicleIndex(), 1);

    engine::LogCapture log;
    // A car without a row in the table gets no record: the answer is null and a log line, so
    // callers have to check the pointer.
    EXPECT_EQ(data->GetCarData(CarsEnum::Cybertruck), nullptr);
    EXPECT_TRUE(log.Contains("Can't add vehicle to GameData"));

    // Adding keys creates the missing record first and then adds up: 2 + 1 = 3.
    data->AddCarKeys(CarsEnum::TukTuk, 2);
    data->AddCarKeys(CarsEnum::TukTuk, 1);
    EXPECT_EQ(data->GetCarData(CarsEnum::TukTuk)->CarKeysNum.GetValue(), 3);
}

TEST_F(Queries, LockedAndUnlockedCarLists) {
    // Called for its side effect of making the record.
    data->GetCarData(CarsEnum::Tractor);
    data->GetCarData(CarsEnum::Hotrod)->Access = VehicleAccess::Rented;
    EXPECT_EQ(data->GetUnlockedVehicles(), std::vector<CarsEnum>{CarsEnum::Tractor});
    // A rented car still counts as locked. TukTuk is listed although no test line has asked for
    // its record, and the hidden Porsche appears in neither list.
    EXPECT_EQ(data->GetLockedVehicles(), (std::vector<CarsEnum>{CarsEnum::Hotrod, CarsEnum::TukTuk}));
    EXPECT_EQ(data->GetLockedVehiclesByRarity(RarityEnum::Rare), std::vector<CarsEnum>{CarsEnum::Hotrod});
    data->GetCarData(CarsEnum::TukTuk)->Access = VehicleAccess::Unlocked;
    EXPECT_EQ(data->GetLockedVehicles(), std::vector<CarsEnum>{CarsEnum::Hotrod});
    EXPECT_EQ(data->GetUnlockedVehiclesByRarity(RarityEnum::Common),
              (std::vector<CarsEnum>{CarsEnum::Tractor, CarsEnum::TukTuk}));
    // Counts every row of the table, the hidden one included.
    EXPECT_EQ(data->VehiclesCount(), 4);
}

TEST_F(Queries, CarLevelAndGrades) {
    CarsData* car = data->GetCurrentCarData();
    car->EngineGrade.PurchasedLevel = SafeInt(5);
    car->WheelsGrade.PurchasedLevel = SafeInt(3);
    car->MassGrade.PurchasedLevel = SafeInt(40);  // not in this car's list
    // The level is the average purchased level of the components in the car's own list, rounded
    // down: Engine 5, Wheels 3 and Fuel 0 give 8 / 3 = 2. Counting Mass as well would give 48 / 4
    // = 12.
    EXPECT_EQ(data->GetCurrentCarLevel(), 2);

    data->UpdateCarDataGrade(CarsEnum::Tractor, CarComponentsEnum::Fuel, 2);
    EXPECT_EQ(car->VehicleLevel, 2);
    EXPECT_EQ(car->FuelGrade.CurrentLevel.GetValue(), 2);
    EXPECT_EQ(data->GetCarComponentGrade(CarComponentsEnum::Fuel)->CurrentLevel.GetValue(), 2);

    // A grade for another car goes to that car's record; the active record keeps its car.
    data->UpdateCarDataGrade(CarsEnum::Hotrod, CarComponentsEnum::Body, 1);
    EXPECT_EQ(car->CarType, CarsEnum::Tractor);
    EXPECT_EQ(car->BodyGrade.CurrentLevel.GetValue(), 0);
    EXPECT_EQ(data->GetCarData(CarsEnum::Hotrod)->BodyGrade.CurrentLevel.GetValue(), 1);
    engine::LogCapture log;
    // The record belongs to the Tractor while the call names the Hotrod. Such a mismatch is
    // refused as a whole, leaving both the car type and the grade as they were.
    EXPECT_FALSE(DataController::ChangeCarData(*car, CarComponentsEnum::Engine, CarsEnum::Hotrod, 1));
    EXPECT_EQ(car->CarType, CarsEnum::Tractor);
    EXPECT_EQ(car->EngineGrade.CurrentLevel.GetValue(), 0);
    EXPECT_TRUE(log.Contains("was not applied"));

    // Lists the current levels in the order of the car's component list: Engine, Wheels, Fuel. The
    // purchased levels 5 and 3 set above do not appear.
    EXPECT_EQ(car->CarComponentsAsString(data->GetCurrentCarProperties()), "0, 0, 2");
}

TEST_F(Queries, EquipmentRecordsOnlyForKindsTheCarCarries) {
    EquipmentData* nitro = data->GetCurrentCarEquipmentData(EquipmentEnum::Nitro);
    ASSERT_TRUE(nitro);
    EXPECT_EQ(nitro->TypeName, EquipmentEnum::Nitro);
    EXPECT_EQ(data->GetCurrentCarEquipmentData(EquipmentEnum::Nitro), nitro);
    // Magnet has a definition in the table, but the Tractor's own equipment list decides, and it
    // holds only Nitro.
    EXPECT_EQ(data->GetCurrentCarEquipmentData(EquipmentEnum::Magnet), nullptr);
    EXPECT_FALSE(data->IsEquipped(EquipmentEnum::Nitro));
    nitro->Equipped = true;
    EXPECT_TRUE(data->IsEquipped(EquipmentEnum::Nitro));
    EXPECT_FALSE(data->IsThereAnyBlueprints());
    // Adds one to the record's Stuck count, which is also what makes IsThereAnyBlueprints true.
    data->SaveBlueprint(EquipmentEnum::Nitro);
    EXPECT_TRUE(data->IsThereAnyBlueprints());
    EXPECT_EQ(nitro->Stuck.GetValue(), 1);
    EXPECT_EQ(data->GetEquipmentScriptableObj(EquipmentEnum::Nitro)->EquipmentLevelsList.size(), 1u);
}

TEST_F(Queries, ColourStatesFollowTheSchemes) {
    std::vector<CarColorSave>* states = data->GetCurrentCarColorStates();
    ASSERT_TRUE(states);
    ASSERT_EQ(states->size(), 4u);
    EXPECT_EQ((*states)[2].carColorState, CarColorState::Purchased);
    EXPECT_EQ(data->GetCurrentCarActiveColorIndex(), 0);

    // Index 9 is past the four schemes and is brought back to the last one, 3.
    CarColorSave* applied = data->SetCurrentCarColorState(9, CarColorState::Applied);
    EXPECT_EQ(applied, &(*states)[3]);
    // Only one colour is applied at a time, so the previous one steps down to Purchased and stays
    // owned.
    EXPECT_EQ((*states)[0].carColorState, CarColorState::Purchased);
    EXPECT_EQ(data->GetCurrentCarActiveColorIndex(), 3);

    // A shorter stored list is extended from the schemes; a longer one is kept.
    states->resize(2);
    EXPECT_EQ(data->GetCurrentCarColorStates()->size(), 4u);
    // Entry 3 was Applied before the list was cut. Its new record starts from the scheme's Locked,
    // since the old state went with the cut.
    EXPECT_EQ((*states)[3].carColorState, CarColorState::Locked);
    states->resize(6);
    // Surplus entries are not trimmed, so states stored for a longer list of schemes are not lost.
    EXPECT_EQ(data->GetCurrentCarColorStates()->size(), 6u);
}

TEST_F(Queries, TrackRecordsAndDistances) {
    const auto& rows = world.tracks->tracksProps;
    TrackSave* first = data->GetTrackSave(1);
    ASSERT_TRUE(first);
    // Asking for one track makes the records of all rows, each starting with its row's state.
    EXPECT_EQ(data->GameData.TrackSaves.size(), rows.size());
    EXPECT_EQ(first->State, rows[1].TrackState);

    EXPECT_TRUE(data->UpdateDistanceData(1, 300));
    EXPECT_FALSE(data->UpdateDistanceData(1, 300));  // equal to the best is no new record
    // A shorter run returns false but is still stored as the last distance, so afterwards the best
    // is 300 and the last 120.
    EXPECT_FALSE(data->UpdateDistanceData(1, 120));
    EXPECT_EQ(first->maxDistance.GetValue(), 300);
    EXPECT_EQ(first->lastDistance.GetValue(), 120);

    // Track 1 is already unlocked, so the next one to earn is 2. Once every track is unlocked, the
    // answer falls back to 1.
    EXPECT_EQ(data->GetLastLockedMapIndex(), 2);
    EXPECT_EQ(data->GetLastLockedMapExp(), rows[2].ExpToUnlock);
    for (TrackSave& t : data->GameData.TrackSaves) t.State = TrackState::Unlocked;
    EXPECT_EQ(data->GetLastLockedMapIndex(), 1);

    // A save from before the table grew gets the new tracks' records.
    data->GameData.TrackSaves.resize(2);
    TrackSave* last = data->GetTrackSave(int(rows.size()) - 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->State, rows.back().TrackState);
    // Record 1 was among the two that were kept, so filling up the list must not reset its best
    // distance.
    EXPECT_EQ(first->maxDistance.GetValue(), 300);

    engine::LogCapture log;
    // The size is one past the last valid index, so this and -1 check both edges of the range.
    EXPECT_EQ(data->GetTrackSave(int(rows.size())), nullptr);
    EXPECT_EQ(data->GetTrackSave(-1), nullptr);
    EXPECT_FALSE(data->UpdateDistanceData(99, 5));
    EXPECT_TRUE(log.Contains("no record of track 99"));
}

TEST_F(Queries, TaskAndOfferRecordsAreStoredOnce) {
    EXPECT_EQ(data->GetTaskData(5), nullptr);
    data->SetTasksData(5, TaskData{"first", TaskState::InProgress, 1});
    // The first record for an id wins and this call changes nothing. To update a stored task,
    // write through the pointer from GetTaskData.
    data->SetTasksData(5, TaskData{"second", TaskState::Ended, 9});
    ASSERT_TRUE(data->GetTaskData(5));
    EXPECT_EQ(data->GetTaskData(5)->Name, "first");
    // Offer ids may be negative; -3 is stored and found like any other, and here too the second
    // call is ignored.
    data->SetOfferData(-3, OfferData{"offer", OfferStateEnum::Active, {}, 2});
    data->SetOfferData(-3, OfferData{"other", OfferStateEnum::Done, {}, 0});
    EXPECT_EQ(data->GetOfferData(-3)->State, OfferStateEnum::Active);

    EXPECT_EQ(data->SecondsPlayed().GetValue(), 0);
    data->SetSecondsPlayed(SafeInt(int32_t(61)));
    EXPECT_EQ(data->GetSessionsData().SecondsPlayed, 61);
    data->SetCurrentCarKeysNum(SafeInt(int32_t(4)));
    EXPECT_EQ(data->CurrentCarKeysNum().GetValue(), 4);
}

}  // namespace
