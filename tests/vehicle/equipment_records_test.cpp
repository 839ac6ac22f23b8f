/*
 * Checks what the saved equipment records of the active car lead to: the kinds that get fitted,
 * the level a component takes, and the models shown on the car. Garage builds an engine, a
 * DataController on a temporary folder and a save holding one car. Tests write to that car's
 * InventoryEquipment, then ask ActiveCarEquipment, SetEquipmentData or the rack for the outcome.
 * Slot models follow the records at the first engine step and, after that, when the rack is
 * refreshed. The two EquipmentTable tests use no save and read the game's table straight from the
 * assets.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "tests/support/temp_dir.h"
#include "vehicle/equipment/equipment_instantiator.h"
#include "vehicle/equipment/equipment_kinds.h"
#include "vehicle/equipment/equipment_records.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

EquipmentData Record(EquipmentEnum kind, int level, bool equipped, int parts = 0) {
    EquipmentData r;
    r.TypeName = kind;
    r.level = level;
    r.Stuck = parts;
    r.Equipped = equipped;
    return r;
}

// A save with one car (the Tractor: spikes, flaps, low-fuel booster, magnet) and the game's car
// table.
struct Garage {
    Garage() {
        {
            // The folder is assigned before the scope closes, and the scope closes before the
            // first use of Instance() below, so the controller works on the temporary folder.
            engine::Engine::ConstructionScope scope(engine);
            engine::GameObject::Create("Data").AddComponent<DataController>().dataFolder = folder.path();
        }
        // If the table can't be read or parsed, the pointer stays null and construction still goes
        // on. Tests that depend on the table therefore assert it first.
        if (auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json")) {
            if (auto loaded = LoadCarsTable(*text)) table = &engine.assets().Add(std::move(loaded));
        }
        CarsData car;
        car.CarType = CarsEnum::Tractor;
        // The save's list is replaced by this one car, and only then is the car made active. Car()
        // dereferences the current car without a check, so both must have happened before it is
        // called.
        DataController::Instance()->GameData.VehiclesData = {car};
        DataController::Instance()->SetActiveVehicle(CarsEnum::Tractor);
    }
    CarsData& Car() { return *DataController::Instance()->GetCurrentCarData(); }

    // Members are destroyed in reverse order, so the engine goes first and the folder last:
    // objects that know the folder's path never outlive it.
    testing_support::TempDir folder;
    engine::LogCapture log;
    engine::Engine engine;
    // Not owned: the engine's assets hold the table, so it is valid only as long as the engine.
    CarsPropertiesScriptableObject* table = nullptr;
};

// Records that hold exactly one fault, and what must still be fitted in spite of it. Of the fitted
// entries only the kind and the level are compared.
struct FaultCase {
    const char* name;
    std::vector<EquipmentData> records;
    std::vector<FittedEquipment> fitted;
};
class SavedEquipment : public testing::TestWithParam<FaultCase> {};

TEST_P(SavedEquipment, EachFaultIsOneLineTheFirstRecordCountsAndTheSaveIsLeftAsItIs) {
    Garage g;
    ASSERT_NE(g.table, nullptr);
    g.Car().InventoryEquipment.assign(GetParam().records.begin(), GetParam().records.end());
    // Taken before the call, so a fault that was repaired in the save, such as a level of 11
    // rewritten to 0, would show as a changed string.
    const std::string before = g.Car().EquipmentsAsString();
    std::vector<std::string> faults;
    const auto fitted = ActiveCarEquipment(&faults);
    EXPECT_EQ(faults.size(), 1u);
    // Stops the test on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(fitted.size(), GetParam().fitted.size());
    for (size_t i = 0; i < fitted.size(); ++i) {
        EXPECT_EQ(fitted[i].kind, GetParam().fitted[i].kind);
        EXPECT_EQ(fitted[i].level, GetParam().fitted[i].level);
    }
    EXPECT_EQ(g.Car().InventoryEquipment.size(), GetParam().records.size());
    EXPECT_EQ(g.Car().EquipmentsAsString(), before);
}

using K = EquipmentEnum;
// A level outside 0 to 10 counts as 0 and is not cut to the nearest bound: 11 gives 0, not 10, and
// the kind stays fitted. A negative part count leaves the level alone. Of two magnets the first
// record, level 3, wins over level 9. With four kinds equipped, the first three in record order
// are fitted and the magnet, last in the list, is left out.
INSTANTIATE_TEST_SUITE_P(
    Faults, SavedEquipment,
    testing::Values(
        FaultCase{"LevelPastTen", {Record(K::Spikes, 11, true)}, {{K::Spikes, 0}}},
        FaultCase{"NegativeLevel", {Record(K::Spikes, -3, true)}, {{K::Spikes, 0}}},
        FaultCase{"NegativeParts", {Record(K::Magnet, 4, true, -7)}, {{K::Magnet, 4}}},
        FaultCase{"TwoRecordsOfAKind", {Record(K::Magnet, 3, true), Record(K::Magnet, 9, true)}, {{K::Magnet, 3}}},
        FaultCase{"AKindTheCarLacks", {Record(K::Nitro, 5, true), Record(K::Spikes, 2, true)}, {{K::Spikes, 2}}},
        FaultCase{"MoreEquippedThanThePlaces",
                  {Record(K::Spikes, 1, true), Record(K::FlipForce, 2, true), Record(K::LowFuelBoost, 3, true),
                   Record(K::Magnet, 4, true)},
                  {{K::Spikes, 1}, {K::FlipForce, 2}, {K::LowFuelBoost, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SavedEquipmentTuning, AKindWithoutTuningIsNotFitted) {
    Garage g;
    ASSERT_NE(g.table, nullptr);
    // The table belongs to this Garage's engine, so clearing the tuning here doesn't reach other
    // tests.
    for (auto& definition : g.table->equipmentDefinitions) {
        if (definition->TypeName == EquipmentEnum::Magnet) definition->Tuning.reset();
    }
    g.Car().InventoryEquipment = {Record(EquipmentEnum::Magnet, 4, true), Record(EquipmentEnum::Spikes, 4, true)};
    std::vector<std::string> faults;
    const auto fitted = ActiveCarEquipment(&faults);
    ASSERT_EQ(faults.size(), 1u);
    // The text is checked as well as the count, so that another fault that also drops the magnet
    // can't pass for this one.
    EXPECT_NE(faults[0].find("tuning"), std::string::npos);
    ASSERT_EQ(fitted.size(), 1u);
    EXPECT_EQ(fitted[0].kind, EquipmentEnum::Spikes);
}

TEST(SavedEquipmentLevel, AKindWithoutItsRecordOrWithALevelPastTenKeepsItsLevel) {
    Garage g;
    engine::GameObject& object = engine::GameObject::Create("Magnet");
    auto& magnet = object.AddComponent<MagnetEquipment>();
    // 6 differs from each level saved below, so a level taken from a record by mistake would show.
    magnet.SetEquipmentLevel(6);
    magnet.SetEquipmentData(EquipmentEnum::Magnet);  // no record
    EXPECT_EQ(magnet.EquipmentLevel(), 6);
    g.Car().InventoryEquipment = {Record(EquipmentEnum::Magnet, 11, true)};
    magnet.SetEquipmentData(EquipmentEnum::Magnet);
    EXPECT_EQ(magnet.EquipmentLevel(), 6);
    // With two records of the kind the first one decides here too: 2, not 9.
    g.Car().InventoryEquipment = {Record(EquipmentEnum::Magnet, 2, true), Record(EquipmentEnum::Magnet, 9, true)};
    magnet.SetEquipmentData(EquipmentEnum::Magnet);
    EXPECT_EQ(magnet.EquipmentLevel(), 2);
}

// A car model with its rack, the magnet's slot and the roof part the magnet replaces.
struct SlotCar : Garage {
    SlotCar() {
        // The builder counts its runs in made, which is how the tests tell a reused model from a
        // new one. It captures this, so a SlotCar must stay where it was constructed.
        engine.templates().Register("Equipment/Magnet", [this](engine::GameObject& root) {
            root.AddComponent<MagnetEquipment>();
            ++made;
        });
        car = &engine::GameObject::Create("Car");
        rack = &car->AddComponent<EquipmentRack>();
        roof = &engine::GameObject::Create("RoofRack", &car->transform());
        engine::GameObject& slotObject = engine::GameObject::Create("SlotMagnet", &car->transform());
        slot = &slotObject.AddComponent<EquipmentInstantiator>();
        // Both fields have to be set before the first Step, which is when the slot makes its model
        // and hides the roof part.
        slot->type = EquipmentEnum::Magnet;
        slot->objectToReplace = roof;
    }
    // The count is tested first, so GetChild(0) is asked only when there is a child. A second
    // model under the slot would also make this false.
    bool ModelShown() const {
        return slot->transform().childCount() == 1 && slot->transform().GetChild(0)->gameObject().activeSelf();
    }
    engine::GameObject* car = nullptr;
    engine::GameObject* roof = nullptr;
    EquipmentRack* rack = nullptr;
    EquipmentInstantiator* slot = nullptr;
    int made = 0;
};

TEST(EquipmentSlot, MakesTheModelOnceShowsItWhenWornAndTheReplacedPartWhenNot) {
    SlotCar c;
    c.Car().InventoryEquipment = {Record(EquipmentEnum::Magnet, 3, true)};
    c.engine.Step(kFrame);
    // Made at start, and the part it replaces hidden at once.
    EXPECT_TRUE(c.ModelShown());
    EXPECT_FALSE(c.roof->activeSelf());
    EXPECT_EQ(c.made, 1);

    c.Car().InventoryEquipment.front().Equipped = false;
    // No engine step follows the changed record: Refresh alone has to bring the slot up to date.
    // The model is hidden, not destroyed, so the child count stays 1.
    c.rack->Refresh();
    EXPECT_FALSE(c.ModelShown());
    EXPECT_EQ(c.slot->transform().childCount(), 1);
    EXPECT_TRUE(c.roof->activeSelf());

    c.Car().InventoryEquipment.front().Equipped = true;
    c.rack->Refresh();
    EXPECT_TRUE(c.ModelShown());
    EXPECT_FALSE(c.roof->activeSelf());
    EXPECT_EQ(c.made, 1);
}

TEST(EquipmentSlot, NothingIsMadeForAKindNotWorn) {
    SlotCar c;
    c.Car().InventoryEquipment = {Record(EquipmentEnum::Magnet, 3, false)};
    c.engine.Step(kFrame);
    EXPECT_EQ(c.slot->transform().childCount(), 0);
    EXPECT_TRUE(c.roof->activeSelf());
}

// The game's table: every kind tuned, level 10 about twice level 1 in what the player feels.
TEST(EquipmentTable, EveryKindIsTunedAndItsTopLevelIsAboutTwiceItsFirst) {
    engine::LogCapture quiet;
    auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json");
    ASSERT_TRUE(text);
    auto table = LoadCarsTable(*text);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->equipmentDefinitions.size(), size_t(kEquipmentKindsCount));
    for (const auto& definition : table->equipmentDefinitions) {
        // Has to be an assertion, since the next line dereferences the tuning.
        ASSERT_TRUE(definition->Tuning) << ToString(definition->TypeName);
        const EquipmentTuning& t = *definition->Tuning;
        // How far a level has moved from Min to Max. The curve is read at a tenth of the level, so
        // level 1 reads 0.1 and level 10 reads 1.0.
        const auto g = [&t](int level) {
            return std::clamp(t.ProgressCurve.Evaluate(float(level) / 10.0f), 0.0f, 1.0f);
        };
        // With a straight curve, Min 4 and Max 9, level 1 gives 4.5 and level 10 gives 9, a ratio
        // of 2.
        const auto v = [&](int level) { return t.Min + (t.Max - t.Min) * g(level); };
        float ratio = 0.0f;
        // For the two blends Min and Max play no part, so the curve's share is compared directly.
        // The time is divided the other way round, because a shorter one is better and the ratio
        // should still come out above 1.
        switch (definition->TypeName) {
            case EquipmentEnum::CenterOfMass:
            case EquipmentEnum::Spoiler: ratio = g(10) / g(1); break;          // a blend toward a vector
            case EquipmentEnum::EngineBoostFlip: ratio = v(1) / v(10); break;  // a spool-up time
            default: ratio = v(10) / v(1); break;
        }
        EXPECT_GT(ratio, 1.6f) << ToString(definition->TypeName);
        EXPECT_LT(ratio, 2.5f) << ToString(definition->TypeName);
    }
}

TEST(EquipmentTable, EverySpriteItNamesIsDrawn) {
    engine::LogCapture quiet;
    auto table = LoadCarsTable(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json").value_or(""));
    const std::string sheet = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json").value_or("");
    ASSERT_TRUE(table);
    for (const auto& definition : table->equipmentDefinitions) {
        for (const std::string& sprite : {definition->ItemSprite, definition->ItemSpriteBlueprint}) {
            // A plain text search, so it depends on the sheet being written with one space after
            // the colon. The closing quote keeps a name from matching a longer one that starts the
            // same.
            EXPECT_NE(sheet.find("\"name\": \"" + sprite + "\""), std::string::npos) << sprite;
        }
    }
}

}  // namespace
