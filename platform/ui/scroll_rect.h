#pragma once
// A list that the player drags: its content slides inside a viewport. The normalised position
// is 0 at the bottom (left) end and 1 at the top (right) end; while the list is pulled past an
// end it reads beyond 0..1 (elastic lists spring back when released, clamped ones never pass).
// The end of a drag is told to every end-of-drag handler on the list's object, so gestures such
// as pull-to-act can sit beside it.

#include <glm/vec2.hpp>

#include <cstddef>  // event.h uses ptrdiff_t without including it

#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"

namespace ui {

class ScrollRect final : public engine::Component,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler {
public:
    static constexpr int kExecutionOrder = 100;  // after the game moved content in Update
    enum class MovementType { Unrestricted, Elastic, Clamped };

    engine::Ref<RectTransform> content;
    engine::Ref<RectTransform> viewport;  // unset: the list's own rectangle
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds to spring back, roughly
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second

    engine::Event<glm::vec2> onValueChanged;  // the normalised position, after it changed
    engine::Event<> onEndDrag;

    glm::vec2 normalizedPosition() const;
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    // Moves the content so that the axis reads `value`; a content no larger than the viewport
    // does not move.
    void SetNormalizedPosition(float value, Axis axis);
    void StopMovement() { velocity_ = glm::vec2(0.0f); }
    glm::vec2 velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }

    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnEndDrag(PointerEventData& event) override;
    void LateUpdate() override;

private:
    RectTransform* View() const;
    // Content and viewport bounds in the viewport's own space.
    void Bounds(Rect& view, Rect& contentBounds) const;
    // How far the content must move to come back inside the view.
    glm::vec2 CalculateOffset(glm::vec2 delta) const;
    void SetContentPosition(glm::vec2 position);
    void NotifyIfMoved();

    bool dragging_ = false;
    glm::vec2 pointerStartLocal_{0.0f};
    glm::vec2 contentStartPosition_{0.0f};
    glm::vec2 velocity_{0.0f};
    glm::vec2 prevPosition_{0.0f};
    glm::vec2 lastNotified_{-1e30f};
};

}  // namespace ui
