#pragma once
// The car on show's moves and light. It plays the car's animator triggers (a car rolling out
// when another is chosen, in when it arrives, to the street or into the garage, off at the start
// of a run) and fades the garage's car materials between the garage's indoor light and the
// street's: the sun barely reaching inside, the lamps' ambient stronger, the floor's colour
// bleeding onto the car's lower faces. The materials are the style's garage car materials, so
// the fade lights whichever car is on show. A model without an animator only takes the light.

#include "platform/engine/color.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace Garage {

class CarSwitcher;

class VehicleAnimationHelper : public engine::Component {
public:
    float animDuration = 1.0f;  // s of the light fade
    engine::Color bottomColorIndoor{0.16f, 0.13f, 0.1f, 1.0f};
    float lightMapEffectIndoor = 1.35f;
    float lightMapAttenuationIndoor = 0.35f;
    engine::Color bottomColorOutdoor{0.0f, 0.0f, 0.0f, 1.0f};
    float lightMapEffectOutdoor = 1.0f;
    float lightMapAttenuationOutdoor = 1.0f;

    void OnEnable() override;
    void OnDisable() override;

    void MoveToStreet();
    void MoveToGarage();
    void VehicleUpgraded();
    bool fading() const { return fading_; }

private:
    void Trigger(const char* name);
    void Fade(engine::Color bottom, float effect, float attenuation);
    engine::Routine MaterialAnimation(engine::Color bottom, float effect, float attenuation);

    engine::Coroutine materialAnimation_;
    bool fading_ = false;
    engine::Ref<engine::Component> cs_;
    engine::Ref<engine::Component> scenes_;
    engine::EventToken spawnToken_, beforeSpawnToken_, fadeToken_;
};

}  // namespace Garage
