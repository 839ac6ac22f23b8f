#pragma once
// Automatic layout: layout groups place and size their children in a row (`HorizontalLayoutGroup`),
// a column (`VerticalLayoutGroup`) or a grid (`GridLayoutGroup`), inside their padding and with
// spacing between children; `ContentSizeFitter` sizes an element to what its content asks for
// (scroll-list content, labels). A child with a `LayoutElement` may override what it asks for
// or stay out of the layout (`ignoreLayout`).
//
// Sizes are asked for bottom-up (a text's preferred size, a nested group's sum of its children)
// and set top-down. A rebuild happens immediately through `LayoutRebuilder::ForceRebuildLayoutImmediate`,
// or at the end of the frame for everything marked with `MarkLayoutForRebuild` (the interface
// marks what changed: a text's string, a child switched on or off, a group enabled).

#include <glm/vec2.hpp>

#include "platform/engine/component.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ui {

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// Negative values mean "not set": the element's own content decides.
class LayoutElement final : public engine::Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1.0f;
    float minHeight = -1.0f;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    float flexibleWidth = -1.0f;
    float flexibleHeight = -1.0f;
};

struct LayoutSizes {
    float min = 0.0f;
    float preferred = 0.0f;
    float flexible = 0.0f;
};

class LayoutGroup : public engine::Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    // Places and sizes the direct children; their own groups are not touched.
    virtual void SetLayout() = 0;
    // What this group asks for on an axis, from its children.
    virtual LayoutSizes Sizes(Axis axis) const = 0;
    void SetDirty();

    void OnEnable() override;
    void OnDisable() override;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    void SetLayout() override;
    LayoutSizes Sizes(Axis axis) const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(Axis main) : main_(main) {}

private:
    Axis main_;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(Axis::Horizontal) {}
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(Axis::Vertical) {}
};

// Cells fill rows left to right, from the top row down.
class GridLayoutGroup final : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    glm::vec2 cellSize{100.0f, 100.0f};
    glm::vec2 spacing{0.0f, 0.0f};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;  // at least 1

    void SetLayout() override;
    LayoutSizes Sizes(Axis axis) const override;
    // Columns and rows for `childCount` cells in the current width.
    glm::ivec2 CellCounts(int childCount) const;
};

class ContentSizeFitter final : public engine::Component {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout();
    void OnEnable() override;
};

// What an element asks for on an axis: a LayoutElement's values where set, else its layout
// group, else its text; an element with none of these asks for its current size when
// `ownSizeAsPreferred` (children of groups that do not control their size) and nothing otherwise.
LayoutSizes GetLayoutSizes(const RectTransform& rect, Axis axis);
// The children a group lays out: active, with a RectTransform, not ignoring layout.
bool TakesPartInLayout(const RectTransform& child);

class LayoutRebuilder {
public:
    // Fitters and groups of `rect` and all of its descendants, top-down, now.
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    // Queues the layout root above `rect` for the end of the frame.
    static void MarkLayoutForRebuild(RectTransform& rect);
};

}  // namespace ui
