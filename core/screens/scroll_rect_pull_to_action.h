#pragma once
// Pull down to act: dragging a list past its top turns and brightens an icon; once the pull
// passes the threshold the action runs (once per pull) and the icon spins. The list must come
// back to its top before a new pull can act.

#include <cstddef>  // event.h uses ptrdiff_t without including it

#include <glm/vec2.hpp>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/ui/pointer.h"

namespace ui {
class Image;
class RectTransform;
class ScrollRect;
}  // namespace ui

class ScrollRectPullToAction : public engine::Component, public ui::IEndDragHandler {
public:
    float pullToActionThreshold = 1.75f;  // normalised list position (1 is the top)
    engine::Event<> onEndPullDown;
    engine::Ref<ui::RectTransform> pullImageRect;
    engine::Ref<ui::Image> pullImage;
    engine::Ref<ui::ScrollRect> scrollRect;  // the list on the same object, taken at start
    bool triggered = false;

    void Start() override;
    void OnDestroy() override;
    void OnEndDrag(ui::PointerEventData& event) override;
    // One change of the list's position (y, which passes 1 while pulled past the top).
    void OnScroll(glm::vec2 position);

private:
    void Act();
    engine::Routine Spin();
    void SetZAngle(float degrees);
    engine::Ref<ui::ScrollRect> subscribed_;
    float angle_ = 0.0f;  // the icon's local z angle, degrees, unwrapped
};
