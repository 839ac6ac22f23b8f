/*
 * Moves the engine's time scale and physics step together toward a target over several frames.
 * StopTime, StartTime and SlowDown each turn away repeats, then go through BeginChange, which ends
 * the previous change before it starts ChangeTime. The marks tell which kind is running, and
 * generation_ tells a routine being torn down whether its mark is still its own to clear.
 */
#include "vehicle/time_warp.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/time.h"
#include "vehicle/game_manager.h"

namespace {

float SmoothStep(float from, float to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    t = t * t * (3.0f - 2.0f * t);
    return from + (to - from) * t;
}

// Clears a change's in-progress mark however its routine ends: finished, replaced or stopped
// from outside with every other routine of the time warp.
struct MarkGuard {
    std::shared_ptr<Wrapper<bool>> mark;
    std::shared_ptr<unsigned> generation;
    unsigned mine;
    ~MarkGuard() {
        if (mark && *generation == mine) mark->Value = false;
    }
};

}  // namespace

void TimeWarp::Start() { stockFixedDeltaTime = engine::Time::fixedDeltaTime(); }

float TimeWarp::PhysicsStepFor(float scale) const {
    // With a normal step of 0.02 s, scale 0.5 gives 0.01 s, while scale 0.001 is held at the floor
    // of 0.0002 s.
    return std::max(scale * stockFixedDeltaTime, kMinStepShare * stockFixedDeltaTime);
}

void TimeWarp::StopChange() {
    if (changeTime) StopCoroutine(changeTime);
    changeTime = {};
    if (currentMark_) currentMark_->Value = false;
    currentMark_.reset();
    // Disowns the old routine: its guard then leaves the mark alone, which a new change of the
    // same kind may have set again.
    ++*generation_;
}

void TimeWarp::BeginChange(float target, std::shared_ptr<Wrapper<bool>>& mark) {
    StopChange();
    if (!mark) mark = std::make_shared<Wrapper<bool>>();
    mark->Value = true;
    currentMark_ = mark;
    changeTime = StartCoroutine(ChangeTime(target, mark));
    // A refused start (object inactive) must not leave the kind marked as running forever.
    if (!changeTime) mark->Value = false;
}

void TimeWarp::StopTime() {
    if (Running(stopTimeInProgress)) return;
    BeginChange(kStoppedScale, stopTimeInProgress);
}

void TimeWarp::StartTime() {
    if (engine::Time::timeScale() == 1.0f || Running(startTimeInProgress)) return;
    BeginChange(1.0f, startTimeInProgress);
    NormalTimeEvent.Invoke();
}

void TimeWarp::SlowDown() {
    if (engine::Time::timeScale() != 1.0f || Running(slowdownTimeInProgress)) return;
    BeginChange(kSlowScale, slowdownTimeInProgress);
    SlowDownTimeEvent.Invoke();
}

void TimeWarp::ResetToNormal() {
    engine::Time::SetTimeScale(1.0f);
    engine::Time::SetFixedDeltaTime(stockFixedDeltaTime);
}

engine::Routine TimeWarp::ChangeTime(float target, std::shared_ptr<Wrapper<bool>> mark) {
    MarkGuard guard{mark, generation_, *generation_};
    float progress = 0.0f;
    while (std::fabs(engine::Time::timeScale() - target) > kArriveTolerance) {
        progress += engine::Time::unscaledDeltaTime() * kEaseRate;
        // The easing starts from the present scale, not the one the change began with, so each
        // frame closes a growing share of the gap that is left. From 1 toward a standstill,
        // progress 0.1 closes 0.028 of it and gives about 0.972.
        const float scale = std::clamp(SmoothStep(engine::Time::timeScale(), target, progress), kStoppedScale, 1.0f);
        engine::Time::SetTimeScale(scale);
        engine::Time::SetFixedDeltaTime(PhysicsStepFor(scale));
        co_await engine::NextFrame{};
    }
    // The loop ends within kArriveTolerance, so the exact target is set here. StartTime and
    // SlowDown compare the scale with exactly 1 and would misjudge 0.995.
    engine::Time::SetTimeScale(target);
    engine::Time::SetFixedDeltaTime(PhysicsStepFor(target));
    if (target != kStoppedScale) {
        if (GameManager* run = GameManager::Instance()) run->OnPauseContinueClick();
    }
    mark->Value = false;
    if (*generation_ == guard.mine) changeTime = {};
}
