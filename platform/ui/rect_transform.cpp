/*
 * Resolves anchors, pivots and offsets into rectangles and screen mappings by walking up the
 * hierarchy on each call; nothing is cached, so a changed ancestor shows in the next query. The
 * recursion ends at a root canvas, which supplies its own size and scale factor, or at an element
 * with no ancestor rectangle, whose parent then counts as zero-sized. The two setters work the
 * other way, solving for the stored fields that give a wanted size or edge distance.
 */
#include "platform/ui/rect_transform.h"

#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"

namespace ui {

glm::vec2 Affine2::Inverse(glm::vec2 p) const {
    glm::vec2 out;
    out.x = scale.x != 0.0f ? (p.x - offset.x) / scale.x : 0.0f;
    out.y = scale.y != 0.0f ? (p.y - offset.y) / scale.y : 0.0f;
    return out;
}

Rect Affine2::Apply(const Rect& r) const {
    // A negative scale swaps the corners, so they are sorted again: scale -1 maps 10..30 to
    // -30..-10, still 20 wide.
    const glm::vec2 a = Apply(r.min());
    const glm::vec2 b = Apply(r.max());
    const glm::vec2 lo = glm::min(a, b);
    const glm::vec2 hi = glm::max(a, b);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void RectTransform::Stretch() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    sizeDelta = {0.0f, 0.0f};
    anchoredPosition = {0.0f, 0.0f};
    pivot = {0.5f, 0.5f};
}

RectTransform* RectTransform::parentRect() const {
    if (const Canvas* c = GetComponent<Canvas>(); c && c->isRootCanvas()) return nullptr;
    for (engine::Transform* t = transform().parent(); t; t = t->parent()) {
        if (auto* r = t->gameObject().GetComponent<RectTransform>()) return r;
    }
    return nullptr;
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    for (const engine::Transform* t = &transform(); t; t = t->parent()) {
        // No early exit: the last canvas found is the outermost, so nested canvases are passed
        // over.
        if (auto* c = t->gameObject().GetComponent<Canvas>()) found = c;
    }
    return found;
}

Rect RectTransform::rect() const {
    if (const Canvas* c = GetComponent<Canvas>(); c && c->isRootCanvas()) {
        const glm::vec2 s = c->size();
        return {0.0f, 0.0f, s.x, s.y};
    }
    const RectTransform* parent = parentRect();
    const glm::vec2 parentSize = parent ? parent->rect().size() : glm::vec2(0.0f);
    const glm::vec2 size = (anchorMax - anchorMin) * parentSize + sizeDelta;
    const glm::vec2 lo = -pivot * size;
    return {lo.x, lo.y, size.x, size.y};
}

Rect RectTransform::rectInParent() const {
    const Rect own = rect();
    if (const Canvas* c = GetComponent<Canvas>(); c && c->isRootCanvas()) return own;
    const RectTransform* parent = parentRect();
    const Rect p = parent ? parent->rect() : Rect{};
    // The parent's rectangle surrounds its own pivot, so its minimum is usually negative: a 200
    // wide parent with pivot 0.5 spans -100..100, and anchors at 0.5 give 0.
    const glm::vec2 anchorPoint = p.min() + (anchorMin + (anchorMax - anchorMin) * pivot) * p.size();
    const glm::vec2 pivotPoint = anchorPoint + anchoredPosition;
    return {pivotPoint.x + own.x, pivotPoint.y + own.y, own.width, own.height};
}

Affine2 RectTransform::LocalToScreen() const {
    if (const Canvas* c = GetComponent<Canvas>(); c && c->isRootCanvas()) {
        const float s = c->scaleFactor();
        return {{s, s}, {0.0f, 0.0f}};
    }
    const RectTransform* parent = parentRect();
    const Affine2 outer = parent ? parent->LocalToScreen() : Affine2{};
    const Rect p = parent ? parent->rect() : Rect{};
    const glm::vec2 anchorPoint = p.min() + (anchorMin + (anchorMax - anchorMin) * pivot) * p.size();
    const glm::vec3 s = transform().localScale();
    // This element's own space has its origin at the pivot, so the offset is the pivot point and
    // scaling leaves that point in place.
    const Affine2 local{{s.x, s.y}, anchorPoint + anchoredPosition};
    return local.Then(outer);
}

Rect RectTransform::ScreenRect() const { return LocalToScreen().Apply(rect()); }

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = int(axis);
    const RectTransform* parent = parentRect();
    const float parentSize = parent ? parent->rect().size()[i] : 0.0f;
    // Solves the size formula of rect() for sizeDelta: for 300 in a 400 wide parent with anchors
    // 0..1, it becomes -100.
    sizeDelta[i] = size - (anchorMax[i] - anchorMin[i]) * parentSize;
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int i = (edge == Edge::Left || edge == Edge::Right) ? 0 : 1;
    const bool fromEnd = edge == Edge::Right || edge == Edge::Top;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    anchorMin[i] = anchor;
    anchorMax[i] = anchor;
    sizeDelta[i] = size;
    // Measures from the anchored edge to the pivot. For Right with inset 10, size 100 and pivot
    // 0.25 this gives -85: the right edge lies 75 beyond the pivot, so 10 inside the parent.
    anchoredPosition[i] = fromEnd ? -inset - size * (1.0f - pivot[i]) : inset + size * pivot[i];
}

void RectTransform::OnEnable() {
    if (RectTransform* parent = parentRect()) LayoutRebuilder::MarkLayoutForRebuild(*parent);
}

void RectTransform::OnDisable() {
    if (RectTransform* parent = parentRect()) LayoutRebuilder::MarkLayoutForRebuild(*parent);
}

}  // namespace ui
