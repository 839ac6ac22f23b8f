// The save tree's JSON form: member names and order, defaults, tolerant reading, strict types.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/save/balance.h"
#include "core/save/save_json.h"
#include "core/save/save_records.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"

namespace {

using nlohmann::ordered_json;

// Line ends at the end of a fixture are dropped, because the text the game writes has none. A
// missing file fails by name but still returns empty text, so the test goes on.
std::string Fixture(const std::string& name) {
    auto text = engine::ReadFile(std::string(TW_FIXTURES_DIR) + "/save/" + name);
    EXPECT_TRUE(text) << name;
    std::string t = text.value_or("");
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}

// For texts that are meant to be read. On failure it prints the reason and returns null, so
// callers assert the result before using it.
std::unique_ptr<DataContainer> Parse(const std::string& text) {
    std::string error;
    auto data = SaveFromJsonText(text, error);
    EXPECT_TRUE(data) << error;
    return data;
}

// A container with something in every list and record, as a long-played save has.
DataContainer FullContainer() {
    // Give a new member a value other than its default here: one that is lost on the way would
    // otherwise read back as the same default and go unnoticed.
    DataContainer d;
    d.ActiveTrack = 2;
    d.Coins = Security::SafeInt(12345);
    d.ActiveVehicle = CarsEnum::JeepWrangler;
    d.IsIntroFinished = true;
    d.LootBoxesOpenedCount = Security::SafeInt(7);
    CarsData car;
    car.CarType = CarsEnum::JeepWrangler;
    car.Access = VehicleAccess::Unlocked;
    car.VehicleLevel = 3;
    car.COMGrade.PurchasedLevel = Security::SafeInt(4);
    car.FlipGrade.CurrentLevel = Security::SafeInt(2);
    car.carColorSave = {{0, CarColorState::Applied}, {0, CarColorState::Locked}};
    car.InventoryEquipment.push_back({EquipmentEnum::Magnet, Security::SafeInt(2), Security::SafeInt(9), true});
    d.VehiclesData.push_back(car);
    d.TrackSaves.push_back({Security::SafeInt(900), Security::SafeInt(400), {}, TrackState::Unlocked});
    // The dictionary has to be created before anything can be set in it. The negative key checks
    // that keys keep their sign.
    d.TasksData.emplace().Set(-77, TaskData{"Drive 1 km", TaskState::RewardAwaits, 1000});
    d.OffersData.emplace().Set(42, OfferData{"Starter", OfferStateEnum::Cooldown, JsonDateTime(int64_t{5}), 3});
    // The tick count is 1 January 2020, which the dates test below pins.
    d.PendingLootBoxes.push_back({LootBoxTierEnum::Tier3, RarityEnum::Elite, LootBoxSubtype::Pity,
                                  LootBoxSlotStateEnum::InDelivery, true, JsonDateTime(int64_t{132223104000000000})});
    d.BoxDropCycleIDList.push_back({4, LootBoxTierEnum::Tier2});
    d.Notifications.emplace().ReminderForogotOpenBox = {3, "Your box", "is ready", "icon_s", "icon_l"};
    d.Sessions.emplace().SessionsCount = 12;
    d.Sessions->FirstSessionString = "01-02-2024 03:04:05";
    d.PlayTime = 12.5f;
    // 0.1f is not quite 0.1: widened to a double it would print as 0.10000000149011612. The
    // round-trip test looks for the short form in the text.
    d.PreviousPlayTime = 0.1f;
    d.PityCounter = 2;
    return d;
}

TEST(SaveJson, FreshContainerIsTheExpectedText) {
    // Pins every name, the order and the defaults at once, so an intended change to any of them
    // needs the fixture changed too.
    EXPECT_EQ(SaveToJsonText(DataContainer{}), Fixture("fresh_container.json"));
}

TEST(SaveJson, FullContainerReadsBackToTheSameText) {
    const std::string text = SaveToJsonText(FullContainer());
    auto back = Parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(SaveToJsonText(*back), text);
    // Equal texts cannot show a member that is never written at all, so some values are also
    // checked directly.
    EXPECT_EQ(back->Coins.GetValue(), 12345);
    EXPECT_EQ(back->TasksData->Find(-77)->Progress, 1000);
    EXPECT_EQ(back->VehiclesData[0].InventoryEquipment[0].TypeName, EquipmentEnum::Magnet);
    // The float keeps its own shortest form, not the digits of a double.
    EXPECT_NE(text.find("\"PreviousPlayTime\":0.1,"), std::string::npos) << text;
}

TEST(SaveJson, MembersInTheCarRecordKeepTheirOrder) {
    // ordered_json keeps the order of the text. The plain json type sorts its keys, and the order
    // under test would be lost.
    const ordered_json car = ordered_json::parse(SaveToJsonText(FullContainer()))["VehiclesData"][0];
    std::vector<std::string> names;
    for (const auto& [key, value] : car.items()) names.push_back(key);
    const std::vector<std::string> expected = {"VehicleLevel", "CarType",     "Access",          "CarKeysNum",
                                               "EngineGrade",  "AwdGrade",    "SuspensionGrade", "WheelsGrade",
                                               "BodyGrade",    "FuelGrade",   "MassGrade",       "COMGrade",
                                               "FlipGrade",    "activeColor", "carColorSave",    "InventoryEquipment"};
    EXPECT_EQ(names, expected);
}

TEST(SaveJson, OlderFileKeepsDefaultsAndUnknownMembersAreIgnored) {
    // No PityCounter, no SessionsData, no HardCurrency; two members from some other build.
    auto data = Parse(R"({"ActiveTrack":1,"FutureThing":{"x":[1,2]},"VehiclesData":[{"CarType":5,"Shiny":true}]})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->PityCounter, 0);
    // The default is 100, not 0, which shows that a missing member leaves the container's own
    // value alone rather than clearing it.
    EXPECT_EQ(data->HardCurrency.GetValue(), 100);
    EXPECT_EQ(data->ActiveTrack, 1);
    ASSERT_EQ(data->VehiclesData.size(), 1u);
    EXPECT_EQ(data->VehiclesData[0].CarType, CarsEnum::UAZ469);
    EXPECT_EQ(data->VehiclesData[0].EngineGrade.CurrentLevel.GetValue(), 0);
    // Every nested record exists after a read.
    EXPECT_TRUE(data->Sessions && data->Notifications && data->TasksData && data->OffersData);
}

TEST(SaveJson, DictionaryOfUnequalListsKeepsTheShorterAndLastDuplicateWins) {
    // Keys and values pair up by position: 1 with 10, 2 with 20, then 1 again with 30, which
    // replaces the 10. The fourth key, 9, has no value and is dropped, so two entries remain.
    auto data = Parse(
        R"({"PlayTime":0,"TasksData":{"keyData":[1,2,1,9],"valueData":[{"Progress":10},{"Progress":20},{"Progress":30}]}})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->TasksData->size(), 2u);
    EXPECT_EQ(data->TasksData->Find(1)->Progress, 30);
    EXPECT_EQ(data->TasksData->Find(9), nullptr);
}

TEST(SaveJson, TextsThatDoNotFitTheRecordsNameTheMember) {
    // Only a fragment of each message is pinned: the member's path and, for most cases, what was
    // wrong with it.
    struct Case {
        const char* text;
        const char* fragment;
    };
    // 4294967296 is 2 to the power 32 and would turn into 0 if it were cut to 32 bits. In the
    // VehiclesData case the first car is fine, so the path has to carry index 1.
    const Case cases[] = {
        {R"({"Coins":"lots"})", "Coins"},
        {R"({"ActiveTrack":"2"})", "ActiveTrack: expected an integer"},
        {R"({"ActiveTrack":4294967296})", "ActiveTrack"},
        {R"({"ActiveVehicle":18})", "ActiveVehicle: 18 is not a CarsEnum"},
        {R"({"VehiclesData":[{},{"Access":9}]})", "VehiclesData[1].Access: 9 is not a VehicleAccess"},
        {R"({"PendingLootBoxes":[{"State":3}]})", "PendingLootBoxes[0].State: 3 is not a LootBoxSlotStateEnum"},
        {R"({"VehiclesData":{}})", "VehiclesData: expected an array"},
        {R"({"SessionsData":{"FirstSessionString":5}})", "SessionsData.FirstSessionString"},
        {R"({"NoAds":1})", "NoAds: expected true or false"},
        {R"([1,2])", "expected an object"},
        {R"({"Coins":{"offset":0,)", "not JSON"},
    };
    for (const Case& c : cases) {
        std::string error;
        // EXPECT rather than ASSERT, so one failing text does not hide the ones after it.
        EXPECT_FALSE(SaveFromJsonText(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(SaveRecords, DatesAndDescriptions) {
    using namespace std::chrono;
    const DateTime newYear2020 = sys_days{year{2020} / January / 1};
    // A tick is 100 nanoseconds. 2020 began 1577836800 seconds after 1970, which is
    // 15778368000000000 ticks; the other 116444736000000000 are the count at 1970 itself, as in
    // Windows file times, which start in 1601.
    EXPECT_EQ(JsonDateTime(newYear2020).value, 132223104000000000);
    EXPECT_EQ(DateTime(JsonDateTime(int64_t{132223104000000000})), newYear2020);
    // Any tick count converts without overflow, inside 1970..2200.
    const DateTime earliest = sys_days{year{1970} / January / 1};
    const DateTime latest = sys_days{year{2200} / January / 1};
    // All four counts lie before 1970 and give its first moment. For the smallest one, subtracting
    // the epoch's ticks without a check would already overflow.
    for (const int64_t ticks :
         {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min(), int64_t{15'000'000'000'000'000}})
        EXPECT_EQ(DateTime(JsonDateTime(ticks)), earliest) << ticks;
    // A 64-bit count of nanoseconds from 1970 ends in 2262, so this value has to be limited before
    // it is turned into nanoseconds.
    EXPECT_EQ(DateTime(JsonDateTime(std::numeric_limits<int64_t>::max())), latest);
    EXPECT_EQ(DateTime(JsonDateTime(JsonDateTime::kUnixEpochTicks + 5)), earliest + nanoseconds(500));
    // A session date outside the clock's years reads as the nearer end of them.
    EXPECT_EQ(ParseSessionDate("01-01-2300 00:00:00").value_or(DateTime{}), latest);
    // The fallback is the opposite end of the range: DateTime{} is 1970 itself and would let a
    // failed parse pass.
    EXPECT_EQ(ParseSessionDate("01-01-0001 00:00:00").value_or(latest), earliest);

    CarsData car;
    car.InventoryEquipment.push_back({EquipmentEnum::Nitro, Security::SafeInt(3), {}, true});
    car.InventoryEquipment.push_back({EquipmentEnum::Magnet, Security::SafeInt(1), {}, false});
    // Only the entry flagged true is listed, and the separator follows every entry, the last one
    // included.
    EXPECT_EQ(car.EquipmentsAsString(), "Nitro: 3, ");

    SessionsData sessions;
    const DateTime now = newYear2020 + hours(5);
    // With no date stored yet, the caller's own time comes back.
    EXPECT_EQ(sessions.FirstSessionDate(now), now);
    EXPECT_EQ(sessions.NextDayDate(now), now);
    sessions.SetFirstSessionDate(newYear2020);
    EXPECT_EQ(sessions.FirstSessionDate(now), newYear2020);
    sessions.PreviousSessionString = "garbage";
    // A date that cannot be parsed falls back to the first session's date, not to the caller's
    // time.
    EXPECT_EQ(sessions.PreviousSessionDate(now), newYear2020);
    // Plain digits in the stored form, whatever the device's language.
    EXPECT_EQ(sessions.FirstSessionString.size(), 19u);
    EXPECT_EQ(sessions.FirstSessionString.find_first_not_of("0123456789-: "), std::string::npos);
}

}  // namespace

namespace {

// Numbers a file can hold but the game cannot use are brought inside their range where they are
// read, each member named once in the log however many records carry it.
struct ClampCase {
    // Used both as the trace name and as the text looked for in the log. Empty brackets stand for
    // any index, so all records share one name.
    const char* member;
    std::string text;
    // Returns 64 bits so that a case can add up two clamped values without overflow.
    std::function<int64_t(const DataContainer&)> read;
    int64_t expected;
};

// With an offset of 0 the stored value is the number itself.
std::string SafeIntJson(int64_t value) { return R"({"offset":0,"value":)" + std::to_string(value) + "}"; }

TEST(SaveJson, ValuesOutsideTheirRangeAreClampedAndLoggedOnceByMember) {
    // 2147483548 is 99 short of the largest 32-bit integer: it can be stored, but lies above the
    // limit of 2000000000.
    const std::string big = SafeIntJson(2147483548), negative = SafeIntJson(-7);
    const std::vector<ClampCase> cases = {
        {"Coins", R"({"PlayTime":1,"Coins":)" + big + "}",
         [](const DataContainer& d) { return int64_t(d.Coins.GetValue()); }, 2'000'000'000},
        {"HardCurrency", R"({"PlayTime":1,"HardCurrency":)" + negative + "}",
         [](const DataContainer& d) { return int64_t(d.HardCurrency.GetValue()); }, 0},
        {"ExperienceNum", R"({"PlayTime":1,"ExperienceNum":)" + big + "}",
         [](const DataContainer& d) { return int64_t(d.ExperienceNum.GetValue()); }, 2'000'000'000},
        {"SessionsData.SessionsCount",
         R"({"PlayTime":1,"SessionsData":{"SessionsCount":2147483647,"SecondsPlayed":-1}})",
         [](const DataContainer& d) { return int64_t(d.Sessions->SessionsCount) + d.Sessions->SecondsPlayed; },
         2'000'000'000},
        {"VehiclesData[].InventoryEquipment[].level",
         R"({"VehiclesData":[{"InventoryEquipment":[{"level":)" + SafeIntJson(2147483647) +
             R"(}]},{"InventoryEquipment":[{"level":)" + SafeIntJson(11) + "}]}]}",
         [](const DataContainer& d) {
             // The levels 2147483647 and 11 are both brought down to 10, which gives 20. Two cars
             // need the clamp, yet the log may name the member only once.
             return int64_t(d.VehiclesData[0].InventoryEquipment[0].level.GetValue()) +
                    d.VehiclesData[1].InventoryEquipment[0].level.GetValue();
         },
         20},
        {"VehiclesData[].EngineGrade.CurrentLevel",
         R"({"VehiclesData":[{"EngineGrade":{"CurrentLevel":)" + SafeIntJson(21) + "}}]}",
         [](const DataContainer& d) { return int64_t(d.VehiclesData[0].EngineGrade.CurrentLevel.GetValue()); }, 20},
        {"Notifications.BoxDeliveryTimeNotification.Id",
         R"({"PlayTime":1,"Notifications":{"BoxDeliveryTimeNotification":{"Id":2147483647}}})",
         [](const DataContainer& d) { return int64_t(d.Notifications->BoxDeliveryTimeNotification.Id); },
         int64_t(1) << 30},
        {"PlayTime", R"({"PlayTime":-3.5})", [](const DataContainer& d) { return int64_t(d.PlayTime); }, 0},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.member);
        // A new capture for each case, so the count starts from nothing.
        engine::LogCapture log;
        std::string error;
        const auto data = SaveFromJsonText(c.text, error);
        ASSERT_TRUE(data) << error;
        EXPECT_EQ(c.read(*data), c.expected);
        // The space after the name keeps it from matching a longer name that begins the same way.
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, std::string("save: ") + c.member + " "), 1) << c.member;
    }
}

TEST(Balances, ArithmeticSaturatesInsteadOfWrapping) {
    using Security::SafeInt;
    // The sum, 2147484548, is 901 past the largest 32-bit integer and would turn negative if it
    // wrapped.
    EXPECT_EQ(AddToBalance(SafeInt(2147483548), 1000).GetValue(), kMaxBalance);
    EXPECT_EQ(AddToBalance(SafeInt(kMaxBalance), kMaxBalance).GetValue(), kMaxBalance);
    // 5 - 10 would be -5; a balance stops at 0. The next line starts below zero, and there too the
    // result is 0.
    EXPECT_EQ(AddToBalance(SafeInt(5), -10).GetValue(), 0);
    EXPECT_EQ(AddToBalance(SafeInt(-2147482618), 3).GetValue(), 0);
    // A sum inside the range comes through unchanged, right up near the limit.
    EXPECT_EQ(AddToBalance(SafeInt(1999999000), 900).GetValue(), 1999999900);
}

}  // namespace
