/*
 * Measures wanted sizes from the leaves up and hands out real ones from the top down.
 * `GetLayoutSizes` and the groups' `Sizes` call each other through nested groups until they reach
 * texts and layout elements, and move nothing. `RebuildTree` then fits an object to its content,
 * lets its group place the children and goes on into each child. Horizontal is handled before
 * vertical throughout, since heights can depend on widths. Changes are reported through
 * `MarkLayoutForRebuild`, which picks the object the rebuild has to start from.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/ui/ui_system.h"

namespace ui {

namespace {

// A layout group's children in hierarchy order (no allocation for the common small case is not
// worth the code here: layout runs only on rebuilds, never every frame).
std::vector<RectTransform*> LayoutChildren(const RectTransform& parent) {
    std::vector<RectTransform*> out;
    for (engine::Transform* t : parent.transform().children()) {
        RectTransform* r = t->gameObject().GetComponent<RectTransform>();
        // Children left out here take no slot and no gap, and measuring and placing must both use
        // this list to agree.
        if (r && TakesPartInLayout(*r)) out.push_back(r);
    }
    return out;
}

float AlignmentOnAxis(TextAnchor a, Axis axis) {
    const int i = int(a);
    if (axis == Axis::Horizontal) return float(i % 3) * 0.5f;  // left 0, centre 0.5, right 1
    return float(i / 3) * 0.5f;                                // upper 0, middle 0.5, lower 1
}

// Places a child along one axis: `pos` from the parent's left or top edge.
void PlaceOnAxis(RectTransform& child, Axis axis, float pos, float size) {
    // Vertical positions run downward from the top edge, so the first child of a column is the
    // highest.
    child.SetInsetAndSizeFromParentEdge(axis == Axis::Horizontal ? Edge::Left : Edge::Top, pos, size);
}

}  // namespace

bool TakesPartInLayout(const RectTransform& child) {
    if (!child.gameObject().activeInHierarchy()) return false;
    const LayoutElement* e = child.GetComponent<LayoutElement>();
    // A disabled layout element loses its say, and the child is laid out as usual.
    return !(e && e->enabled() && e->ignoreLayout);
}

LayoutSizes GetLayoutSizes(const RectTransform& rect, Axis axis) {
    LayoutSizes sizes;
    // An enabled group takes precedence over a text on the same object; the text is then not
    // measured.
    if (const LayoutGroup* g = rect.GetComponent<LayoutGroup>(); g && g->enabled()) {
        sizes = g->Sizes(axis);
    } else if (const Text* t = rect.GetComponent<Text>(); t && t->enabled()) {
        sizes.preferred = axis == Axis::Horizontal ? t->preferredWidth() : t->preferredHeight();
    }
    if (const LayoutElement* e = rect.GetComponent<LayoutElement>(); e && e->enabled()) {
        const bool h = axis == Axis::Horizontal;
        const float mn = h ? e->minWidth : e->minHeight;
        const float pr = h ? e->preferredWidth : e->preferredHeight;
        const float fl = h ? e->flexibleWidth : e->flexibleHeight;
        // A negative value means "not set" and keeps what the group or text gave, so an element
        // can override the minimum alone.
        if (mn >= 0.0f) sizes.min = mn;
        if (pr >= 0.0f) sizes.preferred = pr;
        if (fl >= 0.0f) sizes.flexible = fl;
    }
    // The shrinking and clamping in the groups rely on preferred never being below minimum. A text
    // wanting 80 with a minimum of 120 reports 120 for both.
    sizes.preferred = std::max(sizes.preferred, sizes.min);
    return sizes;
}

void LayoutGroup::SetDirty() {
    if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*r);
}

void LayoutGroup::OnEnable() { SetDirty(); }
void LayoutGroup::OnDisable() { SetDirty(); }

// Rows and columns.

LayoutSizes HorizontalOrVerticalLayoutGroup::Sizes(Axis axis) const {
    const RectTransform* self = rectTransform();
    LayoutSizes total;
    if (!self) return total;
    // Along the main axis sizes add up; across it the largest child decides. A row of children
    // wanting 50 and 80, with spacing 10 and padding 5 on each side, wants 50 + 80 + 10 + 10 =
    // 150.
    const bool isMain = axis == main_;
    const bool controls = axis == Axis::Horizontal ? childControlWidth : childControlHeight;
    const float pad = float(axis == Axis::Horizontal ? padding.horizontal() : padding.vertical());
    const std::vector<RectTransform*> children = LayoutChildren(*self);
    for (RectTransform* child : children) {
        LayoutSizes s;
        if (controls) {
            s = GetLayoutSizes(*child, axis);
        } else {
            // A child the group does not size counts at its own `sizeDelta`, with no slack between
            // minimum and preferred.
            s.min = s.preferred = child->sizeDelta[int(axis)];
        }
        if (isMain) {
            total.min += s.min;
            total.preferred += s.preferred;
            total.flexible += s.flexible;
        } else {
            total.min = std::max(total.min, s.min);
            total.preferred = std::max(total.preferred, s.preferred);
            total.flexible = std::max(total.flexible, s.flexible);
        }
    }
    if (isMain && children.size() > 1) {
        const float gaps = spacing * float(children.size() - 1);
        total.min += gaps;
        total.preferred += gaps;
    }
    total.min += pad;
    total.preferred += pad;
    return total;
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
    RectTransform* self = rectTransform();
    if (!self) return;
    const std::vector<RectTransform*> children = LayoutChildren(*self);
    const Rect area = self->rect();
    // Widths are placed first, so that when the vertical turn measures a wrapped text it does so
    // at its new width.
    for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
        const int i = int(axis);
        const bool controls = axis == Axis::Horizontal ? childControlWidth : childControlHeight;
        const bool expand = axis == Axis::Horizontal ? childForceExpandWidth : childForceExpandHeight;
        const float startPad = float(axis == Axis::Horizontal ? padding.left : padding.top);
        const float available =
            area.size()[i] - float(axis == Axis::Horizontal ? padding.horizontal() : padding.vertical());
        const float align = AlignmentOnAxis(childAlignment, axis);

        if (axis != main_) {
            for (RectTransform* child : children) {
                float size = child->sizeDelta[i];
                if (controls) {
                    const LayoutSizes s = GetLayoutSizes(*child, axis);
                    // The upper limit is raised to the minimum because `clamp` needs its bounds in
                    // order. With 100 available, a child with minimum 40 and preferred 150 gets
                    // 100; with minimum 120 it gets 120 and sticks out.
                    size = (expand || s.flexible > 0.0f) ? std::max(available, s.min)
                                                         : std::clamp(s.preferred, s.min, std::max(available, s.min));
                }
                // The leftover is negative for a child larger than the space, so a centred one
                // then overflows equally on both sides.
                PlaceOnAxis(*child, axis, startPad + (available - size) * align, size);
            }
            continue;
        }

        const LayoutSizes total = Sizes(axis);
        const float pad = float(axis == Axis::Horizontal ? padding.horizontal() : padding.vertical());
        const float gaps = children.size() > 1 ? spacing * float(children.size() - 1) : 0.0f;
        float flexTotal = 0.0f;
        std::vector<LayoutSizes> sizes;
        sizes.reserve(children.size());
        for (RectTransform* child : children) {
            LayoutSizes s;
            if (controls)
                s = GetLayoutSizes(*child, axis);
            else
                s.min = s.preferred = child->sizeDelta[i];
            // Forced expansion gives each child a weight of at least 1, while a larger flexibility
            // of its own is kept.
            if (expand) s.flexible = std::max(s.flexible, 1.0f);
            flexTotal += s.flexible;
            sizes.push_back(s);
        }
        // `Sizes` included padding and gaps; taking them off leaves the sum over the children
        // alone, to compare with `room`.
        const float minSum = total.min - pad - gaps;
        const float prefSum = total.preferred - pad - gaps;
        const float room = available - gaps;
        // Short of room: shrink from preferred towards minimum. Room to spare: share it by flexibility.
        const float shrink =
            room < prefSum ? (prefSum > minSum ? std::clamp((room - minSum) / (prefSum - minSum), 0.0f, 1.0f) : 0.0f)
                           : 1.0f;
        // Only children the group controls can grow, and the weights must not sum to zero as they
        // become a divisor below.
        const float extra = room > prefSum && controls && flexTotal > 0.0f ? room - prefSum : 0.0f;
        float used = gaps;
        std::vector<float> finalSizes(children.size());
        for (size_t k = 0; k < children.size(); ++k) {
            // Each child gives up the same fraction of its own slack. With minimums adding to 100,
            // preferred sizes to 200 and room for 150, `shrink` is 0.5 and each lands halfway
            // between its two sizes.
            float size = sizes[k].min + (sizes[k].preferred - sizes[k].min) * shrink;
            // Spare space of 100 shared by weights 1 and 3 adds 25 and 75.
            if (extra > 0.0f) size += extra * sizes[k].flexible / flexTotal;
            if (!controls) size = children[k]->sizeDelta[i];
            finalSizes[k] = size;
            used += size;
        }
        // Children that overflow start at the padding and run out at the far end; without the
        // `max`, centring would push the first one out of the near edge.
        float pos = startPad + std::max(0.0f, available - used) * align;
        for (size_t k = 0; k < children.size(); ++k) {
            PlaceOnAxis(*children[k], axis, pos, finalSizes[k]);
            pos += finalSizes[k] + spacing;
        }
    }
}

// Grids.

glm::ivec2 GridLayoutGroup::CellCounts(int childCount) const {
    const int count = std::max(childCount, 0);
    // A constraint below 1 counts as 1, as it is a divisor in the branches below.
    const int fixed = std::max(constraintCount, 1);
    if (count == 0) return {0, 0};
    if (constraint == Constraint::FixedColumnCount) {
        const int cols = std::min(fixed, count);
        // Rounds up, so a partly filled row counts: 7 children in 3 columns give (7 + 2) / 3 = 3
        // rows. Capping the columns at the child count keeps empty ones out of the block that gets
        // aligned.
        return {cols, (count + fixed - 1) / fixed};
    }
    if (constraint == Constraint::FixedRowCount) {
        const int rows = std::min(fixed, count);
        return {(count + fixed - 1) / fixed, rows};
    }
    const RectTransform* self = rectTransform();
    const float width = self ? self->rect().width - float(padding.horizontal()) : 0.0f;
    const float step = cellSize.x + spacing.x;
    // A row of n cells has n - 1 gaps, so one spacing is added to the width before dividing: width
    // 320, cells of 100 and spacing 10 give 330 / 110 = 3. The small addition keeps an exact fit
    // from losing a column to rounding. A step that is not positive puts all children in one row.
    int cols = step > 0.0f ? int(std::floor((width + spacing.x + 0.001f) / step)) : count;
    // A width too narrow for one cell still gets one column, which also keeps the division below
    // valid.
    cols = std::clamp(cols, 1, count);
    return {cols, (count + cols - 1) / cols};
}

LayoutSizes GridLayoutGroup::Sizes(Axis axis) const {
    LayoutSizes s;
    const RectTransform* self = rectTransform();
    if (!self) return s;
    const int count = int(LayoutChildren(*self).size());
    const glm::ivec2 cells = CellCounts(count);
    const int i = int(axis);
    // Without a fixed count the number of rows follows from the current width, so the height is
    // only right after the width is set.
    const int n = cells[i];
    const float pad = float(axis == Axis::Horizontal ? padding.horizontal() : padding.vertical());
    s.preferred = pad + (n > 0 ? float(n) * cellSize[i] + float(n - 1) * spacing[i] : 0.0f);
    // The width may be squeezed down to a single cell, while the height offers no slack: its
    // minimum is its preferred size.
    s.min = axis == Axis::Horizontal ? pad + (n > 0 ? cellSize.x : 0.0f) : s.preferred;
    return s;
}

void GridLayoutGroup::SetLayout() {
    RectTransform* self = rectTransform();
    if (!self) return;
    const std::vector<RectTransform*> children = LayoutChildren(*self);
    const glm::ivec2 cells = CellCounts(int(children.size()));
    // An empty grid stops here, as the column count is a divisor in the loop below.
    if (cells.x == 0) return;
    const Rect area = self->rect();
    const glm::vec2 block{float(cells.x) * cellSize.x + float(cells.x - 1) * spacing.x,
                          float(cells.y) * cellSize.y + float(cells.y - 1) * spacing.y};
    const glm::vec2 available{area.width - float(padding.horizontal()), area.height - float(padding.vertical())};
    // The whole block is aligned as one piece, so a part-filled last row still starts at the
    // block's left edge.
    const float startX =
        float(padding.left) + (available.x - block.x) * AlignmentOnAxis(childAlignment, Axis::Horizontal);
    const float startY = float(padding.top) + (available.y - block.y) * AlignmentOnAxis(childAlignment, Axis::Vertical);
    for (size_t k = 0; k < children.size(); ++k) {
        // Cells fill row by row: with 3 columns, child 4 goes to column 1 of row 1, counting from
        // 0.
        const int col = int(k) % cells.x;
        const int row = int(k) / cells.x;
        PlaceOnAxis(*children[k], Axis::Horizontal, startX + float(col) * (cellSize.x + spacing.x), cellSize.x);
        PlaceOnAxis(*children[k], Axis::Vertical, startY + float(row) * (cellSize.y + spacing.y), cellSize.y);
    }
}

// Fitting to content.

void ContentSizeFitter::SetLayout() {
    RectTransform* r = GetComponent<RectTransform>();
    if (!r) return;
    const FitMode modes[2] = {horizontalFit, verticalFit};
    for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
        const FitMode mode = modes[int(axis)];
        if (mode == FitMode::Unconstrained) continue;
        // On an object that also has an enabled group this measures the group's children, which is
        // how a panel wraps its content.
        const LayoutSizes s = GetLayoutSizes(*r, axis);
        r->SetSizeWithCurrentAnchors(axis, mode == FitMode::MinSize ? s.min : s.preferred);
    }
}

void ContentSizeFitter::OnEnable() {
    if (RectTransform* r = GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(*r);
}

// Rebuilds.

namespace {

void RebuildTree(RectTransform& rect) {
    // Inactive branches are left as they are, and enabling a graphic, group or fitter marks its
    // layout again.
    if (!rect.gameObject().activeInHierarchy()) return;
    // Width first, so wrapped texts know their width before heights are asked for.
    if (ContentSizeFitter* f = rect.GetComponent<ContentSizeFitter>(); f && f->enabled()) f->SetLayout();
    // Runs after the fitter because the group divides the rectangle the fitter has just set.
    if (LayoutGroup* g = rect.GetComponent<LayoutGroup>(); g && g->enabled()) g->SetLayout();
    // Children come last: a nested group needs the size its parent has now given it. A child
    // without a `RectTransform` ends the descent, so nothing below it is visited.
    for (engine::Transform* t : rect.transform().children()) {
        if (RectTransform* child = t->gameObject().GetComponent<RectTransform>()) RebuildTree(*child);
    }
}

// Disabled components do not count, nor does a layout element alone, since it only advises its
// parent's group.
bool IsLayoutController(const RectTransform& r) {
    const LayoutGroup* g = r.GetComponent<LayoutGroup>();
    const ContentSizeFitter* f = r.GetComponent<ContentSizeFitter>();
    return (g && g->enabled()) || (f && f->enabled());
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    RebuildTree(rect);
    // A second pass settles groups whose children's preferred sizes depended on the widths
    // just set (wrapped texts in a column).
    RebuildTree(rect);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    UISystem* system = UISystem::Current();
    // With no current UI system the mark is dropped, not kept for later.
    if (!system) return;
    // The highest ancestor in an unbroken chain of layout controllers decides the layout.
    RectTransform* root = &rect;
    // A changed text in a column inside a fitted panel marks the panel, whose size depends on it.
    // A plain rectangle in between breaks the chain, and the climb stops below it; if the direct
    // parent is no controller, `rect` itself is marked.
    for (RectTransform* p = rect.parentRect(); p && IsLayoutController(*p); p = p->parentRect()) root = p;
    system->MarkForRebuild(*root);
}

}  // namespace ui
