// The game's car and track tables, and how a damaged table is refused.

#include <gtest/gtest.h>

#include <set>

#include "platform/engine/log.h"
#include "tests/core/save/save_world.h"

namespace {

// Row count and set sizes work together: kCarsCount rows that also yield kCarsCount different
// types leave no room for a car listed twice.
TEST(CarTable, EveryCarOnceWithDistinctPricesAndFullDesigns) {
    auto table = LoadCarsTable(save_test::AssetText("cars.json"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->carProperties.size(), size_t(kCarsCount));
    // A set keeps a repeated value once, so two cars with the same price would leave prices one
    // short of kCarsCount at the end. Types and rents are checked the same way.
    std::set<int> cars, prices, rents;
    for (const CarProperties& car : table->carProperties) {
        SCOPED_TRACE(std::string(ToString(car.type)));
        cars.insert(int(car.type));
        prices.insert(car.Price);
        rents.insert(car.RentPrice);
        EXPECT_TRUE(car.GetComponentList());
        EXPECT_FALSE(car.InventoryEquipment.empty());
        // An empty list has to stop the test here, because the next line reads colors[0].
        ASSERT_FALSE(car.colors.empty());
        EXPECT_EQ(car.colors[0].carColorState, CarColorState::Applied);
        for (const EquipmentInfo& e : car.InventoryEquipment) {
            ASSERT_TRUE(e.InventoryEquipment);
            EXPECT_FALSE(e.Prices.empty());
        }
        // The Tractor is exempt because the table unlocks it from the start, so it need not cost
        // any keys.
        if (car.type != CarsEnum::Tractor) {
            EXPECT_GT(car.Keys.KeysNum, 0);
        }
    }
    EXPECT_EQ(cars.size(), size_t(kCarsCount));
    EXPECT_EQ(prices.size(), size_t(kCarsCount));
    EXPECT_EQ(rents.size(), size_t(kCarsCount));
    EXPECT_EQ(table->Find(CarsEnum::Tractor)->access, VehicleAccess::Unlocked);
    EXPECT_EQ(table->equipmentDefinitions.size(), size_t(kEquipmentKindsCount));
    EXPECT_EQ(table->PowerTypesProps.size(), 2u);
}

TEST(TrackTable, IntroAndPlayableTracks) {
    auto table = LoadTracksTable(save_test::AssetText("tracks.json"));
    ASSERT_TRUE(table);
    const auto& rows = table->tracksProps;
    // Rows 0 and 1 are read by index below, so a shorter table must end the test first.
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0].segmentsPrefabPrefix, "Intro_");
    EXPECT_EQ(rows[1].TrackState, TrackState::Unlocked);
    // Starts at 1 because each row is compared with the one before it. Equal thresholds pass; only
    // a drop fails. Row 0, the intro, is therefore left out of the segment counts too.
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_GE(rows[i].ExpToUnlock, rows[i - 1].ExpToUnlock);
        for (int type = 0; type < 4; ++type) {
            // Find gives a pointer, so a segment type missing from the row shows up as null and
            // stops the test before it is dereferenced.
            const int* count = rows[i].segmentsCount.Find(static_cast<SegmentType>(type));
            ASSERT_TRUE(count);
            EXPECT_GE(*count, 1);
        }
    }
}

TEST(DataTables, DamagedTablesAreRefusedWithTheirFault) {
    // `cars` picks the loader the text goes to, and `fragment` is the part of the log line that
    // must name what was wrong and where.
    struct Case {
        bool cars;
        const char* text;
        const char* fragment;
    };
    const Case cases[] = {
        {true, "not json", "not a JSON object"},
        {true, R"({"cars":[{"type":"Spaceship"}]})", "unknown car \"Spaceship\""},
        {true, R"({"cars":[{"type":"Tractor","powerType":"Steam"}]})", "cars[0] (Tractor).powerType"},
        {true, R"({"cars":[{"type":"Tractor","powerType":"Fuel","access":"Unlocked","Rarity":"Common","Price":-5}]})",
         "Price: -5 is out of range"},
        {true,
         R"({"cars":[{"type":"Tractor","powerType":"Fuel","access":"Unlocked","Rarity":"Common","Price":0,"RentPrice":0,
             "Keys":0,"EconomicsContaierSO":"e","ComponentPriceMultiplier":1,"EquipmentPriceMultiplier":1,
             "EquipmentNumMultiplier":1,"InventoryEquipment":[{"Type":"Nitro"}]}]})",
         "no definition of equipment Nitro"},
        {false, R"({"tracksProps":[]})", "at least one track"},
        {false,
         R"({"tracksProps":[{"trackTheme":"a","trackTitleImage":"b","segmentsPrefabPrefix":"c",
             "segmentsCount":{"Main":0},"TrackState":"Locked","ExpToUnlock":0,"carStartPosition":[0,0,0]}]})",
         "segmentsCount.Main: 0 is out of range"},
        {false,
         R"({"tracksProps":[{"trackTheme":"a","trackTitleImage":"b","segmentsPrefabPrefix":"c",
             "segmentsCount":{"Main":2},"TrackState":"Open","ExpToUnlock":0,"carStartPosition":[0,0,0]}]})",
         "unknown state \"Open\""},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps a line logged for an earlier text from satisfying
        // this one.
        engine::LogCapture log;
        const bool refused = c.cars ? !LoadCarsTable(c.text) : !LoadTracksTable(c.text);
        EXPECT_TRUE(refused) << c.text;
        // On failure the last logged line is printed next to the text. The empty check matters
        // because back() on an empty list is undefined.
        EXPECT_TRUE(log.Contains(c.fragment))
            << c.text << " logged: " << (log.Lines().empty() ? "" : log.Lines().back().text);
    }
}

}  // namespace
