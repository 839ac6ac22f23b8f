#pragma once
// The level's time warp: eases the game's time scale to a standstill for the pause screen, back
// to normal speed on resume, and down to slow motion for the intro's bullet-time moments. The
// physics step is scaled with the time scale, so physics keeps the same number of steps per real
// second and a slowed car moves smoothly instead of in jumps. Easing runs on real time, so it
// keeps going while the game stands still.
//
// "Stopped" is the smallest positive time scale, never 0, so code that divides by the scale
// stays finite. The physics step is floored at a small share of the normal step: below that the
// fixed loop simply runs no steps, instead of stepping the world by a vanishing amount.

#include <memory>

#include "core/patterns/singleton_scriptable_object.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"

class TimeWarp : public engine::Component {
public:
    static constexpr float kStoppedScale = 1.40129846e-45f;  // smallest positive float
    static constexpr float kSlowScale = 0.05f;
    static constexpr float kEaseRate = 0.25f;  // easing progress per real second
    static constexpr float kArriveTolerance = 0.01f;
    // Lowest physics step, as a share of the normal one.
    static constexpr float kMinStepShare = 0.01f;

    // The normal physics step (s); taken from the engine when the component starts.
    float stockFixedDeltaTime = 0.017f;
    engine::Coroutine changeTime;
    std::shared_ptr<Wrapper<bool>> stopTimeInProgress;
    std::shared_ptr<Wrapper<bool>> startTimeInProgress;
    std::shared_ptr<Wrapper<bool>> slowdownTimeInProgress;

    engine::Event<> NormalTimeEvent;
    engine::Event<> SlowDownTimeEvent;

    void Start() override;

    // Eases to a standstill; nothing while a stop is already under way.
    void StopTime();
    // Eases back to normal speed and raises NormalTimeEvent; nothing at normal speed or while a
    // resume is under way.
    void StartTime();
    // Eases to slow motion and raises SlowDownTimeEvent; only from normal speed.
    void SlowDown();
    // Normal speed and the normal physics step at once, without easing or events.
    void ResetToNormal();
    // Stops the change under way, if any, and clears its mark.
    void StopChange();

    // The physics step that goes with a time scale.
    float PhysicsStepFor(float scale) const;

private:
    engine::Routine ChangeTime(float target, std::shared_ptr<Wrapper<bool>> mark);
    static bool Running(const std::shared_ptr<Wrapper<bool>>& mark) { return mark && mark->Value; }
    void BeginChange(float target, std::shared_ptr<Wrapper<bool>>& mark);

    // Counts changes. A routine frame may be torn down after a newer change of its kind began;
    // it clears its mark only while it is still the latest change. Shared so that the frame never
    // reaches into this component.
    std::shared_ptr<unsigned> generation_ = std::make_shared<unsigned>(0);
    std::shared_ptr<Wrapper<bool>> currentMark_;
};
