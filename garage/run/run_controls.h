#pragma once
// The run's controls: the keyboard of a desktop, the on-screen pedals and the nitro button.
//
// Every pedal source holds a claim of its own on the scene's input manager, which combines them
// (brake beats throttle) into the one pedal the car gets; none of them re-presses to win, and a
// control that is switched off or destroyed lets go of its pedal.
//
// Keys: right arrow or D is the throttle, left arrow or A the brake, space the nitro; Escape is
// the back key the interface already handles. Keys reach the interface from the window (or from
// tests), so the same keys work in a window and in a scripted headless run.

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/vehicle/vehicle_input_manager.h"

namespace ui {
class UISystem;
}
class EventTriggerButtonHold;

struct DriveKeys {
    bool throttle = false;
    bool brake = false;
    bool nitro = false;
    bool nitroPressed = false;  // went down this frame
};

DriveKeys ReadDriveKeys(const ui::UISystem& system);

// The keyboard's pedals. Reads the keys every frame and changes its claim only when they change;
// holds no claim while neither pedal key is down.
class KeyboardPedals : public engine::Component {
public:
    engine::Ref<vehicle_pkg::VehicleInputManager> input;

    void Update() override;
    void OnDisable() override;

private:
    vehicle_pkg::PedalClaim claim_;
    bool throttle_ = false;
    bool brake_ = false;
};

enum class RunPedal { Throttle, Brake };

// An on-screen pedal, on the object of its press-and-hold control: down from the press until the
// finger lifts (or the control lets go by itself when it is disabled while held).
class PedalButton : public engine::Component {
public:
    RunPedal pedal = RunPedal::Throttle;
    engine::Ref<vehicle_pkg::VehicleInputManager> input;

    // Binds itself to the hold control on the same object.
    void Awake() override;
    void OnDisable() override;

    void Press();
    void Lift();
    bool pressed() const { return claim_.active(); }

private:
    vehicle_pkg::PedalClaim claim_;
};

// The nitro button, on the object of its press-and-hold control: the hub's nitro-down every frame
// it is held, nitro-up when it is let go. The equipped nitro listens to these. When the run starts
// the button hides itself unless the player's car has nitro equipped.
class NitroButton : public engine::Component {
public:
    // After the scene's own set-up (the intro picks its car and equipment when it starts).
    static constexpr int kExecutionOrder = 10;

    void Awake() override;
    void Start() override;

    void NitroButtonDown();
    void NitroButtonUp();
};
