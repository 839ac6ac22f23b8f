#include "core/screens/abstract_timer.h"

#include <cmath>

#include "core/localization/localization_dic.h"
#include "platform/anim/animation.h"
#include "platform/engine/game_object.h"
#include "platform/localization/localization.h"
#include "platform/ui/graphic.h"

namespace {

std::string UnitText(const char* key) {
    if (const LocalizationDic* dic = LocalizationDic::Instance()) return dic->Text(key);
    return localization::LocalizedString(key).Value();
}

}  // namespace

std::string TimerFormatter::BuildString(double totalSeconds, bool longForm) {
    // Whole seconds only; NaN and negatives are the zero form, the rest capped before any count.
    const double clamped =
        std::isnan(totalSeconds) || totalSeconds < 0.0 ? 0.0 : std::min(totalSeconds, kLongestSeconds);
    const long long whole = static_cast<long long>(std::floor(clamped));
    const long long h = whole / 3600;
    const long long m = whole / 60 % 60;
    const long long s = whole % 60;
    std::string out;
    auto add = [&](long long value, const char* key) {
        if (!out.empty()) out += ' ';
        out += std::to_string(value) + UnitText(key);
        return true;
    };
    const bool addHours = h >= 1;
    if (addHours) add(h, hours);
    if (m != 0) add(m, minutes);
    // The short form stops at two units: hours and minutes leave the seconds out.
    if (longForm || !(addHours && m != 0)) add(s, seconds);
    return out;
}

void AbstractTimer::UpdateTimer() {
    if (!(timespan >= 0.01)) {
        // The countdown ends at zero: the zero form stays until it is started again.
        timespan = 0.0;
        // From inside the tick the routine ends by itself; a routine never stops itself.
        if (ticking_ && !insideTick_) StopCoroutine(timerUpdateCoroutine_);
        ticking_ = false;
    }
    if (ui::Text* text = timerText.Get()) text->SetText(TimerFormatter::BuildString(timespan, longForm));
}

void AbstractTimer::StartTimerUpdate() {
    if (anim::Animation* clock = clockAnimation.Get()) clock->Play();
    if (ticking_) StopCoroutine(timerUpdateCoroutine_);
    ticking_ = false;
    if (!gameObject().activeInHierarchy()) return;
    ticking_ = true;
    timerUpdateCoroutine_ = StartCoroutine(Tick());
}

engine::Routine AbstractTimer::Tick() {
    while (ticking_) {
        insideTick_ = true;
        UpdateTimer();
        insideTick_ = false;
        if (!ticking_) co_return;
        co_await engine::WaitForSeconds{1.0f};  // game time: a stopped game stops the count
    }
}

void AbstractTimer::StopTimer() {
    if (anim::Animation* clock = clockAnimation.Get()) clock->Stop();
}

void AbstractTimer::Show() { gameObject().SetActive(true); }

void AbstractTimer::Hide() {
    gameObject().SetActive(false);
    ticking_ = false;  // switching off ended the routine
}
