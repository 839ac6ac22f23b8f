#pragma once
// One pointer model for the mouse and for touches: each pointer has an id (the mouse is
// kMousePointer, touches count from 0), a press, moves and a release. Components receive what
// happens to them by implementing the handler interfaces below; the router (`UISystem`) finds
// the handler by walking up from the top-most element under the pointer to the first object
// that has one, and calls every enabled handler component on that object.

#include <glm/vec2.hpp>

#include "platform/engine/object.h"

namespace engine {
class GameObject;
}

namespace ui {

constexpr int kMousePointer = -1;

struct PointerEventData {
    int pointerId = kMousePointer;
    glm::vec2 position{0.0f};  // screen pixels, lower-left origin
    glm::vec2 delta{0.0f};     // since the previous event of this pointer
    glm::vec2 pressPosition{0.0f};
    double pressTime = 0.0;                           // unscaled seconds at the press
    engine::Ref<engine::GameObject> pointerEnter;     // the element hit at the last event
    engine::Ref<engine::GameObject> pointerPress;     // the object that took the press
    engine::Ref<engine::GameObject> rawPointerPress;  // the element hit at the press
    engine::Ref<engine::GameObject> pointerDrag;      // the object that takes the drag
    bool dragging = false;
    bool eligibleForClick = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& event) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& event) = 0;
};
// Raised on release over the object that took the press, unless a drag elsewhere took over.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& event) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& event) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& event) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& event) = 0;
};

// An input-hit filter on an element or one of its ancestors: false lets the hit pass through to
// whatever lies below.
class IRaycastFilter {
public:
    virtual ~IRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(glm::vec2 screenPoint) = 0;
};

enum class KeyCode {
    Escape,  // also the device's back key
    Return,
    Space,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    W,
    A,
    S,
    D,
    Count
};

}  // namespace ui
