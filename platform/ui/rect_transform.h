#pragma once
// Rectangles of the interface. Every object under a canvas carries a `RectTransform` beside its
// ordinary Transform: the Transform keeps its place in the hierarchy and its scale (the x and y
// of localScale scale the rectangle about its pivot, which is what the animator's scale clips
// move), while the RectTransform holds where the rectangle sits in its parent's rectangle.
//
// Units are canvas units (reference pixels); screen points are device pixels with the origin at
// the lower-left corner of the screen and y up. A child's rectangle is laid out inside the
// nearest ancestor that has a RectTransform:
//   anchor box     = the part of the parent's rectangle between anchorMin and anchorMax (0..1)
//   size           = anchor box size + sizeDelta
//   pivot point    = anchor box point at `pivot` + anchoredPosition, in the parent's space
//   local rect     = the rectangle around its own pivot: (-pivot * size, size)
// Rotation is not part of interface layout: the game's screens only translate and scale.

#include <glm/vec2.hpp>

#include "platform/engine/component.h"

namespace ui {

class Canvas;

struct Rect {
    float x = 0.0f;  // lower-left corner
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included, so a point on the border of two buttons hits the one drawn on top.
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// Scale then offset: maps one rectangle space into another (no rotation, see above).
struct Affine2 {
    glm::vec2 scale{1.0f};
    glm::vec2 offset{0.0f};
    glm::vec2 Apply(glm::vec2 p) const { return p * scale + offset; }
    // Points of a collapsed axis (scale 0) map to 0 on that axis.
    glm::vec2 Inverse(glm::vec2 p) const;
    Rect Apply(const Rect& r) const;
    Affine2 Then(const Affine2& outer) const { return {scale * outer.scale, offset * outer.scale + outer.offset}; }
};

enum class Axis { Horizontal = 0, Vertical = 1 };
enum class Edge { Left, Right, Top, Bottom };

class RectTransform final : public engine::Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // Stretches over the whole parent: anchors 0..1, no size delta, centred.
    void Stretch();

    // The rectangle in its own space, around the pivot. A root canvas reports its screen size.
    Rect rect() const;
    // The rectangle in the parent's space (for layout), and in screen pixels.
    Rect rectInParent() const;
    Rect ScreenRect() const;
    // From this rectangle's own space to screen pixels.
    Affine2 LocalToScreen() const;
    glm::vec2 ScreenToLocal(glm::vec2 screenPoint) const { return LocalToScreen().Inverse(screenPoint); }
    bool ContainsScreenPoint(glm::vec2 screenPoint) const { return ScreenRect().Contains(screenPoint); }

    // Sets the size on one axis, keeping the anchors (sizeDelta absorbs the difference).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Pins one edge to the same edge of the parent, `inset` in from it, with `size` along that
    // axis; the pivot stays where it is inside the rectangle. Layout groups place children so.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The nearest ancestor RectTransform (null under a root canvas or outside any canvas).
    RectTransform* parentRect() const;
    // The root canvas this rectangle belongs to, or null.
    Canvas* rootCanvas() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace ui
