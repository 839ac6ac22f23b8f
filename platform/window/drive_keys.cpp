/*
 * Samples the interface's key state into a fresh struct: three fields tell whether a key is held,
 * while nitroPressed catches only the press itself.
 */
#include "platform/window/drive_keys.h"

#include "platform/ui/ui_system.h"

namespace window {

DriveKeys ReadDriveKeys(const ui::UISystem& s) {
    using ui::KeyCode;
    DriveKeys k;
    k.throttle = s.GetKey(KeyCode::RightArrow) || s.GetKey(KeyCode::D);
    k.brake = s.GetKey(KeyCode::LeftArrow) || s.GetKey(KeyCode::A);
    k.nitro = s.GetKey(KeyCode::Space);
    k.nitroPressed = s.GetKeyDown(KeyCode::Space);
    return k;
}

}  // namespace window
