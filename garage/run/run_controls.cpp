/*
 * Turns keys and on-screen buttons into pedal claims and nitro events. KeyboardPedals polls the
 * keys in Update, while PedalButton and NitroButton bind in Awake to the EventTriggerButtonHold on
 * their own object and act when it raises its events. Pedals work through a claim on the input
 * manager that lasts until Release; nitro goes to the EventTriggerCreator hub, and the button
 * keeps no state of its own.
 */
#include "garage/run/run_controls.h"

#include "core/events/event_trigger_creator.h"
#include "garage/run/run_screen.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/ui_system.h"
#include "vehicle/equipment/equipment_records.h"

DriveKeys ReadDriveKeys(const ui::UISystem& s) {
    using ui::KeyCode;
    DriveKeys k;
    k.throttle = s.GetKey(KeyCode::RightArrow) || s.GetKey(KeyCode::D);
    k.brake = s.GetKey(KeyCode::LeftArrow) || s.GetKey(KeyCode::A);
    k.nitro = s.GetKey(KeyCode::Space);
    k.nitroPressed = s.GetKeyDown(KeyCode::Space);
    return k;
}

// ---- KeyboardPedals

void KeyboardPedals::Update() {
    const ui::UISystem* interface = ui::UISystem::Current();
    if (!interface) return;
    const DriveKeys keys = ReadDriveKeys(*interface);
    if (keys.throttle == throttle_ && keys.brake == brake_) return;
    throttle_ = keys.throttle;
    brake_ = keys.brake;
    if (!throttle_ && !brake_) {
        claim_.Release();
        return;
    }
    // A claim taken for one key is kept when the other joins it: holding right and then left arrow
    // sets throttle 1 and brake 1 on the same claim, and the manager settles which one counts.
    if (!claim_.active()) {
        vehicle_pkg::VehicleInputManager* manager = input.Get();
        if (!manager) return;
        claim_ = manager->Claim(vehicle_pkg::PedalClaimKind::Foot);
    }
    claim_.SetThrottle(throttle_ ? 1.0f : 0.0f);
    claim_.SetBrake(brake_ ? 1.0f : 0.0f);
}

void KeyboardPedals::OnDisable() {
    claim_.Release();
    // Forgetting the keys makes one that is still held when the component comes back count as a
    // change, so Update claims the pedal again.
    throttle_ = brake_ = false;
}

// ---- PedalButton

void PedalButton::Awake() {
    auto* control = gameObject().GetComponent<EventTriggerButtonHold>();
    if (!control) {
        engine::Debug::LogWarning("pedal: '" + gameObject().name + "' has no hold control; it cannot be pressed");
        return;
    }
    control->pointerDownEvent.AddOwned(this, [this](ui::PointerEventData&) { Press(); });
    control->pointerUpEvent.AddOwned(this, [this](ui::PointerEventData&) { Lift(); });
}

// The button can be disabled before any pointer-up arrives, so the claim is dropped here as well.
void PedalButton::OnDisable() { Lift(); }

void PedalButton::Press() {
    vehicle_pkg::VehicleInputManager* manager = input.Get();
    if (!manager) return;
    claim_ = manager->Claim(vehicle_pkg::PedalClaimKind::Foot);
    if (pedal == RunPedal::Throttle) {
        claim_.ThrottleDown();
    } else {
        claim_.BrakeDown();
    }
}

void PedalButton::Lift() { claim_.Release(); }

// ---- NitroButton

void NitroButton::Awake() {
    auto* control = gameObject().GetComponent<EventTriggerButtonHold>();
    if (!control) {
        engine::Debug::LogWarning("nitro button: '" + gameObject().name +
                                  "' has no hold control; it cannot be pressed");
        return;
    }
    control->holdEvent.AddOwned(this, [this] { NitroButtonDown(); });
    control->pointerUpEvent.AddOwned(this, [this](ui::PointerEventData&) { NitroButtonUp(); });
}

void NitroButton::Start() {
    if (!Wears(ActiveCarEquipment(), EquipmentEnum::Nitro)) gameObject().SetActive(false);
}

void NitroButton::NitroButtonDown() {
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->NitroDownTrigger();
}

void NitroButton::NitroButtonUp() {
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->NitroUpTrigger();
}
