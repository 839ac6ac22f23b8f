#pragma once
// The interface's frame work, as an engine subsystem: pointer and key input in the input phase,
// layout rebuilds in the layout phase, and the draw list for the renderer.
//
// Input arrives as injected events (the window backend and tests call Inject*), queued and
// routed at the start of the next frame, in order. Routing: the top-most element under the
// pointer is found (highest canvas first, then reverse draw order), skipping graphics that are
// not raycast targets, that lie outside a mask, under a canvas group that does not block
// raycasts, or whose hit filters refuse the point. Press, release, click (only when released
// over the object that took the press), begin-drag, drag and end-drag go to the handlers.
// A pointer that moves more than `dragThreshold` pixels while pressed starts a drag.

#include <array>
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_metrics.h"

namespace ui {

class Graphic;

struct DrawItem {
    const Graphic* graphic = nullptr;
    Rect screenRect;
    Rect clipRect;  // the masks' intersection; the screen when unmasked
    float alpha = 1.0f;
};

class UISystem final : public engine::Subsystem {
public:
    // Registers itself with `engine` and leaves it again when destroyed; must not outlive it.
    explicit UISystem(engine::Engine& engine);
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The subsystem of the current engine, or null.
    static UISystem* Current();

    glm::vec2 screenSize() const { return screenSize_; }
    void SetScreenSize(glm::vec2 size);

    // Text measurement; the renderer replaces the fixed stand-in. Not owned; must outlive use.
    const TextMetrics& textMetrics() const { return *metrics_; }
    void SetTextMetrics(const TextMetrics* metrics);

    float dragThreshold = 10.0f;

    // Input, applied at the next frame's input phase.
    void InjectPointerDown(glm::vec2 screenPoint, int pointerId = kMousePointer);
    void InjectPointerMove(glm::vec2 screenPoint, int pointerId = kMousePointer);
    void InjectPointerUp(glm::vec2 screenPoint, int pointerId = kMousePointer);
    void InjectKeyDown(KeyCode key);
    void InjectKeyUp(KeyCode key);
    void InjectBackKey() {
        InjectKeyDown(KeyCode::Escape);
        InjectKeyUp(KeyCode::Escape);
    }

    // Key and pointer state of this frame.
    bool GetKey(KeyCode key) const { return keyHeld_[size_t(key)]; }
    bool GetKeyDown(KeyCode key) const { return keyDown_[size_t(key)]; }
    bool BackKeyDown() const { return GetKeyDown(KeyCode::Escape); }
    // Any key pressed or any pointer put down in this frame (the "tap to continue" test).
    bool AnyKeyOrTouchDownThisFrame() const { return anyKeyDown_ || anyPointerDown_; }
    // A pointer held down, and for how long (unscaled seconds); 0 when not held.
    bool IsPointerHeld(int pointerId = kMousePointer) const;
    float HeldDuration(int pointerId = kMousePointer) const;

    // The top-most element under a point that takes the pointer, or null; and all of them,
    // top-most first. A point off the screen hits nothing.
    engine::GameObject* Raycast(glm::vec2 screenPoint) const;
    void RaycastAll(glm::vec2 screenPoint, std::vector<engine::GameObject*>& hits) const;
    // Every visible graphic in draw order (bottom first). `items` is cleared first.
    void BuildDrawList(std::vector<DrawItem>& items) const;

    engine::GameObject* selected() const { return selected_.Get(); }
    void SetSelected(engine::GameObject* object) { selected_ = object; }

    void MarkForRebuild(RectTransform& layoutRoot);

    void PollInput() override;
    void Layout() override;

private:
    enum class PointerAction { Down, Move, Up };
    struct QueuedPointer {
        PointerAction action;
        glm::vec2 position;
        int pointerId;
    };
    struct QueuedKey {
        KeyCode key;
        bool down;
    };
    struct PointerState {
        bool pressed = false;
        PointerEventData data;
    };

    PointerState& StateOf(int pointerId);
    const PointerState* FindState(int pointerId) const;
    void HandleDown(PointerState& p, glm::vec2 position);
    void HandleMove(PointerState& p, glm::vec2 position);
    void HandleUp(PointerState& p, glm::vec2 position);
    void RootCanvases(std::vector<engine::GameObject*>& roots) const;
    bool OnScreen(glm::vec2 point) const;

    engine::Engine& engine_;
    glm::vec2 screenSize_{1920.0f, 1080.0f};
    FixedTextMetrics fixedMetrics_;
    const TextMetrics* metrics_ = &fixedMetrics_;

    std::deque<QueuedPointer> pointerQueue_;
    std::deque<QueuedKey> keyQueue_;
    std::vector<std::pair<int, PointerState>> pointers_;
    std::array<bool, size_t(KeyCode::Count)> keyHeld_{};
    std::array<bool, size_t(KeyCode::Count)> keyDown_{};
    bool anyKeyDown_ = false;
    bool anyPointerDown_ = false;

    engine::Ref<engine::GameObject> selected_;
    std::vector<engine::Ref<RectTransform>> rebuildQueue_;
    std::unordered_set<uint64_t> queuedForRebuild_;  // the queue's ids, so a building scene marks in O(1)
    mutable std::vector<engine::GameObject*> scratchRoots_;
};

// Makes an interface object: a GameObject with a RectTransform, under `parent` when given.
engine::GameObject& CreateUIObject(std::string name, engine::Transform* parent = nullptr);

}  // namespace ui
