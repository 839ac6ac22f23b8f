/*
 * Checks layout arithmetic against worked-out rectangles, in a space whose origin is the
 * lower-left corner and whose y axis points up. The tests hang small object trees under the
 * fixture's canvas, set the fields that steer layout and read the results back. Anchors, scale,
 * the canvas factor and text measures answer as soon as they are read. What a layout group or size
 * fitter decides appears only after a rebuild, which is either forced on the parent or done by an
 * engine step.
 */
#include <gtest/gtest.h>

#include "platform/ui/layout.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace ui;

namespace {

class RectLayout : public ui_test::UiFixture {};

// The pivot lands on its own fraction of the anchor box and then moves by anchoredPosition. The
// box starts at x 480, so the pivot is at 480 + 0.5 * 960 + 10 = 970 across and 0.5 * 1080 + 20 =
// 560 up. The local rect starts at minus pivot times size, the screen rect at 970 - 460 = 510 and
// 560 - 500 = 60.
TEST_F(RectLayout, AnchorsPivotSizeAndScaleGiveLocalAndScreenRects) {
    engine::GameObject& panel = ui::CreateUIObject("Panel", &canvas->gameObject().transform());
    auto* p = panel.GetComponent<RectTransform>();
    p->anchorMin = {0.25f, 0.0f};
    p->anchorMax = {0.75f, 1.0f};
    p->sizeDelta = {-40.0f, -80.0f};
    p->pivot = {0.5f, 0.5f};
    p->anchoredPosition = {10.0f, 20.0f};
    // Anchor box 960 x 1080, shrunk by the size delta: 920 x 1000 around (970, 560).
    EXPECT_EQ(p->rect(), (Rect{-460.0f, -500.0f, 920.0f, 1000.0f}));
    EXPECT_EQ(p->ScreenRect(), (Rect{510.0f, 60.0f, 920.0f, 1000.0f}));

    engine::GameObject& icon = ui::CreateUIObject("Icon", &panel.transform());
    auto* i = icon.GetComponent<RectTransform>();
    i->anchorMin = i->anchorMax = {1.0f, 1.0f};  // top-right corner of the panel
    i->pivot = {1.0f, 1.0f};
    i->sizeDelta = {100.0f, 50.0f};
    // The panel's top-right corner is (510 + 920, 60 + 1000) = (1430, 1060). The icon's pivot sits
    // there, so its lower-left corner is 100 and 50 less.
    EXPECT_EQ(i->ScreenRect(), (Rect{1330.0f, 1010.0f, 100.0f, 50.0f}));

    // Scaling the panel scales its children about the panel's pivot.
    panel.transform().SetLocalScale({0.5f, 0.5f, 1.0f});
    EXPECT_EQ(p->ScreenRect(), (Rect{740.0f, 310.0f, 460.0f, 500.0f}));
    // The panel's corner moves in to (970 + 230, 560 + 250) = (1200, 810), and the icon, halved
    // too, starts 50 and 25 before it.
    EXPECT_EQ(i->ScreenRect(), (Rect{1150.0f, 785.0f, 50.0f, 25.0f}));
    // Local space has its origin at the pivot, so the pivot's screen point maps to zero whatever
    // the scale.
    const glm::vec2 local = p->ScreenToLocal({970.0f, 560.0f});
    EXPECT_FLOAT_EQ(local.x, 0.0f);
    EXPECT_FLOAT_EQ(local.y, 0.0f);
}

TEST_F(RectLayout, CanvasScalerFitsTheReferenceResolutionToTheScreen) {
    struct Case {
        glm::vec2 screen;
        float match;
        float factor;
    };
    // Match 0 takes the width ratio and match 1 the height ratio. Values between blend them by
    // powers, not by averaging: 3840 x 1080 has ratios 2 and 1, and half way gives the square root
    // of 2, not 1.5.
    const Case cases[] = {
        {{1920, 1080}, 0.0f, 1.0f},
        {{960, 540}, 0.0f, 0.5f},
        {{3840, 1080}, 0.0f, 2.0f},
        {{3840, 1080}, 1.0f, 1.0f},
        {{3840, 1080}, 0.5f, std::sqrt(2.0f)},
    };
    auto* scaler = canvas->GetComponent<CanvasScaler>();
    engine::GameObject& full = ui::CreateUIObject("Full", &canvas->gameObject().transform());
    full.GetComponent<RectTransform>()->Stretch();
    for (const Case& c : cases) {
        // No step runs between these writes and the reads below, so the factor has to follow a new
        // screen size or match value at once.
        system.SetScreenSize(c.screen);
        scaler->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-5f);
        // A stretched child always covers the whole screen.
        const Rect r = full.GetComponent<RectTransform>()->ScreenRect();
        EXPECT_NEAR(r.width, c.screen.x, 1e-3f);
        EXPECT_NEAR(r.height, c.screen.y, 1e-3f);
    }
    // A ratio to a zero reference width has no meaning, so the scaler falls back to a factor of 1.
    scaler->referenceResolution = {0.0f, 1080.0f};
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
}

TEST_F(RectLayout, VerticalGroupPlacesChildrenInsidePaddingWithSpacingAndSkipsIgnored) {
    engine::GameObject& list = Box("List", nullptr, 0, 0, 300, 500);
    auto& group = list.AddComponent<VerticalLayoutGroup>();
    group.padding = {10, 10, 20, 0};
    group.spacing = 5.0f;
    // With this on, the 320 units left over from the 500 would be shared out and the rows would
    // not keep their preferred 40, 50 and 60.
    group.childForceExpandHeight = false;
    std::vector<RectTransform*> rows;
    for (int k = 0; k < 3; ++k) {
        engine::GameObject& row = ui::CreateUIObject("Row", &list.transform());
        row.AddComponent<LayoutElement>().preferredHeight = 40.0f + 10.0f * float(k);
        rows.push_back(row.GetComponent<RectTransform>());
    }
    engine::GameObject& badge = ui::CreateUIObject("Badge", &list.transform());
    badge.AddComponent<LayoutElement>().ignoreLayout = true;
    badge.GetComponent<RectTransform>()->anchoredPosition = {7.0f, 7.0f};

    LayoutRebuilder::ForceRebuildLayoutImmediate(*list.GetComponent<RectTransform>());
    // Rows from the top: 20 padding, then 40, 5, 50, 5, 60; full width inside the side padding.
    const float tops[] = {480.0f, 435.0f, 380.0f};
    for (int k = 0; k < 3; ++k) {
        const Rect r = rows[size_t(k)]->ScreenRect();
        EXPECT_FLOAT_EQ(r.x, 10.0f);
        EXPECT_FLOAT_EQ(r.width, 280.0f);
        EXPECT_FLOAT_EQ(r.y + r.height, tops[k]);
        EXPECT_FLOAT_EQ(r.height, 40.0f + 10.0f * float(k));
    }
    EXPECT_EQ(badge.GetComponent<RectTransform>()->anchoredPosition, glm::vec2(7.0f, 7.0f));
    // The ignored badge adds neither a height nor a gap, so three rows have two gaps of 5 and the
    // total is 180.
    EXPECT_FLOAT_EQ(GetLayoutSizes(*list.GetComponent<RectTransform>(), Axis::Vertical).preferred, 20 + 150 + 10);

    // A row switched off closes the gap at the end of the frame, not before.
    rows[0]->gameObject().SetActive(false);
    EXPECT_FLOAT_EQ(rows[1]->ScreenRect().y + rows[1]->ScreenRect().height, 435.0f);
    // The step does the pending rebuild, and the second row takes the first place under the
    // padding, at 500 - 20 = 480.
    engine.Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(rows[1]->ScreenRect().y + rows[1]->ScreenRect().height, 480.0f);
}

// Room beyond the preferred sizes is shared by flexible weight: 400 - 200 = 200 splits 1 to 3 into
// 50 and 150, which gives widths of 150 and 250.
TEST_F(RectLayout, HorizontalGroupSharesSpareRoomByFlexibilityAndShrinksToMinimum) {
    engine::GameObject& bar = Box("Bar", nullptr, 0, 0, 400, 50);
    auto& group = bar.AddComponent<HorizontalLayoutGroup>();
    group.childForceExpandWidth = false;
    auto add = [&](float min, float pref, float flex) {
        engine::GameObject& o = ui::CreateUIObject("Cell", &bar.transform());
        auto& e = o.AddComponent<LayoutElement>();
        e.minWidth = min;
        e.preferredWidth = pref;
        e.flexibleWidth = flex;
        return o.GetComponent<RectTransform>();
    };
    RectTransform* a = add(50, 100, 1);
    RectTransform* b = add(50, 100, 3);
    LayoutRebuilder::ForceRebuildLayoutImmediate(*bar.GetComponent<RectTransform>());
    EXPECT_FLOAT_EQ(a->ScreenRect().width, 150.0f);
    EXPECT_FLOAT_EQ(b->ScreenRect().width, 250.0f);
    EXPECT_FLOAT_EQ(b->ScreenRect().x, 150.0f);

    // Below the preferred total the weights play no part. 150 is half way from 100 to 200, so each
    // cell gets 50 + 0.5 * (100 - 50) = 75.
    bar.GetComponent<RectTransform>()->sizeDelta.x = 150.0f;  // between the minimum 100 and preferred 200
    LayoutRebuilder::ForceRebuildLayoutImmediate(*bar.GetComponent<RectTransform>());
    EXPECT_FLOAT_EQ(a->ScreenRect().width, 75.0f);
    EXPECT_FLOAT_EQ(b->ScreenRect().width, 75.0f);
}

TEST_F(RectLayout, GridFillsRowsFromTheTopAndFitterSizesContent) {
    engine::GameObject& grid = Box("Grid", nullptr, 0, 0, 350, 10);
    auto& g = grid.AddComponent<GridLayoutGroup>();
    g.cellSize = {100.0f, 80.0f};
    g.spacing = {10.0f, 20.0f};
    g.padding = {5, 5, 5, 5};
    auto& fitter = grid.AddComponent<ContentSizeFitter>();
    // The fitter replaces the starting height of 10, while the width stays 350 and decides the
    // column count.
    fitter.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    std::vector<RectTransform*> cells;
    for (int k = 0; k < 5; ++k)
        cells.push_back(ui::CreateUIObject("Cell", &grid.transform()).GetComponent<RectTransform>());
    LayoutRebuilder::ForceRebuildLayoutImmediate(*grid.GetComponent<RectTransform>());
    // 350 wide holds three columns; five cells make two rows: 5 + 80 + 20 + 80 + 5.
    EXPECT_EQ(g.CellCounts(5), glm::ivec2(3, 2));
    EXPECT_FLOAT_EQ(grid.GetComponent<RectTransform>()->rect().height, 190.0f);
    // Cells run left to right, then down. The upper row's lower edge is 190 - 5 - 80 = 105, column
    // 2 starts at 5 + 2 * 110 = 225, and cell 4 is the middle one of the lower row.
    EXPECT_EQ(cells[0]->ScreenRect(), (Rect{5.0f, 105.0f, 100.0f, 80.0f}));
    EXPECT_EQ(cells[2]->ScreenRect(), (Rect{225.0f, 105.0f, 100.0f, 80.0f}));
    EXPECT_EQ(cells[4]->ScreenRect(), (Rect{115.0f, 5.0f, 100.0f, 80.0f}));

    g.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g.constraintCount = 0;  // read as one column, never a division by zero
    EXPECT_EQ(g.CellCounts(5), glm::ivec2(1, 5));
}

TEST_F(RectLayout, TextMeasuresAndWrapsDeterministically) {
    engine::GameObject& label = Box("Label", nullptr, 0, 0, 100, 20);
    auto& text = label.AddComponent<Text>();
    text.fontSize = 20.0f;  // 10 units per character, 24 per line
    text.SetText("coins and nuts");
    // The preferred width is that of the unwrapped text, 14 characters of 10, even though the box
    // is only 100 wide. The preferred height below does count the wrapped lines, 2 * 24.
    EXPECT_FLOAT_EQ(text.preferredWidth(), 140.0f);
    std::vector<TextLine> lines;
    text.GetLines(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].width, 90.0f);  // "coins and", the blank before "nuts" takes no room
    EXPECT_FLOAT_EQ(lines[1].width, 40.0f);
    EXPECT_FLOAT_EQ(text.preferredHeight(), 48.0f);

    // Rich-text tags take no room except sprites, one em each; wide characters take a full em.
    text.SetText("<color=#FF0000>12</color> <sprite name=\"ui_track\">");
    EXPECT_FLOAT_EQ(text.preferredWidth(), 20.0f + 10.0f + 20.0f);
    text.SetText("\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_FLOAT_EQ(text.preferredWidth(), 40.0f);
    // A word wider than the line breaks inside; a malformed byte reads as one character.
    text.SetText("abcdefghijkl\xFF");
    text.GetLines(lines);
    ASSERT_EQ(lines.size(), 2u);
    // Thirteen characters of 10 units in a box of 100 break after the tenth.
    EXPECT_EQ(lines[0].end - lines[0].begin, 10u);
    EXPECT_EQ(lines[1].end - lines[1].begin, 3u);
    text.alignment = TextAnchor::MiddleCenter;
    // The second line is 30 wide, so centring leaves (100 - 30) / 2 = 35 before it. The other
    // arguments are the line's index and the line count.
    EXPECT_FLOAT_EQ(text.LineOrigin(lines[1], 1, 2).x, 35.0f);
}

}  // namespace
