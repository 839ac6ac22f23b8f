// Each kind of equipment at its top level against the same car without it, on the first playable
// road, driven by the same autopilot from the same save. A player with nitro keeps a thumb on the
// nitro button through the run. The figures go to the test's output.
//
// Strong cars reach the end of the road before their tank runs dry, so "further" is measured at a
// fixed time of the run as well as at its end.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "app/autoplay.h"
#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/tap_target.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"
#include "vehicle/car_paint.h"
#include "vehicle/game_manager.h"

namespace {

using tw_test::RunGame;

// Frames of driving after which the distance is read for the comparison at a fixed time.
constexpr int kCompareFrames = 9000;

struct Outcome {
    int distance = 0;
    int atTime = 0;  // after kCompareFrames of the run, or at its end when it ended sooner
    int coins = 0;
    std::string gameOver;
};

// A save in `folder`: the intro done, the first playable track, `car` unlocked and chosen, and
// `kind` at `level` with `parts`, equipped or not, unless `bare`.
void MakeSave(const std::filesystem::path& folder, CarsEnum car, EquipmentEnum kind, bool bare, int level = 10,
              int parts = 0, bool equipped = true, int coins = 0) {
    engine::EngineConfig config;
    config.dataFolder = folder;
    engine::Engine engine(config);
    auto cars = LoadCarsTable(engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json").value_or(""));
    ASSERT_NE(cars, nullptr);
    DataController* data = nullptr;
    {
        engine::Engine::ConstructionScope scope(engine);
        data = &engine::GameObject::Create("DataController").AddComponent<DataController>();
        data->CarProps = cars.get();
    }
    data->SetIntroFinishedProp(true);
    data->SetActiveTrack(1);
    CarsData* record = data->AddVehicleToGameData(car);
    ASSERT_NE(record, nullptr);
    record->Access = VehicleAccess::Unlocked;
    data->SetActiveVehicle(car);
    if (!bare) {
        EquipmentData item;
        item.TypeName = kind;
        item.level = level;
        item.Stuck = parts;
        item.Equipped = equipped;
        record->InventoryEquipment.push_back(item);
    }
    data->SetCoinsProperty(coins);
    // The car's second scheme for sale.
    if (std::vector<CarColorSave>* schemes = data->GetCarColorStates(car); schemes && schemes->size() > 1) {
        (*schemes)[1].carColorState = CarColorState::Unlocked;
    }
    ASSERT_TRUE(data->SaveGameData());
}

Outcome Drive(CarsEnum car, EquipmentEnum kind, bool bare) {
    engine::LogCapture quiet;
    testing_support::TempDir folder;
    MakeSave(folder.path(), car, kind, bare);
    RunGame game(folder.path());
    app::Autopilot pilot;
    pilot.Prepare(game.engine);
    bool thumb = false;
    int runFrames = 0, atTime = -1;
    for (int64_t frame = 0; frame < 60000; ++frame) {
        game.engine.Step(RunGame::kFrame);
        if (!pilot.AfterFrame(game.engine, frame, app::Autopilot::kDefaultDriveFrames)) break;
        // The thumb goes down on the nitro button once the button can be reached, and stays.
        const GameManager* run = game.manager();
        const engine::Scene* scene = game.engine.ActiveScene();
        if (run && run->CurrentVehicleProperties && (run->GameRunning || runFrames > 0) && atTime < 0) {
            if (++runFrames == kCompareFrames || !run->GameRunning) atTime = run->Distance;
        }
        if (!thumb && run && run->GameRunning && scene) {
            const ui::TapAim aim = ui::AimAt(game.interface, *scene, "NitroButton");
            if (aim.reaches()) {
                game.interface.InjectPointerDown(aim.point, 3);
                thumb = true;
            }
        }
    }
    EXPECT_FALSE(pilot.failed());
    if (pilot.reports().empty()) return {};
    const app::AutoplayReport& r = pilot.reports().front();
    return {r.distance, atTime < 0 ? r.distance : atTime, r.coinsCollected, r.gameOver};
}

struct FigureCase {
    const char* name;
    EquipmentEnum kind;
    CarsEnum car;
    // What the kind must improve: further, more coins, or only reported.
    enum { Further, MoreCoins, Reported } expect;
};
class EquipmentFigures : public testing::TestWithParam<FigureCase> {};

TEST_P(EquipmentFigures, TopLevelAgainstNoneOnTheFirstPlayableRoad) {
    const FigureCase c = GetParam();
    const Outcome none = Drive(c.car, c.kind, true);
    const Outcome fitted = Drive(c.car, c.kind, false);
    std::printf("figure %-16s %-12s none: %5d m (%5d m at %d s) %4d coins %-9s level 10: %5d m (%5d m) %4d coins %s\n",
                c.name, std::string(ToString(c.car)).c_str(), none.distance, none.atTime, kCompareFrames / 60,
                none.coins, none.gameOver.c_str(), fitted.distance, fitted.atTime, fitted.coins,
                fitted.gameOver.c_str());
    ASSERT_GT(none.distance, 100);
    // Every run ends in a game over well inside the drive budget; one that runs the budget out
    // has a car stuck on the road.
    EXPECT_FALSE(none.gameOver.empty()) << "the car without equipment got stuck";
    EXPECT_FALSE(fitted.gameOver.empty()) << "the car with equipment got stuck";
    if (c.expect == FigureCase::Further) {
        EXPECT_TRUE(fitted.distance > none.distance || fitted.atTime > none.atTime);
        EXPECT_GE(fitted.distance, none.distance);
    } else if (c.expect == FigureCase::MoreCoins) {
        EXPECT_GT(fitted.coins, none.coins);
    }
}

using K = EquipmentEnum;
using Car = CarsEnum;
INSTANTIATE_TEST_SUITE_P(
    Kinds, EquipmentFigures,
    testing::Values(FigureCase{"Magnet", K::Magnet, Car::Tractor, FigureCase::MoreCoins},
                    FigureCase{"Nitro", K::Nitro, Car::VWBeetle, FigureCase::Further},
                    FigureCase{"JerrycanBooster", K::EngineBoostJerrycan, Car::VWT1, FigureCase::Further},
                    FigureCase{"LowFuelBooster", K::LowFuelBoost, Car::Tractor, FigureCase::Further},
                    FigureCase{"FlipBooster", K::EngineBoostFlip, Car::VWBuggy, FigureCase::Reported},
                    FigureCase{"Spikes", K::Spikes, Car::Tractor, FigureCase::Reported},
                    FigureCase{"Flaps", K::FlipForce, Car::Tractor, FigureCase::Reported},
                    FigureCase{"Wings", K::Wings, Car::VWBuggy, FigureCase::Reported},
                    FigureCase{"Spoiler", K::Spoiler, Car::SmartFortwo, FigureCase::Reported},
                    FigureCase{"Ballast", K::CenterOfMass, Car::UAZ469, FigureCase::Reported}),
    [](const auto& info) { return std::string(info.param.name); });

// In the garage the autopilot presses what a player would: the magnet's marked upgrade, then
// equip, then the paint tab and a scheme for sale, then back, then play; the run's line names
// what the car wears and its paint.
TEST(AutopilotEquipment, UpgradesAndFitsWhatTheEquipmentScreenMarks) {
    engine::LogCapture quiet;
    testing_support::TempDir folder;
    MakeSave(folder.path(), CarsEnum::Tractor, EquipmentEnum::Magnet, false, 2, 8, false, 5000);
    RunGame game(folder.path());
    app::Autopilot pilot;
    pilot.Prepare(game.engine);
    engine::Color runPaint{0, 0, 0, 0};
    for (int64_t frame = 0; frame < 60000; ++frame) {
        game.engine.Step(RunGame::kFrame);
        if (!pilot.AfterFrame(game.engine, frame, 600)) break;
        const GameManager* run = game.manager();
        engine::GameObject* car =
            run && run->CurrentVehicleProperties ? run->CurrentVehicleProperties->CurrentCar.Get() : nullptr;
        if (car) runPaint = car_paint::SchemeShownBy(*car).rgb[0];
    }
    ASSERT_FALSE(pilot.failed());
    // The bought scheme is on the car on the road too.
    const CarsPropertiesScriptableObject* cars = CarsPropertiesScriptableObject::Instance();
    ASSERT_NE(cars, nullptr);
    EXPECT_EQ(runPaint, cars->Find(CarsEnum::Tractor)->colors[1].colorR);
    ASSERT_EQ(pilot.reports().size(), 1u);
    const app::AutoplayReport& report = pilot.reports().front();
    ASSERT_EQ(report.equipment.size(), 1u);
    EXPECT_EQ(report.equipment[0], (std::pair<std::string, int>{"Magnet", 3}));
    EXPECT_EQ(report.paint, 1);
    EXPECT_NE(app::ToJson(report).find("\"car\": \"Tractor\", \"equipment\": {\"Magnet\": 3}, \"paint\": 1"),
              std::string::npos)
        << app::ToJson(report);
}

}  // namespace
