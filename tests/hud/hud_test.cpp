// The heads-up display's pieces on a bare run: a run manager with its stunt detector, the texts
// of the game, and a car stand-in for the bars. No physics: the values the pieces read are set.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/data/car_properties.h"
#include "garage/run/run_screen.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"
#include "vehicle/fuel_by_time.h"
#include "vehicle/game_manager.h"
#include "vehicle/hud/run_hud.h"
#include "vehicle/stunt_detector.h"

namespace {

using engine::GameObject;
using localization::LocalizedString;

// Builds small display elements under one canvas, feeds them values or detector events, steps the
// engine in fixed frames of 1/60 s and reads back what the elements show. The run state lives in
// one manager object that the fixture creates and the tests write to directly. Changes in the
// stunt text, the read-outs and the bars are mostly checked after a frame has passed, so a test
// sets a value, steps, then asserts. The fuel fixture adds a car with a paused tank on top of the
// common set-up, and the last tests drive controls with injected pointer events or call a screen's
// handler directly.
constexpr float kFrame = 1.0f / 60.0f;

// Common ground for the tests: an active scene, the loaded texts, a manager linked to a detector,
// and a canvas for the elements. The raw pointers are borrowed from the engine's objects and are
// null until SetUp has run.
class Hud : public testing::Test {
protected:
    void SetUp() override {
        engine.SetActiveScene(&engine.CreateScene("LevelScene"));
        engine.assets().SetRoot(TW_ASSETS_DIR);
        // The expected strings, such as "Jump 5m", come from these loaded texts. A fatal failure
        // here leaves SetUp, and googletest then skips the test body.
        ASSERT_TRUE(localization::Localization::Current()->LoadFromAssets(engine.assets()));
        manager = &GameObject::Create("GameManager").AddComponent<GameManager>();
        stunts = &GameObject::Create("StuntDetector").AddComponent<StuntDetector>();
        manager->StuntsDetector = stunts;
        canvas = &ui::CreateUIObject("Canvas");
        canvas->AddComponent<ui::Canvas>();
    }
    GameObject& Element(const std::string& name) { return ui::CreateUIObject(name, &canvas->transform()); }
    // The text and the meter letter are set before the first step, and one frame passes before the
    // display is returned, so the events a test raises arrive at a display that has already been
    // stepped.
    StuntDisplay& MakeStuntDisplay() {
        GameObject& object = Element("Stunt");
        auto& text = object.AddComponent<ui::Text>();
        auto& display = object.AddComponent<StuntDisplay>();
        display.textMesh = &text;
        display.meterLetter = LocalizedString("UI Meter Letter");
        Frames(1);
        return display;
    }
    // Time moves only through these steps: 15 calls of Step make a quarter of a second of unscaled
    // time.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }

    // Must stay declared before the UI system, which is built from it: members are constructed in
    // this order and destroyed in reverse, so the engine outlives its user.
    engine::Engine engine;
    ui::UISystem interface { engine };
    GameManager* manager = nullptr;
    StuntDetector* stunts = nullptr;
    GameObject* canvas = nullptr;
};

// ---- stunt text

struct StuntCase {
    // Becomes the suffix of the generated test's name, so it has to be unique within the list and
    // made of characters googletest accepts there, with no spaces or dashes.
    const char* name;
    int jump, wheelie, stoppie, flipCount;
    const char* text;
};

class StuntText : public Hud, public testing::WithParamInterface<StuntCase> {};

// Raises the events of one case, lets a frame rebuild the text, then compares. The three distance
// events are sent even when their distance is 0; a flip event is sent only for a count above 0.
TEST_P(StuntText, ReadsAsThePlayerSeesIt) {
    StuntDisplay& display = MakeStuntDisplay();
    const ui::Text& text = *display.textMesh;
    const StuntCase& c = GetParam();
    DistanceDependsStunts record;
    record.Distance = c.jump;
    stunts->JumpDetectEvent.Invoke(record, LocalizedString("UI Stunt Jump"));
    record.Distance = c.wheelie;
    stunts->WheelieDetectEvent.Invoke(record, LocalizedString("UI Stunt Wheelie"));
    record.Distance = c.stoppie;
    stunts->StoppieDetectEvent.Invoke(record, LocalizedString("UI Stunt Stoppie"));
    if (c.flipCount > 0) {
        Flip flip{StuntEnum::BackFlip};
        flip.Count = c.flipCount;
        stunts->FlipDetectEvent.Invoke(flip, LocalizedString("UI Stunt Back Flip"));
    }
    Frames(1);
    // The words are compared only while the display is shown, because a hidden one may still hold
    // its previous text.
    EXPECT_EQ(display.shown(), std::string(c.text) != "");
    if (display.shown()) {
        EXPECT_EQ(text.text(), c.text);
    }
}

// The pairs around a limit pin it down: a jump needs 5 where 4 is too short, while a stoppie
// already counts at 4 and not at 3. A flip gets its count only from the second on, giving "Back
// flip x2". A jump and a flip are joined by " + ", but a wheelie of 6 and a stoppie of 5 run
// together.
INSTANTIATE_TEST_SUITE_P(
    Hud, StuntText,
    testing::Values(StuntCase{"JumpOfFourIsNotShown", 4, 0, 0, 0, ""}, StuntCase{"JumpOfFive", 5, 0, 0, 0, "Jump 5m"},
                    StuntCase{"StoppieOfFour", 0, 0, 4, 0, "Stoppie 4m"},
                    StuntCase{"StoppieOfThreeIsNot", 0, 0, 3, 0, ""}, StuntCase{"WheelieOfFourIsNot", 0, 4, 0, 0, ""},
                    StuntCase{"OneFlip", 0, 0, 0, 1, "Back flip"}, StuntCase{"SecondFlip", 0, 0, 0, 2, "Back flip x2"},
                    StuntCase{"JumpAndFlip", 12, 0, 0, 1, "Jump 12m + Back flip"},
                    StuntCase{"WheelieThenStoppieWithoutSeparator", 0, 6, 5, 0, "Wheelie 6mStoppie 5m"}),
    [](const testing::TestParamInfo<StuntCase>& info) { return info.param.name; });

// Takes one display through show, hide, show again and the end of the run. An event changes what
// is to be shown, and the following frame applies it.
TEST_F(Hud, StuntTextShowsAndHidesOnlyOnTheChangeAndGoesAtGameOver) {
    StuntDisplay& display = MakeStuntDisplay();
    const ui::Text& text = *display.textMesh;
    DistanceDependsStunts record;
    record.Distance = 8;
    stunts->JumpDetectEvent.Invoke(record, LocalizedString("UI Stunt Jump"));
    Frames(1);
    EXPECT_TRUE(display.shown());
    EXPECT_TRUE(text.enabled());
    // The detector's closing event (distance 0) empties the piece; the old words stay for the fade.
    record.Distance = 0;
    stunts->JumpDetectEvent.Invoke(record, LocalizedString("UI Stunt Jump"));
    Frames(1);
    EXPECT_FALSE(display.shown());
    EXPECT_EQ(text.text(), "Jump 8m");
    record.Distance = 9;
    stunts->JumpDetectEvent.Invoke(record, LocalizedString("UI Stunt Jump"));
    Frames(1);
    EXPECT_TRUE(display.shown());
    // The jump of 9 has had no closing event, so a rebuild after this point would bring its words
    // back. The display is expected to hide within this call, before another frame runs.
    manager->GameOver(GameOverCasesEnum::RolledOver);
    EXPECT_FALSE(display.shown());
    // Once the run is over the text is no longer rebuilt.
    Frames(2);
    EXPECT_FALSE(display.shown());
}

// ---- distance read-outs

TEST_F(Hud, TheDistanceIsRefreshedOnTheGameClock) {
    GameObject& object = Element("Distance");
    auto& text = object.AddComponent<ui::Text>();
    object.AddComponent<Distance>().meterLetter = LocalizedString("UI Meter Letter");
    manager->Distance = 12;
    Frames(1);
    EXPECT_EQ(text.text(), "12m");
    manager->Distance = 30;
    Frames(14);
    EXPECT_EQ(text.text(), "12m");
    Frames(2);
    EXPECT_EQ(text.text(), "30m");
    // A slowed clock slows the refresh with it: half speed, half as often.
    engine::Time::SetTimeScale(0.5f);
    manager->Distance = 40;
    // At half speed 20 frames are worth 10, too few for a refresh, though an unscaled clock would
    // have had one. The 14 that follow bring the total to 34, worth 17, which is enough.
    Frames(20);
    EXPECT_EQ(text.text(), "30m");
    Frames(14);
    EXPECT_EQ(text.text(), "40m");
    engine::Time::SetTimeScale(1.0f);
}

// The target of 500 is not in progress and is skipped, so the count starts at 1000. Reaching a
// limit exactly shows 0 and keeps the target; one more metre passes it.
TEST_F(Hud, TheTargetCountsDownAndMovesOnToTheNextOneInProgress) {
    GameObject& object = Element("Target");
    object.AddComponent<ui::Text>();
    auto& label = object.AddComponent<localization::LocalizedText>();
    label.SetText(LocalizedString("UI Distance To Target"));
    auto& target = object.AddComponent<DistanceToTarget>();
    target._quests = std::make_shared<std::vector<DistanceTarget>>(
        std::vector<DistanceTarget>{{500, false}, {1000, true}, {1500, true}});
    const std::string flag = target.targetDistanceFlag;
    // The flag names a sprite of the game's sheet: an unknown one shows as a missing glyph.
    const size_t open = flag.find('"'), close = flag.rfind('"');
    // With no quote both searches return npos, and with a single quote both return the same
    // position, so this one check covers either case before the name is cut out.
    ASSERT_LT(open, close) << flag;
    const std::string sprite = flag.substr(open + 1, close - open - 1);
    const std::string sheet = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json").value_or("");
    EXPECT_NE(sheet.find("\"name\": \"" + sprite + "\""), std::string::npos) << sprite;
    Frames(1);
    ASSERT_NE(target.quest(), nullptr);
    EXPECT_EQ(label.arguments(), std::vector<std::string>{flag + "1000"});
    manager->Distance = 1000;
    Frames(16);
    EXPECT_EQ(label.arguments(), std::vector<std::string>{flag + "0"});
    manager->Distance = 1001;
    Frames(16);
    ASSERT_NE(target.quest(), nullptr);
    EXPECT_EQ(target.quest()->Limit, 1500);
    Frames(16);
    // 1500 - 1001 = 499. The new target is checked one refresh earlier than its text, which leaves
    // time for the label to be written again.
    EXPECT_EQ(label.arguments(), std::vector<std::string>{flag + "499"});
    manager->Distance = 1600;
    // Two refreshes' worth of frames, to pass the last target and then find no other, after which
    // the whole object is switched off.
    Frames(32);
    EXPECT_FALSE(object.activeSelf());
}

TEST_F(Hud, WithoutTargetsOrWithABrokenOneTheTargetHidesItself) {
    GameObject& none = Element("NoTargets");
    none.AddComponent<localization::LocalizedText>();
    none.AddComponent<DistanceToTarget>();
    GameObject& broken = Element("Broken");
    broken.AddComponent<ui::Text>();
    auto& label = broken.AddComponent<localization::LocalizedText>();
    auto& target = broken.AddComponent<DistanceToTarget>();
    // At distance 0 the car is already beyond -20, so one frame is enough both to write the label
    // and to hide the object. The label's arguments can still be read while it is inactive.
    target._quests = std::make_shared<std::vector<DistanceTarget>>(std::vector<DistanceTarget>{{-20, true}});
    manager->Distance = 0;
    Frames(1);
    EXPECT_FALSE(none.activeSelf());
    // A negative limit from the data shows 0 and counts as passed.
    EXPECT_EQ(label.arguments(), std::vector<std::string>{target.targetDistanceFlag + "0"});
    EXPECT_FALSE(broken.activeSelf());
}

// ---- fuel and nitro

class FuelBars : public Hud {
protected:
    void SetUp() override {
        Hud::SetUp();
        // Holds the log until this SetUp returns; tests that step frames with the car open their
        // own capture.
        engine::LogCapture quiet(false);  // the stand-in car has no body
        carObject = &GameObject::Create("Car");
        car = &carObject->AddComponent<vehicle_pkg::VehicleController>();
        auto tank = std::make_unique<FuelByTime>();
        // Keeps the amounts a test sets unchanged while frames pass. At exactly 1.5 even a tiny
        // drain would cross the warning threshold.
        tank->Pause();
        tank->capacity = 10.0f;
        // Taken before the move, after which the local pointer is empty. The car owns the tank, so
        // this stays valid only while the car keeps it.
        fuel = tank.get();
        car->fuel = std::move(tank);
        carObject->AddComponent<VehicleFuelNitro>();
        auto properties = std::make_shared<ActiveVehicleProperties>();
        properties->ActiveVehicleController = car;
        manager->CurrentVehicleProperties = properties;

        GameObject& hud = Element("Bars");
        bars = &hud.AddComponent<UIFuelNitro>();
        fuelBar = &Element("Fuel").AddComponent<ui::Image>();
        nitroBar = &Element("Nitro").AddComponent<ui::Image>();
        warning = &Element("Warning");
        bars->fuelProgressBar = fuelBar;
        bars->nitroProgressBar = nitroBar;
        bars->outOfFuel = warning;
        // Starts hidden, so a warning seen later was switched on by the bars.
        warning->SetActive(false);
    }
    // The bar's fill is its horizontal scale: 6 in a tank of 10 gives 0.6.
    float FuelScale() const { return fuelBar->transform().localScale().x; }
    float NitroScale() const { return nitroBar->transform().localScale().x; }

    GameObject* carObject = nullptr;
    vehicle_pkg::VehicleController* car = nullptr;
    FuelByTime* fuel = nullptr;
    UIFuelNitro* bars = nullptr;
    ui::Image* fuelBar = nullptr;
    ui::Image* nitroBar = nullptr;
    GameObject* warning = nullptr;
};

// Crosses the threshold in both directions: 1.5 gives no warning, 1.49 does, a refill to 10 clears
// it and 0.5 brings it back.
TEST_F(FuelBars, BarsFollowTheTankAndTheWarningStartsBelowTheThreshold) {
    engine::LogCapture quiet(false);
    fuel->amount = 6.0f;
    car->engine.forcedInduction.nitroAmount = 25.0f;
    Frames(1);
    EXPECT_NEAR(FuelScale(), 0.6f, 1e-4f);
    EXPECT_NEAR(NitroScale(), 0.25f, 1e-4f);
    EXPECT_FALSE(warning->activeSelf());
    fuel->amount = 1.5f;  // exactly the threshold: no warning
    Frames(1);
    EXPECT_FALSE(bars->warning());
    fuel->amount = 1.49f;
    Frames(1);
    EXPECT_TRUE(bars->warning());
    EXPECT_TRUE(warning->activeSelf());
    fuel->amount = 10.0f;  // a jerrycan
    Frames(1);
    EXPECT_FALSE(warning->activeSelf());
    fuel->amount = 0.5f;
    Frames(1);
    EXPECT_TRUE(warning->activeSelf());
    // The amount is still 0.5, so the tank alone would keep the warning on; the end of the run has
    // to take it away.
    manager->GameOver(GameOverCasesEnum::OutOfFuel);
    Frames(1);
    EXPECT_FALSE(warning->activeSelf());
}

// Dividing 3 or 5 by a size of 0 would give infinity as a scale; the bars must show exactly 0
// instead.
TEST_F(FuelBars, ATankOrReserveOfNoSizeAndABrokenCurveShowEmptyBars) {
    engine::LogCapture quiet(false);
    fuel->capacity = 0.0f;
    fuel->amount = 3.0f;
    car->engine.forcedInduction.maxNitroAmount = 0.0f;
    car->engine.forcedInduction.nitroAmount = 5.0f;
    Frames(1);
    EXPECT_EQ(FuelScale(), 0.0f);
    EXPECT_EQ(NitroScale(), 0.0f);
    // A usable size again, so the NaN amount is the only thing wrong. A NaN that reached the scale
    // would fail the comparison, since it equals nothing, not even itself.
    car->engine.forcedInduction.maxNitroAmount = 100.0f;
    car->engine.forcedInduction.nitroAmount = std::numeric_limits<float>::quiet_NaN();
    Frames(1);
    EXPECT_EQ(NitroScale(), 0.0f);
}

TEST_F(FuelBars, TheBarTakesTheLookOfTheCarsPowerType) {
    const auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json");
    ASSERT_TRUE(text);
    auto table = LoadCarsTable(*text);
    ASSERT_NE(table, nullptr);
    const PowerTypeProperties* electric = table->PowerTypesProps.Find(PowerType::Electric);
    ASSERT_NE(electric, nullptr);
    CarProperties record;
    record.powerType = PowerType::Electric;
    // The entry found above is read again after this move, so the table must stay alive at the
    // same address once the assets hold it.
    engine.assets().Add(std::move(table));
    ui::Image& icon = Element("Icon").AddComponent<ui::Image>();
    bars->fuelProgressIcon = &icon;
    auto properties = std::make_shared<ActiveVehicleProperties>();
    // Points at a local record, which must outlive each use of these properties.
    properties->VehicleProperties = &record;
    bars->OnCarSpawned(properties);
    EXPECT_EQ(fuelBar->color, electric->Color);
    EXPECT_EQ(icon.sprite, electric->SmallIcon);
}

// ---- press and hold

TEST_F(Hud, AHeldControlThatStopsTakingThePointerLetsGoByItself) {
    canvas->AddComponent<ui::CanvasScaler>();
    GameObject& pedal = Element("Pedal");
    auto& image = pedal.AddComponent<ui::Image>();
    auto& control = pedal.AddComponent<EventTriggerButtonHold>();
    int downs = 0, holds = 0, ups = 0;
    control.pointerDownEvent.Add([&](ui::PointerEventData&) { ++downs; });
    control.holdEvent.Add([&] { ++holds; });
    control.pointerUpEvent.Add([&](ui::PointerEventData&) { ++ups; });
    Frames(1);
    const glm::vec2 at = pedal.GetComponent<ui::RectTransform>()->ScreenRect().center();
    interface.InjectPointerDown(at, 0);
    Frames(1);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(control.hold);
    Frames(3);
    // A lower bound, as the frame of the press may already have counted as held.
    EXPECT_GE(holds, 3);
    image.raycastTarget = false;  // disabled under the finger
    Frames(1);
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(control.hold);
    // Taken after the release, so an equal count three frames later shows that holding has really
    // stopped.
    const int heldFor = holds;
    Frames(3);
    EXPECT_EQ(holds, heldFor);
}

// The guard catches the exception and logs the given name with its message, so it does not reach
// the button or the frame loop.
TEST_F(Hud, AButtonActionThatFailsIsLoggedAndTheNextClickStillWorks) {
    canvas->AddComponent<ui::CanvasScaler>();
    GameObject& object = Element("Button");
    object.AddComponent<ui::Image>();
    auto& button = object.AddComponent<ui::Button>();
    int clicks = 0;
    bool fail = true;
    button.onClick.Add([&] {
        GuardedClick("test button", [&] {
            // Counted before the throw, so the failed click and the good one add up to 2.
            ++clicks;
            if (fail) throw std::runtime_error("no car list");
        });
    });
    Frames(1);
    const glm::vec2 at = object.GetComponent<ui::RectTransform>()->ScreenRect().center();
    // Opened before the click, so that the failure is logged while the capture is active.
    engine::LogCapture log(false);
    interface.InjectPointerDown(at, 0);
    interface.InjectPointerUp(at, 0);
    Frames(1);
    EXPECT_TRUE(log.Contains("test button failed: no car list"));
    fail = false;
    interface.InjectPointerDown(at, 0);
    interface.InjectPointerUp(at, 0);
    Frames(1);
    EXPECT_EQ(clicks, 2);
}

// The fixture creates no scene controller, so the handler has nowhere to go: it must log that and
// leave the run going through the next frame.
TEST_F(Hud, WithoutASceneControllerTheGarageButtonLogsAndTheRunGoesOn) {
    auto& screen = GameObject::Create("Screen").AddComponent<UIManager>();
    screen.GManager = manager;
    Frames(1);
    engine::LogCapture log(false);
    screen.OnClickToGarage();
    EXPECT_TRUE(log.Contains("no scene controller"));
    Frames(1);
    EXPECT_TRUE(manager->GameRunning);
}

}  // namespace
