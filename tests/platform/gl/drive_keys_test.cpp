// The run's keys, read from the interface's key state the window feeds.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/ui_system.h"
#include "platform/window/drive_keys.h"

namespace {

struct KeyCase {
    ui::KeyCode key;
    bool throttle, brake, nitro;
};

class DriveKeyMap : public testing::TestWithParam<KeyCase> {};

TEST_P(DriveKeyMap, HeldWhileDownAndReleasedAfter) {
    engine::Engine engine;
    ui::UISystem ui(engine);
    const KeyCase c = GetParam();
    ui.InjectKeyDown(c.key);
    engine.Step(1.0f / 60.0f);
    window::DriveKeys k = window::ReadDriveKeys(ui);
    EXPECT_EQ(k.throttle, c.throttle);
    EXPECT_EQ(k.brake, c.brake);
    EXPECT_EQ(k.nitro, c.nitro);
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
