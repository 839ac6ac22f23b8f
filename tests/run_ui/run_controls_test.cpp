// The run's controls: the keys, the on-screen pedals and the nitro button, each on its own claim
// of the scene's pedals; and in the whole game, a player's pedal held through the launch.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/data/car_properties.h"
#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "garage/run/run_controls.h"
#include "garage/run/run_screen.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"
#include "vehicle/car_initial_speed.h"
#include "vehicle/game_manager.h"

namespace {

using engine::GameObject;
using ui::KeyCode;

// Checks the driving controls in four layers: keys read from the UI system, keys and pedals
// sharing one input manager, the nitro button with a small saved game around it, and a whole run.
// Input is injected or sent to a hold control, frames are stepped, and the outcome is read as the
// sign of `vertical` or as a count of hub events. The steps matter, because an injected key takes
// effect only once frames have run. The small worlds build their engine before the UI or the game
// objects that live on it.
constexpr float kFrame = 0.02f;  // one physics step a frame

// ---- the keys

struct KeyCase {
    KeyCode key;
    bool throttle, brake, nitro;
};

class DriveKeyMap : public testing::TestWithParam<KeyCase> {};

// Three steps cover a key's life: the frame it goes down, a second frame with it still held, and
// the frame after its release. For Space, nitroPressed is expected true and then false, while for
// D the throttle is expected true in both of the first two frames.
TEST_P(DriveKeyMap, HeldWhileDownAndReleasedAfter) {
    engine::Engine engine;
    ui::UISystem ui(engine);
    const KeyCase c = GetParam();
    ui.InjectKeyDown(c.key);
    engine.Step(kFrame);
    DriveKeys k = ReadDriveKeys(ui);
    EXPECT_EQ(k.throttle, c.throttle);
    EXPECT_EQ(k.brake, c.brake);
    EXPECT_EQ(k.nitro, c.nitro);
    EXPECT_EQ(k.nitroPressed, c.nitro);
    engine.Step(kFrame);
    k = ReadDriveKeys(ui);
    EXPECT_EQ(k.throttle, c.throttle);
    EXPECT_FALSE(k.nitroPressed);  // only in the frame it went down
    ui.InjectKeyUp(c.key);
    engine.Step(kFrame);
    k = ReadDriveKeys(ui);
    EXPECT_FALSE(k.throttle || k.brake || k.nitro);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DriveKeyMap,
    testing::Values(KeyCase{KeyCode::RightArrow, true, false, false}, KeyCase{KeyCode::D, true, false, false},
                    KeyCase{KeyCode::LeftArrow, false, true, false}, KeyCase{KeyCode::A, false, true, false},
                    KeyCase{KeyCode::Space, false, false, true}, KeyCase{KeyCode::Escape, false, false, false}));

// ---- the keys and the on-screen pedals on one input manager, without a car or a screen

struct Controls {
    // Members are initialised in the order they are declared: the UI system takes the engine, and
    // the keys and pedals take the address of `input`. Moving `input` below them would have them
    // use a reference that is not bound yet.
    engine::Engine engine;
    ui::UISystem ui{engine};
    vehicle_pkg::VehicleInputManager& input =
        GameObject::Create("Inputs").AddComponent<vehicle_pkg::VehicleInputManager>();
    KeyboardPedals& keys = Keyboard();
    PedalButton& gas = Pedal("GasPedal", RunPedal::Throttle);
    PedalButton& brake = Pedal("BrakePedal", RunPedal::Brake);

    KeyboardPedals& Keyboard() {
        auto& k = GameObject::Create("Keys").AddComponent<KeyboardPedals>();
        k.input = &input;
        return k;
    }
    PedalButton& Pedal(const std::string& name, RunPedal which) {
        GameObject& object = GameObject::Create(name);
        // Touch looks this component up and calls it directly, so a pedal object has to have one.
        object.AddComponent<EventTriggerButtonHold>();
        auto& pedal = object.AddComponent<PedalButton>();
        pedal.pedal = which;
        pedal.input = &input;
        return pedal;
    }
    static void Touch(PedalButton& pedal, bool down) {
        ui::PointerEventData event;
        auto* control = pedal.gameObject().GetComponent<EventTriggerButtonHold>();
        if (down) {
            control->OnPointerDown(event);
        } else {
            control->OnPointerUp(event);
        }
    }
    // The keys are read in a frame's update; the next frame's physics step drives with them.
    float Pedal() {
        engine.Step(kFrame);
        engine.Step(kFrame);
        return input.vertical();
    }
};

struct ControlCase {
    std::string name;
    bool throttleKey, brakeKey, gasPedal, brakePedal;
    float pedal;
};
class ControlClaims : public testing::TestWithParam<ControlCase> {};

// Holds the row's sources, checks the value, checks it again thirty frames later, then lets go of
// exactly the same sources. In BothKeysBrake, D and the left arrow are down together and -1 is
// expected, so the brake wins instead of the two cancelling out to 0.
TEST_P(ControlClaims, WhatIsHeldGivesThePedalAndLettingGoGivesNone) {
    Controls c;
    const ControlCase& row = GetParam();
    if (row.throttleKey) c.ui.InjectKeyDown(KeyCode::D);
    if (row.brakeKey) c.ui.InjectKeyDown(KeyCode::LeftArrow);
    if (row.gasPedal) Controls::Touch(c.gas, true);
    if (row.brakePedal) Controls::Touch(c.brake, true);
    EXPECT_FLOAT_EQ(c.Pedal(), row.pedal);
    // Still held many frames later, with nobody pressing again.
    for (int i = 0; i < 30; ++i) c.engine.Step(kFrame);
    EXPECT_FLOAT_EQ(c.input.vertical(), row.pedal);

    if (row.throttleKey) c.ui.InjectKeyUp(KeyCode::D);
    if (row.brakeKey) c.ui.InjectKeyUp(KeyCode::LeftArrow);
    if (row.gasPedal) Controls::Touch(c.gas, false);
    if (row.brakePedal) Controls::Touch(c.brake, false);
    EXPECT_FLOAT_EQ(c.Pedal(), 0.0f);
}

// In the mixed rows the brake wins over the throttle whether a key or a pedal holds it, while two
// throttle sources together still give 1 and not 2.
INSTANTIATE_TEST_SUITE_P(Controls, ControlClaims,
                         testing::Values(ControlCase{"ThrottleKey", true, false, false, false, 1.0f},
                                         ControlCase{"BrakeKey", false, true, false, false, -1.0f},
                                         ControlCase{"BothKeysBrake", true, true, false, false, -1.0f},
                                         ControlCase{"GasPedal", false, false, true, false, 1.0f},
                                         ControlCase{"BrakePedal", false, false, false, true, -1.0f},
                                         ControlCase{"BrakePedalBeatsTheThrottleKey", true, false, false, true, -1.0f},
                                         ControlCase{"BrakeKeyBeatsTheGasPedal", false, true, true, false, -1.0f},
                                         ControlCase{"KeyAndPedalTogether", true, false, true, false, 1.0f}),
                         [](const testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

// Each source has its own claim, so releasing D leaves the 1 that comes from the gas pedal. The
// later steps take pedals away without any OnPointerUp: destroying or switching off a held pedal
// has to drop its claim, or the car would keep driving with nobody touching it.
TEST(ControlClaims, OneSourceLettingGoLeavesTheOtherAndAGonePedalLetsGo) {
    Controls c;
    c.ui.InjectKeyDown(KeyCode::D);
    Controls::Touch(c.gas, true);
    EXPECT_FLOAT_EQ(c.Pedal(), 1.0f);
    c.ui.InjectKeyUp(KeyCode::D);
    EXPECT_FLOAT_EQ(c.Pedal(), 1.0f);  // the finger is still on the gas pedal

    // From here on `c.gas` refers to a destroyed component, so the rest of the test uses only the
    // brake.
    c.engine.DestroyImmediate(&c.gas.gameObject());
    EXPECT_FLOAT_EQ(c.Pedal(), 0.0f);

    Controls::Touch(c.brake, true);
    EXPECT_FLOAT_EQ(c.Pedal(), -1.0f);
    c.brake.gameObject().SetActive(false);  // a pedal switched off while held
    EXPECT_FLOAT_EQ(c.Pedal(), 0.0f);
}

// ---- the nitro button

// A save whose active car has a nitro record or not, the game's car table, the hub, and the
// button on its hold control. The car is one that can carry nitro, unless `car` says otherwise.
struct NitroWorld {
    // Builds the world from the bottom up: the save data, the car table, a save with exactly one
    // car, which is made active, then the hub and the button. `equipped` counts only together with
    // `carriesNitro`, as no nitro record is added otherwise.
    NitroWorld(bool carriesNitro, bool equipped, CarsEnum carType = CarsEnum::VWBeetle) {
        {
            // The folder is set while the construction scope is still open, and the inner block
            // closes that scope before DataController::Instance() is used below.
            engine::Engine::ConstructionScope scope(engine);
            GameObject::Create("Data").AddComponent<DataController>().dataFolder = folder.path();
        }
        // The table is added only if the file can be read and parsed; otherwise the constructor
        // carries on without it.
        if (auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/cars.json")) {
            if (auto table = LoadCarsTable(*text)) engine.assets().Add(std::move(table));
        }
        DataController& data = *DataController::Instance();
        CarsData car;
        car.CarType = carType;
        if (carriesNitro) {
            EquipmentData nitro;
            nitro.TypeName = EquipmentEnum::Nitro;
            nitro.Equipped = equipped;
            car.InventoryEquipment.push_back(nitro);
        }
        data.GameData.VehiclesData = {car};
        data.SetActiveVehicle(carType);
        auto& hub = GameObject::Create("Hub").AddComponent<EventTriggerCreator>();
        // The handlers count into this object through `this`, so a NitroWorld has to stay where it
        // was built for as long as its engine runs.
        hub.NitroDownEvent.Add([this] { ++down; });
        hub.NitroUpEvent.Add([this] { ++up; });
        GameObject& object = GameObject::Create("NitroButton");
        control = &object.AddComponent<EventTriggerButtonHold>();
        button = &object.AddComponent<NitroButton>();
        engine.Step(kFrame);
    }

    testing_support::TempDir folder;
    // The order of declaration sets the lifetimes: the engine is destroyed before the log capture
    // and the temporary folder, so both are still there while it shuts down.
    engine::LogCapture quiet;
    engine::Engine engine;
    EventTriggerButtonHold* control = nullptr;
    NitroButton* button = nullptr;
    int down = 0, up = 0;
};

struct NitroCase {
    bool carriesNitro, equipped, shown;
};
class NitroButtonShown : public testing::TestWithParam<NitroCase> {};

TEST_P(NitroButtonShown, OnlyForACarWithNitroEquipped) {
    const NitroCase c = GetParam();
    NitroWorld world(c.carriesNitro, c.equipped);
    EXPECT_EQ(world.button->gameObject().activeSelf(), c.shown);
}

// A tampered save can equip nitro on a car that has no place for it: there is no nitro to press.
TEST(NitroButton, HiddenForNitroSavedOnACarThatCannotCarryIt) {
    // These are the same two flags as in the row that expects a visible button, so the car type
    // alone makes the difference.
    NitroWorld world(true, true, CarsEnum::Tractor);
    EXPECT_FALSE(world.button->gameObject().activeSelf());
}

// The rows are no nitro record, a record that is not equipped, and an equipped one; only the last
// shows the button.
INSTANTIATE_TEST_SUITE_P(Controls, NitroButtonShown,
                         testing::Values(NitroCase{false, false, false}, NitroCase{true, false, false},
                                         NitroCase{true, true, true}));

TEST(NitroButton, HeldItSendsNitroDownEveryFrameAndNitroUpOnce) {
    NitroWorld world(true, true);
    ASSERT_TRUE(world.button->gameObject().activeSelf());
    ui::PointerEventData event;
    world.control->OnPointerDown(event);
    for (int i = 0; i < 4; ++i) world.engine.Step(kFrame);
    world.control->OnPointerUp(event);
    // The counts are read after this step, so a second up event sent in the frame after the
    // release would fail the test.
    world.engine.Step(kFrame);
    EXPECT_EQ(world.down, 5);  // the frame of the press and the four after it
    EXPECT_EQ(world.up, 1);
}

// ---- in the whole game: a pedal held through the launch

struct HandOverCase {
    std::string name;
    bool key;  // a key, else the on-screen pedal
    bool brake;
};
class LaunchHandOver : public testing::TestWithParam<HandOverCase> {};

// Holds one control from the start of the launch until after the launch has let go of its own
// throttle. For BrakeKey, A goes down and -1 is expected from the third frame on, although the
// launch is still holding the throttle; it must still be -1 thirty frames after the launch ends,
// and 0 once A is released.
TEST_P(LaunchHandOver, APedalHeldThroughTheLaunchStaysDownAfterIt) {
    testing_support::TempDir folder;
    auto game = std::make_unique<tw_test::RunGame>(folder.path());
    ASSERT_TRUE(game->EnterLevel());
    const CarInitialSpeed* launch = game->engine.FindObjectOfType<CarInitialSpeed>();
    ASSERT_NE(launch, nullptr);
    ASSERT_TRUE(launch->holdingThrottle()) << "the run starts with the launch holding the throttle";
    const vehicle_pkg::VehicleController* car =
        game->manager()->CurrentVehicleProperties->ActiveVehicleController.Get();
    ASSERT_NE(car, nullptr);

    const HandOverCase& c = GetParam();
    const KeyCode key = c.brake ? KeyCode::A : KeyCode::RightArrow;
    const std::string pedal = c.brake ? "BrakePedal" : "GasPedal";
    if (c.key) {
        game->interface.InjectKeyDown(key);
    } else {
        ASSERT_TRUE(game->Press(pedal));
    }
    const float held = c.brake ? -1.0f : 1.0f;
    int frames = 0;
    // The limit of 600 frames ends the loop if the launch never lets go; the assertion after it
    // then fails instead of the test hanging.
    for (; launch->holdingThrottle() && frames < 600; ++frames) {
        game->Frames(1);
        // The first two frames go unchecked, because a key is read in one frame's update and
        // drives the physics step of the next.
        if (frames >= 2) {
            ASSERT_EQ(car->input->vertical, held) << "frame " << frames << " of the launch";
        }
    }
    ASSERT_FALSE(launch->holdingThrottle());
    game->Frames(30);
    EXPECT_EQ(car->input->vertical, held) << "after the launch let go";

    if (c.key) {
        game->interface.InjectKeyUp(key);
        // A key's release, like its press, is noticed only when frames run, so two are stepped
        // before the value is read.
        game->Frames(2);
    } else {
        game->Release(pedal);
    }
    EXPECT_EQ(car->input->vertical, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Controls, LaunchHandOver,
                         testing::Values(HandOverCase{"GasPedal", false, false},
                                         HandOverCase{"BrakePedal", false, true},
                                         HandOverCase{"ThrottleKey", true, false},
                                         HandOverCase{"BrakeKey", true, true}),
                         [](const testing::TestParamInfo<HandOverCase>& info) { return info.param.name; });

}  // namespace
