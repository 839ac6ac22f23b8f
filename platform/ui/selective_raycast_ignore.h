#pragma once
// A hole in a blocking overlay: the overlay takes every hit except inside one rectangle, where
// the pointer reaches whatever lies below (the button a tutorial points at).

#include <glm/vec2.hpp>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"

namespace ui {

class SelectiveRaycastIgnore final : public engine::Component, public IRaycastFilter {
public:
    engine::Ref<RectTransform> dontIgnoreRaycastOn;

    // False (the hit passes through) inside the rectangle, tested in screen space.
    bool IsRaycastLocationValid(glm::vec2 screenPoint) override {
        const RectTransform* hole = dontIgnoreRaycastOn.Get();
        return !(hole && hole->ContainsScreenPoint(screenPoint));
    }
};

}  // namespace ui
