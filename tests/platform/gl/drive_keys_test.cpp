// The run's keys, read from the interface's key state the window feeds.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/ui_system.h"
#include "platform/window/drive_keys.h"
#include "platform/window/keyboard_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input_manager.h"

namespace {

// One key and the controls it must hold down; a row with all three false is a key that drives
// nothing.
struct KeyCase {
    ui::KeyCode key;
    bool throttle, brake, nitro;
};

class DriveKeyMap : public testing::TestWithParam<KeyCase> {};

TEST_P(DriveKeyMap, HeldWhileDownAndReleasedAfter) {
    engine::Engine engine;
    // Built on the engine, so it is declared after it and destroyed before it.
    ui::UISystem ui(engine);
    const KeyCase c = GetParam();
    ui.InjectKeyDown(c.key);
    // An injected key is read only after a step, so each press or release here is followed by one.
    engine.Step(1.0f / 60.0f);
    window::DriveKeys k = window::ReadDriveKeys(ui);
    EXPECT_EQ(k.throttle, c.throttle);
    EXPECT_EQ(k.brake, c.brake);
    EXPECT_EQ(k.nitro, c.nitro);
    // On the first frame the press and the hold agree; from the second on only the hold remains,
    // so keeping the key down does not count as a new press.
    EXPECT_EQ(k.nitroPressed, c.nitro);
    engine.Step(1.0f / 60.0f);
    k = window::ReadDriveKeys(ui);
    EXPECT_EQ(k.throttle, c.throttle);
    EXPECT_FALSE(k.nitroPressed);  // only in the frame it went down
    ui.InjectKeyUp(c.key);
    engine.Step(1.0f / 60.0f);
    k = window::ReadDriveKeys(ui);
    EXPECT_FALSE(k.throttle || k.brake || k.nitro);
}

INSTANTIATE_TEST_SUITE_P(Window, DriveKeyMap,
                         testing::Values(KeyCase{ui::KeyCode::RightArrow, true, false, false},
                                         KeyCase{ui::KeyCode::D, true, false, false},
                                         KeyCase{ui::KeyCode::LeftArrow, false, true, false},
                                         KeyCase{ui::KeyCode::A, false, true, false},
                                         KeyCase{ui::KeyCode::Space, false, false, true},
                                         KeyCase{ui::KeyCode::Escape, false, false, false}));

}  // namespace

namespace {

// Follows a key from the interface through the driver and the input manager to the car's vertical
// axis, where throttle is positive and brake negative.
TEST(KeyboardDriver, TheKeysWorkThePedalsOfTheRunsCar) {
    engine::Engine engine;
    ui::UISystem ui(engine);
    auto& input = engine::GameObject::Create("VehicleInputManager").AddComponent<vehicle_pkg::VehicleInputManager>();
    auto& car = engine::GameObject::Create("Car").AddComponent<vehicle_pkg::VehicleController>();
    input.SetVehicle(&car);
    // The driver is handed neither the interface nor the input manager; it has to reach both by
    // itself.
    engine::GameObject::Create("KeyboardDriver").AddComponent<window::KeyboardDriver>();
    engine.Step(1.0f / 60.0f);
    // The car has its input after this first step, and the checks below read through that pointer.
    ASSERT_NE(car.input, nullptr);

    ui.InjectKeyDown(ui::KeyCode::D);
    engine.Step(1.0f / 60.0f);
    EXPECT_GT(car.input->vertical, 0.0f);
    ui.InjectKeyUp(ui::KeyCode::D);
    // Release and press fall in the same frame, so the axis must swing straight from positive to
    // negative.
    ui.InjectKeyDown(ui::KeyCode::LeftArrow);
    engine.Step(1.0f / 60.0f);
    EXPECT_LT(car.input->vertical, 0.0f);
    ui.InjectKeyUp(ui::KeyCode::LeftArrow);
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(car.input->vertical, 0.0f);

    input.ThrottleDown();  // an on-screen pedal: the idle keyboard leaves it alone
    engine.Step(1.0f / 60.0f);
    EXPECT_GT(car.input->vertical, 0.0f);
}

}  // namespace
