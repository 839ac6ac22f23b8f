#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace ui;

namespace {

class PointerRouting : public ui_test::UiFixture {
protected:
    Button& MakeButton(const char* name, engine::GameObject* parent, float x, float y, float w, float h) {
        engine::GameObject& o = ImageBox(name, parent, x, y, w, h);
        Button& b = o.AddComponent<Button>();
        b.onClick.Add([this, name] { clicks.push_back(name); });
        return b;
    }
    std::vector<std::string> clicks;
};

// Lets the pointer through inside one rectangle, as a tutorial overlay over the button it points at.
class HoleFilter : public engine::Component, public IRaycastFilter {
public:
    Rect hole;
    bool IsRaycastLocationValid(glm::vec2 p) override { return !hole.Contains(p); }
};

TEST_F(PointerRouting, TopMostElementTakesTheClickHonouringFlagsGroupsMasksAndFilters) {
    MakeButton("back", nullptr, 0, 0, 400, 400);
    Button& front = MakeButton("front", nullptr, 100, 100, 100, 100);  // later sibling: on top
    Tap({150, 150});
    Tap({50, 50});
    EXPECT_EQ(clicks, (std::vector<std::string>{"front", "back"}));

    // A graphic that is not a raycast target lets the pointer through.
    clicks.clear();
    front.GetComponent<Image>()->raycastTarget = false;
    Tap({150, 150});
    EXPECT_EQ(clicks, (std::vector<std::string>{"back"}));
    front.GetComponent<Image>()->raycastTarget = true;

    // A canvas group that does not block raycasts lets it through; one that blocks but is not
    // interactable swallows it without a click.
    clicks.clear();
    auto& group = front.gameObject().AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    Tap({150, 150});
    group.blocksRaycasts = true;
    group.interactable = false;
    Tap({150, 150});
    EXPECT_EQ(clicks, (std::vector<std::string>{"back"}));
    group.interactable = true;

    // A blocking overlay on a higher canvas takes everything except its hole.
    clicks.clear();
    engine::GameObject& overlayCanvas = ui::CreateUIObject("Overlay");
    overlayCanvas.AddComponent<Canvas>().sortingOrder = 5;
    engine::GameObject& shade = ImageBox("shade", &overlayCanvas, 0, 0, 1920, 1080);
    shade.AddComponent<HoleFilter>().hole = {100, 100, 100, 100};
    Tap({150, 150});
    Tap({50, 50});
    EXPECT_EQ(clicks, (std::vector<std::string>{"front"}));
    EXPECT_EQ(system.Raycast({50, 50}), &shade);
    std::vector<engine::GameObject*> all;
    system.RaycastAll({150, 150}, all);
    // Top-most first: the overlay is passed through here, then the front button, then the back one.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], &front.gameObject());
    overlayCanvas.SetActive(false);

    // A mask hides the part of a child that lies outside it, for hits as for drawing.
    clicks.clear();
    engine::GameObject& window = Box("window", nullptr, 600, 0, 100, 100);
    window.AddComponent<RectMask2D>();
    MakeButton("inner", &window, 0, 0, 300, 100);
    Tap({650, 50});
    Tap({750, 50});
    EXPECT_EQ(clicks, (std::vector<std::string>{"inner"}));
}

TEST_F(PointerRouting, ClickOnlyWhenReleasedOverThePressedElement) {
    MakeButton("a", nullptr, 0, 0, 100, 100);
    MakeButton("b", nullptr, 200, 0, 100, 100);
    system.InjectPointerDown({50, 50});
    system.InjectPointerMove({250, 50});
    system.InjectPointerUp({250, 50});
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(clicks.empty());
    // Sliding off and back before the release still clicks; touches route like the mouse.
    system.InjectPointerDown({50, 50}, 3);
    system.InjectPointerMove({150, 50}, 3);
    system.InjectPointerMove({60, 50}, 3);
    system.InjectPointerUp({60, 50}, 3);
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(clicks, (std::vector<std::string>{"a"}));
}

TEST_F(PointerRouting, NonInteractableButtonBlocksButNeverClicksAndPressCanBeCalledFromCode) {
    MakeButton("under", nullptr, 0, 0, 100, 100);
    Button& locked = MakeButton("locked", nullptr, 0, 0, 100, 100);
    locked.interactable = false;
    Tap({50, 50});
    locked.Press();
    EXPECT_TRUE(clicks.empty());
    locked.interactable = true;
    locked.Press();
    locked.onClick.Invoke();
    EXPECT_EQ(clicks, (std::vector<std::string>{"locked", "locked"}));
}

class Journal : public engine::Component,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IPointerClickHandler {
public:
    std::vector<std::string>* log = nullptr;
    void OnPointerDown(PointerEventData&) override { log->push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back("up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back("click"); }
};

TEST_F(PointerRouting, EventsBubbleToTheNearestHandlerAndADragElsewhereCancelsThePress) {
    engine::GameObject& list = ImageBox("list", nullptr, 0, 0, 400, 400);
    auto& scroll = list.AddComponent<ScrollRect>();
    engine::GameObject& content = Box("content", &list, 0, 0, 400, 800);
    scroll.content = content.GetComponent<RectTransform>();
    std::vector<std::string> log;
    engine::GameObject& row = Box("row", &content, 0, 0, 400, 100);
    row.AddComponent<Journal>().log = &log;
    engine::GameObject& label = ImageBox("label", &row, 0, 0, 200, 100);  // hit, but no handler
    (void)label;
    int ends = 0;
    scroll.onEndDrag.Add([&] { ++ends; });

    Tap({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click"}));

    // A press that turns into a drag belongs to the list: the row hears up, never click.
    log.clear();
    system.InjectPointerDown({50, 50});
    system.InjectPointerMove({50, 55});  // under the drag threshold
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(system.IsPointerHeld());
    EXPECT_FALSE(scroll.dragging());
    system.InjectPointerMove({50, 120});
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(scroll.dragging());
    system.InjectPointerUp({50, 120});
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(system.IsPointerHeld());
}

TEST_F(PointerRouting, KeysAndTouchesCountForTheFrameTheyWentDown) {
    EXPECT_FALSE(system.AnyKeyOrTouchDownThisFrame());
    system.InjectBackKey();
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(system.BackKeyDown());
    EXPECT_TRUE(system.AnyKeyOrTouchDownThisFrame());
    EXPECT_FALSE(system.GetKey(KeyCode::Escape));
    engine.Step(1.0f / 60.0f);
    EXPECT_FALSE(system.BackKeyDown());
    EXPECT_FALSE(system.AnyKeyOrTouchDownThisFrame());

    // A touch anywhere counts, on an element or not; holding it does not count again.
    system.InjectPointerDown({1000, 1000}, 0);
    engine.Step(0.5f);
    EXPECT_TRUE(system.AnyKeyOrTouchDownThisFrame());
    engine.Step(0.25f);
    EXPECT_FALSE(system.AnyKeyOrTouchDownThisFrame());
    EXPECT_TRUE(system.IsPointerHeld(0));
    EXPECT_FLOAT_EQ(system.HeldDuration(0), 0.25f);

    system.InjectKeyDown(KeyCode::Space);
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(system.GetKeyDown(KeyCode::Space));
    engine.Step(1.0f / 60.0f);
    EXPECT_FALSE(system.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(system.GetKey(KeyCode::Space));
}

TEST_F(PointerRouting, DrawListFollowsTreeOrderWithGroupAlphaMultipliedDown) {
    engine::GameObject& panel = ImageBox("panel", nullptr, 0, 0, 500, 500);
    panel.AddComponent<CanvasGroup>().alpha = 0.5f;
    engine::GameObject& inner = Box("inner", &panel, 0, 0, 100, 100);
    inner.AddComponent<CanvasGroup>().alpha = 0.5f;
    engine::GameObject& icon = ImageBox("icon", &inner, 0, 0, 10, 10);
    icon.GetComponent<Image>()->color = engine::Color(1, 1, 1, 0.8f);
    engine::GameObject& free = ImageBox("free", &inner, 0, 0, 10, 10);
    free.AddComponent<CanvasGroup>().ignoreParentGroups = true;
    engine::GameObject& last = ImageBox("last", nullptr, 0, 0, 10, 10);
    std::vector<DrawItem> items;
    system.BuildDrawList(items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(&items[0].graphic->gameObject(), &panel);
    EXPECT_EQ(&items[1].graphic->gameObject(), &icon);
    EXPECT_EQ(&items[2].graphic->gameObject(), &free);
    EXPECT_EQ(&items[3].graphic->gameObject(), &last);
    EXPECT_FLOAT_EQ(items[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(items[1].alpha, 0.2f);
    EXPECT_FLOAT_EQ(items[2].alpha, 1.0f);
}

}  // namespace
