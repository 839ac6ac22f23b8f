/*
 * Moves a content rectangle within a view by dragging, by inertia and spring-back, or by a
 * normalized position, and tells listeners when that position changes. OnBeginDrag stores where
 * pointer and content started, OnDrag derives each new position from those starts, and LateUpdate
 * measures velocity during the drag and spends it after release. Bounds gives both rectangles in
 * viewport units, and CalculateOffset turns them into the correction that limits movement. Writes
 * to the content's position go through SetContentPosition, which holds a disabled axis still.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/time.h"

namespace ui {

namespace {

// How far a pull of `overStretching` actually moves content in a view of `viewSize`: less and
// less the further it goes, never past the view size.
float RubberDelta(float overStretching, float viewSize) {
    // Written as a negation so that a NaN size is turned away along with zero and negative ones,
    // before the division below.
    if (!(viewSize > 0.0f)) return 0.0f;
    // A pull of 100 in a view of 200 gives 100 * 0.55 / 200 = 0.275, then (1 - 1 / 1.275) * 200,
    // about 43.
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretching < 0.0f ? -1.0f : 1.0f);
}

}  // namespace

RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

void ScrollRect::Bounds(Rect& view, Rect& contentBounds) const {
    // Both results are cleared first, so without a view or content callers see zero sizes and no
    // slack.
    view = Rect{};
    contentBounds = Rect{};
    const RectTransform* v = View();
    const RectTransform* c = content.Get();
    if (!v || !c) return;
    view = v->rect();
    const Affine2 toScreen = c->LocalToScreen();
    const Affine2 viewToScreen = v->LocalToScreen();
    // Going through screen space makes the comparison hold whatever scales lie between the content
    // and the view.
    const Rect screen = toScreen.Apply(c->rect());
    const glm::vec2 lo = viewToScreen.Inverse(screen.min());
    const glm::vec2 hi = viewToScreen.Inverse(screen.max());
    contentBounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

glm::vec2 ScrollRect::normalizedPosition() const {
    Rect view, bounds;
    Bounds(view, bounds);
    glm::vec2 out{0.0f};
    for (int i = 0; i < 2; ++i) {
        const float slack = bounds.size()[i] - view.size()[i];
        if (slack <= 0.0f) {
            // There is no range to divide by when the content fits, so the result is just 1 if the
            // content reaches below or left of the view, else 0.
            out[i] = view.min()[i] > bounds.min()[i] ? 1.0f : 0.0f;
            continue;
        }
        // 0 is the lower or left end and 1 the upper or right. With the view at -50..50 and
        // content at -250..50, slack is 200 and the result (-50 + 250) / 200 = 1.
        out[i] = (view.min()[i] - bounds.min()[i]) / slack;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(float value, Axis axis) {
    RectTransform* c = content.Get();
    if (!c) return;
    Rect view, bounds;
    Bounds(view, bounds);
    const int i = int(axis);
    const float slack = bounds.size()[i] - view.size()[i];
    if (slack <= 0.0f) return;
    // The inverse of normalizedPosition(). The value is not clamped, so one outside 0..1 places
    // the content past an end.
    const float wantedMin = view.min()[i] - value * slack;
    const float move = wantedMin - bounds.min()[i];
    // Bounds are in viewport units; the content moves in its parent's units.
    const RectTransform* parent = c->parentRect();
    const float parentScale = parent ? parent->LocalToScreen().scale[i] : 1.0f;
    const float viewScale = View()->LocalToScreen().scale[i];
    glm::vec2 position = c->anchoredPosition;
    // Viewport units go to pixels, then to the parent's units: a move of 20 at view scale 2 and
    // parent scale 4 becomes 10.
    position[i] += parentScale != 0.0f ? move * viewScale / parentScale : 0.0f;
    SetContentPosition(position);
    NotifyIfMoved();
}

glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
    glm::vec2 offset{0.0f};
    if (movementType == MovementType::Unrestricted) return offset;
    Rect view, bounds;
    Bounds(view, bounds);
    const bool axes[2] = {horizontal, vertical};
    for (int i = 0; i < 2; ++i) {
        if (!axes[i]) continue;
        // Tests the content as if already moved by `delta`; the result is the further move that
        // closes any gap at an end, or 0 when there is none.
        float lo = bounds.min()[i] + delta[i];
        float hi = bounds.max()[i] + delta[i];
        // A content smaller than the view keeps its top (left) edge at the view's.
        if (bounds.size()[i] < view.size()[i]) {
            if (i == 1) {
                if (hi != view.max()[i]) offset[i] = view.max()[i] - hi;
            } else {
                if (lo != view.min()[i]) offset[i] = view.min()[i] - lo;
            }
            continue;
        }
        // A gap at the low end: view from 0, content from 30, offset -30. Content at least as
        // large as the view cannot leave gaps at both ends, so one branch is enough.
        if (lo > view.min()[i])
            offset[i] = view.min()[i] - lo;
        else if (hi < view.max()[i])
            offset[i] = view.max()[i] - hi;
    }
    return offset;
}

void ScrollRect::SetContentPosition(glm::vec2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    if (!horizontal) position.x = c->anchoredPosition.x;
    if (!vertical) position.y = c->anchoredPosition.y;
    c->anchoredPosition = position;
}

void ScrollRect::NotifyIfMoved() {
    const glm::vec2 now = normalizedPosition();
    if (now == lastNotified_) return;
    // Stored before the call, so a listener that moves the content again does not get this same
    // value twice.
    lastNotified_ = now;
    onValueChanged.Invoke(now);
}

void ScrollRect::OnBeginDrag(PointerEventData& event) {
    RectTransform* c = content.Get();
    if (!c || !isActiveAndEnabled()) return;
    const RectTransform* parent = c->parentRect();
    // From the press, so the content stays under the finger over the drag threshold too.
    pointerStartLocal_ = parent ? parent->ScreenToLocal(event.pressPosition) : event.pressPosition;
    contentStartPosition_ = c->anchoredPosition;
    // Grabbing the content stops any glide still running.
    velocity_ = glm::vec2(0.0f);
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& event) {
    RectTransform* c = content.Get();
    if (!dragging_ || !c || !isActiveAndEnabled()) return;
    const RectTransform* parent = c->parentRect();
    const glm::vec2 local = parent ? parent->ScreenToLocal(event.position) : event.position;
    // Computed from the start of the drag rather than added up per event, so the damping below is
    // not applied on top of earlier damping.
    glm::vec2 position = contentStartPosition_ + (local - pointerStartLocal_);
    // Where the content would stand, and how far past an end that is.
    const glm::vec2 delta = position - c->anchoredPosition;
    const glm::vec2 parentScale = parent ? parent->LocalToScreen().scale : glm::vec2(1.0f);
    const glm::vec2 viewScale = View()->LocalToScreen().scale;
    glm::vec2 deltaInView{0.0f};
    for (int i = 0; i < 2; ++i) deltaInView[i] = viewScale[i] != 0.0f ? delta[i] * parentScale[i] / viewScale[i] : 0.0f;
    const glm::vec2 offsetInView = CalculateOffset(deltaInView);
    glm::vec2 offset{0.0f};
    for (int i = 0; i < 2; ++i)
        offset[i] = parentScale[i] != 0.0f ? offsetInView[i] * viewScale[i] / parentScale[i] : 0.0f;
    // This alone brings the content back to the end it passed; the elastic branch then lets part
    // of the overshoot return. An offset of -30 in a view of 200 leaves the content about 15 past
    // the end.
    position += offset;
    if (movementType == MovementType::Elastic) {
        const Rect view = View()->rect();
        for (int i = 0; i < 2; ++i) {
            if (offset[i] != 0.0f) position[i] -= RubberDelta(offset[i], view.size()[i]);
        }
    }
    SetContentPosition(position);
    NotifyIfMoved();
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // An end without a begin accepted here raises no event.
    if (!dragging_) return;
    dragging_ = false;
    onEndDrag.Invoke();
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    // Unscaled time keeps scrolling alive while game time is slowed or stopped.
    const float dt = engine::Time::unscaledDeltaTime();
    const glm::vec2 offset = CalculateOffset(glm::vec2(0.0f));
    if (!dragging_ && dt > 0.0f && (offset != glm::vec2(0.0f) || velocity_ != glm::vec2(0.0f))) {
        glm::vec2 position = c->anchoredPosition;
        for (int i = 0; i < 2; ++i) {
            if (movementType == MovementType::Elastic && offset[i] != 0.0f) {
                // Spring back to the end that was passed.
                float speed = velocity_[i];
                // Starts from the velocity left by the drag or glide, so a fling past the end runs
                // on smoothly into the spring.
                position[i] = engine::Mathf::SmoothDamp(position[i], position[i] + offset[i], speed, elasticity,
                                                        engine::Mathf::kInfinity, dt);
                if (std::fabs(speed) < 1.0f) speed = 0.0f;
                velocity_[i] = speed;
            } else if (inertia) {
                // Raising to `dt` makes the decay independent of frame rate: at a rate of 0.25,
                // one step of 0.5 s halves the speed, and so do two of 0.25 s.
                velocity_[i] *= std::pow(decelerationRate, dt);
                // Decay never quite reaches zero by itself; the cut-off lets the motion end.
                if (std::fabs(velocity_[i]) < 1.0f) velocity_[i] = 0.0f;
                position[i] += velocity_[i] * dt;
            } else {
                velocity_[i] = 0.0f;
            }
        }
        if (movementType == MovementType::Clamped) {
            // CalculateOffset reads the live rectangle, so the new position must be written before
            // it is measured.
            SetContentPosition(position);
            position = c->anchoredPosition + CalculateOffset(glm::vec2(0.0f));
        }
        SetContentPosition(position);
    }
    if (dragging_ && inertia && dt > 0.0f) {
        const glm::vec2 moved = (c->anchoredPosition - prevPosition_) / dt;
        // Blends towards the latest speed to even out jitter: a 0.02 s frame moves a fifth of the
        // way. The cap at 1 keeps frames longer than 0.1 s from overshooting. Holding still before
        // release lets the velocity fade.
        velocity_ = velocity_ + (moved - velocity_) * std::min(1.0f, dt * 10.0f);
    }
    // Recorded on idle frames too, so the first frame of a drag measures from a recent position.
    prevPosition_ = c->anchoredPosition;
    // Also picks up changes made elsewhere, such as content that was resized.
    NotifyIfMoved();
}

}  // namespace ui
