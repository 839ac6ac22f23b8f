#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace ui;

namespace {

class Controls : public ui_test::UiFixture {};

TEST_F(Controls, ToggleGroupKeepsExactlyOneChoiceUnlessItMaySwitchOff) {
    auto& group = Box("Tabs", nullptr, 0, 0, 300, 100).AddComponent<ToggleGroup>();
    std::vector<Toggle*> tabs;
    std::vector<int> changes;
    for (int k = 0; k < 3; ++k) {
        engine::GameObject& tab = ImageBox("Tab", &group.gameObject(), float(k) * 100, 0, 100, 100);
        Toggle& t = tab.AddComponent<Toggle>();
        t.SetGroup(&group);
        t.onValueChanged.Add([&changes, k](bool on) { changes.push_back(on ? k + 1 : -(k + 1)); });
        tabs.push_back(&t);
    }
    engine.Step(1.0f / 60.0f);  // the group starts with its first toggle on
    EXPECT_TRUE(tabs[0]->isOn());
    changes.clear();

    Tap({250, 50});
    EXPECT_EQ(group.ActiveToggles(), (std::vector<Toggle*>{tabs[2]}));
    EXPECT_EQ(changes, (std::vector<int>{-1, 3}));
    // Tapping the chosen tab again leaves it on.
    Tap({250, 50});
    EXPECT_TRUE(tabs[2]->isOn());
    group.allowSwitchOff = true;
    Tap({250, 50});
    EXPECT_FALSE(group.AnyTogglesOn());

    // Without notification the value changes quietly.
    changes.clear();
    tabs[1]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(tabs[1]->isOn());
}

TEST_F(Controls, SliderClampsRoundsAndFollowsThePointer) {
    engine::GameObject& track = ImageBox("Volume", nullptr, 100, 0, 200, 20);
    Slider& slider = track.AddComponent<Slider>();
    engine::GameObject& fill = Box("Fill", &track, 0, 0, 0, 0);
    slider.fillRect = fill.GetComponent<RectTransform>();
    slider.minValue = 0.0f;
    slider.maxValue = 10.0f;
    std::vector<float> values;
    slider.onValueChanged.Add([&](float v) { values.push_back(v); });

    slider.SetValue(25.0f);
    EXPECT_FLOAT_EQ(slider.value(), 10.0f);
    slider.SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider.value(), 0.0f);
    slider.wholeNumbers = true;
    slider.SetValue(3.6f);
    EXPECT_FLOAT_EQ(slider.value(), 4.0f);
    EXPECT_FLOAT_EQ(fill.GetComponent<RectTransform>()->anchorMax.x, 0.4f);

    // A press at three quarters of the track, then a drag to its end.
    system.InjectPointerDown({250, 10});
    system.InjectPointerMove({400, 10});
    system.InjectPointerUp({400, 10});
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(values, (std::vector<float>{10.0f, 0.0f, 4.0f, 8.0f, 10.0f}));

    slider.minValue = slider.maxValue = 5.0f;  // an empty range never divides by zero
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.0f);
}

class ScrollList : public ui_test::UiFixture {
protected:
    ScrollList() {
        engine::GameObject& list = ImageBox("List", nullptr, 0, 0, 400, 400);
        scroll = &list.AddComponent<ScrollRect>();
        engine::GameObject& content = Box("Content", &list, 0, 0, 400, 1000);
        auto* c = content.GetComponent<RectTransform>();
        c->anchorMin = c->anchorMax = {0.0f, 1.0f};
        c->pivot = {0.0f, 1.0f};
        c->anchoredPosition = {0.0f, 0.0f};  // top edge at the view's top: position 1
        scroll->content = c;
        scroll->inertia = false;
    }
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollList, DragMovesTheContentAndPullingPastTheTopReadsAboveOne) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    std::vector<float> seen;
    scroll->onValueChanged.Add([&](glm::vec2 p) { seen.push_back(p.y); });
    int ends = 0;
    scroll->onEndDrag.Add([&] { ++ends; });

    // Dragging up by 300 moves to the middle of the 600 units of travel.
    system.InjectPointerDown({200, 100});
    system.InjectPointerMove({200, 400});
    engine.Step(1.0f / 60.0f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 1e-5f);
    system.InjectPointerUp({200, 400});
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(ends, 1);

    scroll->SetNormalizedPosition(1.0f, Axis::Vertical);
    // Pulling down past the top: the list follows less than the finger and reads above 1.
    system.InjectPointerDown({200, 300});
    system.InjectPointerMove({200, 100});
    engine.Step(1.0f / 60.0f);
    const float pulled = scroll->verticalNormalizedPosition();
    EXPECT_GT(pulled, 1.0f);
    EXPECT_LT(pulled, 1.0f + 200.0f / 600.0f);
    EXPECT_GT(seen.back(), 1.0f);
    // Released, it springs back to the top.
    system.InjectPointerUp({200, 100});
    engine.StepSeconds(2.0f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-3f);
    EXPECT_EQ(ends, 2);
}

TEST_F(ScrollList, ClampedListNeverPassesItsEnds) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    system.InjectPointerDown({200, 300});
    system.InjectPointerMove({200, 50});
    engine.Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    system.InjectPointerMove({200, 1050});  // far past the bottom end
    engine.Step(1.0f / 60.0f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-5f);
}

}  // namespace
