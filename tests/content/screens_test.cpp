// Screens with the game's own clips, the countdown texts in two languages, pull to act and the
// hole in a blocking overlay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "content/ui_animations.h"
#include "core/localization/localization_dic.h"
#include "core/screens/abstract_timer.h"
#include "core/screens/scroll_rect_pull_to_action.h"
#include "core/screens/ui_screen.h"
#include "core/style/style.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/selective_raycast_ignore.h"
#include "platform/ui/ui_system.h"

namespace {

using Quoravel::UI::UIScreen;
using Quoravel::UI::UISystem;

constexpr float kFrame = 1.0f / 60.0f;

// Fixture with one canvas, a switcher on it and two screens, A and B. Every show, hide, end and
// switch event appends a line to the shared log, so a test checks which events fired and in what
// order by comparing one list.
class Screens : public testing::Test {
protected:
    Screens() : interface(engine) {
        engine.SetActiveScene(&engine.CreateScene("Screens"));
        engine::GameObject& canvas = ui::CreateUIObject("Canvas");
        canvas.AddComponent<ui::Canvas>();
        switcher = &canvas.AddComponent<UISystem>();
        for (const char* name : {"A", "B"}) {
            engine::GameObject& o = ui::CreateUIObject(name, &canvas.transform());
            o.GetComponent<ui::RectTransform>()->Stretch();
            content::AddScreenAnimator(o);
            UIScreen& s = o.AddComponent<UIScreen>();
            // The handlers outlive this pass of the loop, so each keeps its own copy of the name;
            // a reference to n would dangle once the pass ends.
            const std::string n = name;
            s.onShow.Add([this, n] { log.push_back(n + " show"); });
            s.onHide.Add([this, n] { log.push_back(n + " hide"); });
            s.onShowAnimationEnd.Add([this, n] { log.push_back(n + " shown"); });
            s.onHideAnimationEnd.Add([this, n] { log.push_back(n + " hidden"); });
            screens.push_back(&s);
        }
        switcher->onSwitchScreen.Add([this] { log.push_back("switch"); });
        // Nothing is shown here. The switcher brings up its start screen during the first engine
        // step, so it must be set before that step.
        switcher->startScreen = screens[0];
    }
    void Seconds(float s) { engine.StepSeconds(s, kFrame); }
    float Alpha(int i) const { return screens[size_t(i)]->gameObject().GetComponent<ui::CanvasGroup>()->alpha; }

    // Members are built in the order they are declared and interface takes the engine, so the
    // engine has to stay above it. It is then also destroyed after it.
    engine::Engine engine;
    ui::UISystem interface;
    UISystem* switcher = nullptr;
    std::vector<UIScreen*> screens;
    std::vector<std::string> log;
};

TEST_F(Screens, EndEventsComeAfterTheClipsAndASwitchDuringAHideTakesOver) {
    engine.Step(kFrame);
    EXPECT_EQ(switcher->CurrentScreen(), screens[0]);
    EXPECT_EQ(log, (std::vector<std::string>{"A show", "switch"}));
    // Half a clip here and a full one below make one and a half clip lengths, so the first check
    // falls inside the clip and the second safely past its end.
    Seconds(content::kScreenAnimationSeconds * 0.5f);
    EXPECT_EQ(log.size(), 2u);  // half way: no end yet
    Seconds(content::kScreenAnimationSeconds);
    EXPECT_EQ(log.back(), "A shown");
    EXPECT_FLOAT_EQ(Alpha(0), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(1), 0.0f);

    log.clear();
    switcher->SwitchScreen(screens[1]);
    // No step has run since the call: hide, show and switch are raised inside SwitchScreen itself,
    // the old screen first. Only the end events wait for the clips.
    EXPECT_EQ(log, (std::vector<std::string>{"A hide", "B show", "switch"}));
    Seconds(content::kScreenAnimationSeconds * 0.5f);
    // Back to A while it is still fading out: its hide never finishes, its show plays whole.
    switcher->GoToPreviousScreen();
    EXPECT_EQ(switcher->CurrentScreen(), screens[0]);
    // Going back is itself a switch, so the screen just left becomes the previous one and a second
    // call would return to B.
    EXPECT_EQ(switcher->PreviousScreen(), screens[1]);
    Seconds(content::kScreenAnimationSeconds * 2.0f);
    // Both clips of the first switch were cut off half way, so neither "A hidden" nor "B shown"
    // may appear. Only the clips started by the second switch report an end.
    EXPECT_EQ(log, (std::vector<std::string>{"A hide", "B show", "switch", "B hide", "A show", "switch", "A shown",
                                             "B hidden"}));
    EXPECT_FLOAT_EQ(Alpha(0), 1.0f);
    // The hidden screen has stepped out of the pointer's way.
    const glm::vec2 centre = interface.screenSize() * 0.5f;
    EXPECT_FALSE(screens[1]->gameObject().GetComponent<ui::RectTransform>()->ContainsScreenPoint(centre));
    EXPECT_TRUE(screens[0]->gameObject().GetComponent<ui::RectTransform>()->ContainsScreenPoint(centre));

    // Switching to the current screen does nothing at all.
    log.clear();
    switcher->SwitchScreen(screens[0]);
    switcher->SwitchScreen(nullptr);
    // Time passes before the log is checked, so that an end event from a clip started by mistake
    // would show up as well.
    Seconds(0.5f);
    EXPECT_TRUE(log.empty());
}

// The counters' clips: each plays once from wherever the number is and leaves it as it was.
TEST(CounterClips, IncomeSpendAndShakeEachPlayOnceAndLeaveTheNumberInPlace) {
    engine::Engine engine;
    engine.SetActiveScene(&engine.CreateScene("Counter"));
    engine::GameObject& holder = ui::CreateUIObject("Counter");
    anim::Animator& animator = content::AddCounterAnimator(holder);
    engine.Step(kFrame);
    // States which of the three extremes a clip is expected to pass; the other two must stay
    // within their limits.
    struct Case {
        const char* trigger;
        bool grows, shrinks, moves;
    };
    for (const Case c :
         {Case{"income", true, false, false}, Case{"spend", false, true, false}, Case{"shake", false, false, true}}) {
        animator.SetTrigger(c.trigger);
        // These start at the resting values, so a clip that leaves scale or position alone keeps
        // them at 1, 1 and 0.
        float most = 1.0f, least = 1.0f, farthest = 0.0f;
        // Thirty frames are half a second, in which the clip must play and settle. The extremes
        // are gathered on each frame because the end state no longer shows them.
        for (int i = 0; i < 30; ++i) {
            engine.Step(kFrame);
            most = std::max(most, holder.transform().localScale().x);
            least = std::min(least, holder.transform().localScale().x);
            farthest = std::max(farthest, std::fabs(holder.GetComponent<ui::RectTransform>()->anchoredPosition.x));
        }
        // Comparing with the flag checks both directions: income must grow past 1.1, and it must
        // also not shrink below 0.9 or move more than 5 sideways.
        EXPECT_EQ(most > 1.1f, c.grows) << c.trigger;
        EXPECT_EQ(least < 0.9f, c.shrinks) << c.trigger;
        EXPECT_EQ(farthest > 5.0f, c.moves) << c.trigger;
        // Being back in Idle shows that the clip does not loop, and lets the next trigger start
        // from rest.
        EXPECT_EQ(animator.currentStateName(), "Idle") << c.trigger;
        EXPECT_FLOAT_EQ(holder.transform().localScale().x, 1.0f) << c.trigger;
        EXPECT_FLOAT_EQ(holder.GetComponent<ui::RectTransform>()->anchoredPosition.x, 0.0f) << c.trigger;
    }
}

TEST(ScreenSwitcher, GoingBackBeforeAnySwitchDoesNothing) {
    engine::Engine engine;
    engine.SetActiveScene(&engine.CreateScene("Screens"));
    engine::GameObject& root = engine::GameObject::Create("Root");
    // No start screen is set, so even after a step there is neither a current nor a previous
    // screen.
    auto& switcher = root.AddComponent<UISystem>();
    int switches = 0;
    switcher.onSwitchScreen.Add([&] { ++switches; });
    engine.Step(kFrame);
    switcher.GoToPreviousScreen();
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(switcher.CurrentScreen(), nullptr);
}

// ---- countdowns

// The real text table with its dictionary, in English or another language.
class Countdowns : public testing::Test {
protected:
    // The order matters: the table is read from the asset root, and the dictionary is built from
    // the loaded table. The load is checked with EXPECT because the ASSERT macros return from the
    // function and cannot be used in a constructor.
    Countdowns() {
        engine.assets().SetRoot(TW_ASSETS_DIR);
        localization::Localization& table = *localization::Localization::Current();
        EXPECT_TRUE(table.LoadFromAssets(engine.assets()));
        engine.assets().Add(LocalizationDic::FromTable(table, "Default", "Devanagari"));
    }
    engine::Engine engine;
};

struct TimerCase {
    double seconds;
    const char* englishLong;
    const char* englishShort;
    const char* russianLong;
};

TEST_F(Countdowns, TheFormatterWritesEveryUnitInTheCurrentLanguage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Units that are zero are left out, except seconds when fewer than two units would remain. The
    // short form keeps the first two units and cuts the rest without rounding: 179999 s is 49 h,
    // 59 min and 59 s, giving "49h 59m". Two hours and 7 s has no minutes, so its short form still
    // reaches the seconds. Hours never turn into days, fractions are dropped, and NaN or negative
    // time reads as zero.
    const TimerCase cases[] = {
        {26 * 3600 + 3 * 60 + 9, "26h 3m 9s", "26h 3m", "26ч 3м 9с"},
        {2 * 3600 + 7, "2h 7s", "2h 7s", "2ч 7с"},
        {24 * 3600, "24h 0s", "24h 0s", "24ч 0с"},
        {5 * 60, "5m 0s", "5m 0s", "5м 0с"},
        {0, "0s", "0s", "0с"},
        {3600, "1h 0s", "1h 0s", "1ч 0с"},
        {179999, "49h 59m 59s", "49h 59m", "49ч 59м 59с"},
        {0.5, "0s", "0s", "0с"},
        {nan, "0s", "0s", "0с"},
        {-30, "0s", "0s", "0с"},
    };
    localization::Localization& table = *localization::Localization::Current();
    for (const TimerCase& c : cases) {
        // The language belongs to the shared table and the previous case left it on Russian, so it
        // is set again for every case.
        table.SetCurrentLanguage("en");
        EXPECT_EQ(TimerFormatter::BuildString(c.seconds, true), c.englishLong) << c.seconds;
        EXPECT_EQ(TimerFormatter::BuildString(c.seconds, false), c.englishShort) << c.seconds;
        table.SetCurrentLanguage("ru");
        EXPECT_EQ(TimerFormatter::BuildString(c.seconds, true), c.russianLong) << c.seconds;
    }
    // A span too long for any count is capped, never undefined.
    table.SetCurrentLanguage("en");
    const std::string capped = TimerFormatter::BuildString(TimerFormatter::kLongestSeconds, true);
    EXPECT_EQ(TimerFormatter::BuildString(std::numeric_limits<double>::infinity(), true), capped);
    EXPECT_EQ(TimerFormatter::BuildString(1e300, true), capped);
    EXPECT_EQ(capped, "99999h 0s");
}

// A countdown that takes a second off its time on every tick, as the game's timers do.
class CountingTimer : public AbstractTimer {
public:
    // The time is handed to the base class before the second is taken off, so the label shows the
    // value from before the decrement: with left at 2.5 it reads "2s" and left becomes 1.5.
    void UpdateTimer() override {
        ++ticks;
        timespan = left;
        left -= 1.0;
        AbstractTimer::UpdateTimer();
    }
    double left = 0.0;
    int ticks = 0;
};

TEST_F(Countdowns, ATimerTicksOnceASecondAndStopsAtZero) {
    engine.SetActiveScene(&engine.CreateScene("Timer"));
    engine::GameObject& o = ui::CreateUIObject("Timer");
    auto& label = o.AddComponent<ui::Text>();
    auto& timer = o.AddComponent<CountingTimer>();
    timer.timerText = &label;
    timer.longForm = true;
    timer.left = 2.5;
    engine.Step(kFrame);
    // The first tick happens inside this call, so the label is filled without waiting a second.
    timer.StartTimerUpdate();
    EXPECT_EQ(label.text(), "2s");
    engine.StepSeconds(1.0f, 0.05f);
    EXPECT_EQ(label.text(), "1s");
    // The tick at 0.5 already prints "0s", and so would one at -0.5. The text cannot tell whether
    // the timer has stopped, which is why ticking() and the tick count are checked too.
    engine.StepSeconds(3.0f, 0.05f);
    EXPECT_EQ(label.text(), "0s");
    EXPECT_FALSE(timer.ticking());
    const int ticks = timer.ticks;
    engine.StepSeconds(3.0f, 0.05f);
    EXPECT_EQ(timer.ticks, ticks);  // ended: no more ticks

    // An inactive timer starts no ticking.
    timer.left = 10.0;
    o.SetActive(false);
    timer.StartTimerUpdate();
    EXPECT_FALSE(timer.ticking());
    EXPECT_EQ(timer.ticks, ticks);
}

// ---- pull to act and the overlay's hole

class Widgets : public testing::Test {
protected:
    Widgets() : interface(engine) {
        engine.SetActiveScene(&engine.CreateScene("Widgets"));
        engine.assets().SetRoot(TW_ASSETS_DIR);
        canvas = &ui::CreateUIObject("Canvas");
        canvas->AddComponent<ui::Canvas>();
    }
    // Anchors and pivot share the parent's zero corner, so `at` is the box's own corner and
    // sizeDelta its true size: {100, 100} with {200, 100} covers x 100 to 300 and y 100 to 200.
    engine::GameObject& Box(const char* name, engine::GameObject& parent, glm::vec2 at, glm::vec2 size) {
        engine::GameObject& o = ui::CreateUIObject(name, &parent.transform());
        auto* r = o.GetComponent<ui::RectTransform>();
        r->anchorMin = r->anchorMax = r->pivot = {0, 0};
        r->anchoredPosition = at;
        r->sizeDelta = size;
        return o;
    }
    engine::Engine engine;
    ui::UISystem interface;
    engine::GameObject* canvas = nullptr;
};

TEST_F(Widgets, APullPastTheThresholdActsOnceUntilTheListComesBack) {
    engine::GameObject& list = Box("List", *canvas, {0, 0}, {400, 400});
    auto& icon = Box("Icon", list, {0, 0}, {40, 40}).AddComponent<ui::Image>();
    auto& pull = list.AddComponent<ScrollRectPullToAction>();
    pull.pullImage = &icon;
    pull.pullImageRect = icon.rectTransform();
    int acted = 0;
    pull.onEndPullDown.Add([&] { ++acted; });
    engine.Step(kFrame);

    // y is the vertical scroll position, where 1 is the top of the list and more is a pull beyond
    // it; acted is the running total. The icon's alpha grows from 0.3 by 0.7 over a pull of 0.75,
    // so 1.2 gives about 0.487 and 1.5 about 0.767.
    struct Step {
        float y;
        int acted;
        float alpha;  // -1: not checked
    };
    // Faint at the top, brighter as the pull goes on, acting at the threshold and only once.
    const Step steps[] = {{1.0f, 0, -1},
                          {1.2f, 0, 0.3f + 0.7f * 0.2f / 0.75f},
                          {1.5f, 0, 0.3f + 0.7f * 0.5f / 0.75f},
                          {1.75f, 1, -1},
                          {1.9f, 1, -1},
                          {1.8f, 1, -1},
                          {1.005f, 1, -1},
                          {1.8f, 2, -1}};
    // The steps share one widget and depend on their order. 1.75 acts, 1.9 and 1.8 are still the
    // same pull, 1.005 counts as back at the top and arms it again, and the next 1.8 acts a second
    // time.
    for (const Step& s : steps) {
        pull.OnScroll({0.0f, s.y});
        EXPECT_EQ(acted, s.acted) << s.y;
        if (s.alpha >= 0) {
            EXPECT_NEAR(icon.color.a, s.alpha, 1e-4f) << s.y;
        }
    }
    // The icon spins to three turns over a second.
    engine.StepSeconds(1.2f, kFrame);
    // Three turns are 1080 degrees, which is the starting angle again, so the remainder has to be
    // near 0.
    EXPECT_NEAR(std::fmod(pull.pullImageRect->transform().localEulerAngles().z + 360.0f, 360.0f), 0.0f, 1.0f);
}

TEST_F(Widgets, AClickInsideTheHoleReachesTheButtonBelowTheOverlay) {
    engine::GameObject& button = Box("Button", *canvas, {100, 100}, {200, 100});
    button.AddComponent<ui::Image>();
    int clicks = 0;
    button.AddComponent<ui::Button>().onClick.Add([&] { ++clicks; });
    // Made after the button under the same parent, so it lies on top and covers both points
    // clicked below.
    engine::GameObject& overlay = Box("Overlay", *canvas, {0, 0}, {1920, 1080});
    overlay.AddComponent<ui::Image>();
    // The rect given here is the hole: over it the overlay lets the pointer through to what lies
    // beneath, and elsewhere it still blocks.
    overlay.AddComponent<ui::SelectiveRaycastIgnore>().dontIgnoreRaycastOn = button.GetComponent<ui::RectTransform>();
    engine.Step(kFrame);
    // The first point is the middle of the button, the second lies outside it but still on the
    // overlay.
    for (glm::vec2 at : {glm::vec2(200, 150), glm::vec2(600, 600)}) {
        interface.InjectPointerDown(at);
        interface.InjectPointerUp(at);
        engine.Step(kFrame);
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(interface.Raycast({200, 150}), &button);
    // The overlay itself is hit here, so the second click was blocked and did not merely land on
    // nothing.
    EXPECT_EQ(interface.Raycast({600, 600}), &overlay);
}

}  // namespace
