#pragma once
// Countdown labels. `AbstractTimer` rewrites its text once a second of game time from the time
// left, which a subclass sets before calling the base `UpdateTimer`; at zero it shows the zero
// form and stops. `TimerFormatter` writes a time span with the current language's unit texts:
// "26h 3m 9s" in the long form, "26h 3m" in the short one.

#include <chrono>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace anim {
class Animation;
}
namespace ui {
class Text;
}

class TimerFormatter {
public:
    static constexpr const char* hours = "UI Timer Hours";
    static constexpr const char* minutes = "UI Timer Minutes";
    static constexpr const char* seconds = "UI Timer Seconds";
    // Spans longer than this read as this (a little over eleven years).
    static constexpr double kLongestSeconds = 99999.0 * 3600.0;

    // A NaN or negative span reads as zero.
    static std::string BuildString(double totalSeconds, bool longForm);
    static std::string BuildString(std::chrono::duration<double> span, bool longForm) {
        return BuildString(span.count(), longForm);
    }
};

class AbstractTimer : public engine::Component {
public:
    engine::Ref<ui::Text> timerText;
    engine::Ref<anim::Animation> clockAnimation;  // optional
    bool longForm = false;
    double timespan = 0.0;  // seconds left

    virtual void UpdateTimer();
    void StartTimerUpdate();
    void StopTimer();
    void Show();
    void Hide();
    bool ticking() const { return ticking_; }

private:
    engine::Routine Tick();
    engine::Coroutine timerUpdateCoroutine_;
    bool ticking_ = false;
    bool insideTick_ = false;
};
