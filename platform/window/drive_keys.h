#pragma once
// The run's keyboard: right arrow or D is the throttle, left arrow or A the brake, space the
// nitro; Escape is the back key the interface already handles. Keys reach the interface from
// the window (or from tests), and the run reads them through here, so the same keys work in a
// window and in a scripted headless run.

namespace ui {
class UISystem;
}

namespace window {

struct DriveKeys {
    bool throttle = false;
    bool brake = false;
    bool nitro = false;
    bool nitroPressed = false;  // went down this frame
};

DriveKeys ReadDriveKeys(const ui::UISystem& system);

}  // namespace window
