/*
 * Routes queued pointer and key input to interface objects, and builds the draw list and pending
 * layouts. `PollInput` drains the queues; each pointer event passes through `HandleDown`,
 * `HandleMove` or `HandleUp`, which keep the press and drag targets in that pointer's state
 * between calls. Targets come from `Raycast`, which walks the root canvases in the reverse of the
 * order `BuildDrawList` uses, so what is drawn on top is hit first. An event goes to the nearest
 * object, from the hit upwards, that has an enabled handler for it.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"

namespace ui {

namespace {

// The enabled components of one object that implement a handler interface.
template <class Handler, class Fn>
bool CallHandlers(engine::GameObject& object, std::string_view what, Fn&& fn) {
    bool any = false;
    // A handler may destroy its own object; this reference then turns null and ends the loop
    // before the component list is touched again.
    const engine::Ref<engine::GameObject> alive(object);
    // Goes by index and reads the size anew on each pass, since a handler may add or remove
    // components.
    for (size_t i = 0; i < object.components().size(); ++i) {
        engine::Component& c = *object.components()[i];
        auto* h = engine::detail::CastComponent<Handler>(&c);
        if (!h || !c.isActiveAndEnabled()) continue;
        any = true;
        engine::Guarded(c, what, [&] { fn(*h); });
        if (!alive) break;
    }
    return any;
}

template <class Handler>
bool HasHandler(const engine::GameObject& object) {
    // The same test as in `CallHandlers`, so an object picked here has a component that will take
    // the call.
    for (const auto& c : object.components()) {
        if (engine::detail::CastComponent<Handler>(c.get()) && c->isActiveAndEnabled()) return true;
    }
    return false;
}

// The first object from `start` up that handles the event.
template <class Handler>
engine::GameObject* GetEventHandler(engine::GameObject* start) {
    for (engine::Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
        if (HasHandler<Handler>(t->gameObject())) return &t->gameObject();
    }
    return nullptr;
}

template <class Handler, class Fn>
engine::GameObject* ExecuteHierarchy(engine::GameObject* start, std::string_view what, Fn&& fn) {
    // Only the nearest handling object is called; the event does not bubble on to its ancestors.
    // The target is returned so that the caller can remember it.
    engine::GameObject* target = GetEventHandler<Handler>(start);
    if (target) CallHandlers<Handler>(*target, what, fn);
    return target;
}

template <class Handler, class Fn>
void Execute(engine::GameObject* target, std::string_view what, Fn&& fn) {
    if (target) CallHandlers<Handler>(*target, what, fn);
}

// The first enabled graphic stands for the object, both for hits and for drawing.
Graphic* GraphicOf(const engine::GameObject& object) {
    for (const auto& c : object.components()) {
        if (auto* g = engine::detail::CastComponent<Graphic>(c.get()); g && g->enabled()) return g;
    }
    return nullptr;
}

bool FiltersAccept(const engine::GameObject& object, glm::vec2 point) {
    // Filters on ancestors count too, up to and including the root canvas, so one filter on a
    // panel governs everything beneath it.
    for (const engine::Transform* t = &object.transform(); t; t = t->parent()) {
        const engine::GameObject& o = t->gameObject();
        for (const auto& c : o.components()) {
            auto* f = engine::detail::CastComponent<IRaycastFilter>(c.get());
            if (f && c->isActiveAndEnabled() && !f->IsRaycastLocationValid(point)) return false;
        }
        if (const Canvas* canvas = o.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) break;
    }
    return true;
}

bool Hits(const engine::GameObject& object, glm::vec2 point) {
    // The object's own flag and rectangle are tested first, which spares most objects the walk
    // through masks, groups and filters.
    const Graphic* g = GraphicOf(object);
    if (!g || !g->raycastTarget) return false;
    const RectTransform* r = g->rectTransform();
    if (!r || !r->ContainsScreenPoint(point)) return false;
    return InsideMasks(object, point) && GroupsBlockRaycasts(object) && FiltersAccept(object, point);
}

// Children are drawn after their parent and later siblings after earlier ones, so the top-most
// element is found by visiting children last-first before the parent itself.
bool CollectHits(engine::GameObject& object, glm::vec2 point, std::vector<engine::GameObject*>* all,
                 engine::GameObject*& first) {
    // An inactive object hides its whole subtree, so its children are not visited.
    if (!object.activeSelf()) return false;
    const auto& children = object.transform().children();
    for (size_t i = children.size(); i-- > 0;) {
        // Without a list the search stops at the first hit. With one it carries on, and `all`
        // fills from the top-most element down.
        if (CollectHits(children[i]->gameObject(), point, all, first) && !all) return true;
    }
    if (Hits(object, point)) {
        if (!first) first = &object;
        if (all) all->push_back(&object);
        return true;
    }
    return false;
}

Rect Intersect(const Rect& a, const Rect& b) {
    const glm::vec2 lo = glm::max(a.min(), b.min());
    // Keeps the size from going negative: spans 0..10 and 20..30 give lo = 20 and hi = max(20, 10)
    // = 20, an empty rectangle.
    const glm::vec2 hi = glm::max(lo, glm::min(a.max(), b.max()));
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void CollectDraws(const engine::GameObject& object, Rect clip, std::vector<DrawItem>& items) {
    if (!object.activeSelf()) return;
    if (const RectMask2D* m = object.GetComponent<RectMask2D>(); m && m->enabled()) {
        // `clip` is a copy, so a mask narrows its own graphic and its descendants but not its
        // siblings. Nested masks intersect.
        if (const RectTransform* r = object.GetComponent<RectTransform>()) clip = Intersect(clip, r->ScreenRect());
    }
    if (const Graphic* g = GraphicOf(object)) {
        if (const RectTransform* r = g->rectTransform())
            items.push_back({g, r->ScreenRect(), clip, g->EffectiveAlpha()});
    }
    // Children follow their parent in the list, the order that `CollectHits` walks backwards.
    for (const engine::Transform* child : object.transform().children()) CollectDraws(child->gameObject(), clip, items);
}

}  // namespace

// Registering with the engine is what lets `Current` find this system; the destructor takes it out
// again.
UISystem::UISystem(engine::Engine& engine) : engine_(engine) { engine_.AddSubsystem(this); }

UISystem::~UISystem() { engine_.RemoveSubsystem(this); }

UISystem* UISystem::Current() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->GetSubsystem<UISystem>() : nullptr;
}

// At least one unit each way, so the screen never has a zero or negative size.
void UISystem::SetScreenSize(glm::vec2 size) { screenSize_ = glm::max(size, glm::vec2(1.0f)); }

// Null goes back to the built-in fixed metrics. Only the pointer is kept, so the measurer must
// outlive its use here.
void UISystem::SetTextMetrics(const TextMetrics* metrics) { metrics_ = metrics ? metrics : &fixedMetrics_; }

// Injecting only queues the event; handlers run later, inside `PollInput`, in the order of
// injection.
void UISystem::InjectPointerDown(glm::vec2 p, int id) { pointerQueue_.push_back({PointerAction::Down, p, id}); }
void UISystem::InjectPointerMove(glm::vec2 p, int id) { pointerQueue_.push_back({PointerAction::Move, p, id}); }
void UISystem::InjectPointerUp(glm::vec2 p, int id) { pointerQueue_.push_back({PointerAction::Up, p, id}); }
void UISystem::InjectKeyDown(KeyCode key) { keyQueue_.push_back({key, true}); }
void UISystem::InjectKeyUp(KeyCode key) { keyQueue_.push_back({key, false}); }

UISystem::PointerState& UISystem::StateOf(int pointerId) {
    for (auto& [id, state] : pointers_) {
        if (id == pointerId) return state;
    }
    // An id seen for the first time gets a fresh state. `FindState` is the read-only lookup, which
    // returns null instead of adding one.
    pointers_.push_back({pointerId, PointerState{}});
    pointers_.back().second.data.pointerId = pointerId;
    return pointers_.back().second;
}

const UISystem::PointerState* UISystem::FindState(int pointerId) const {
    for (const auto& [id, state] : pointers_) {
        if (id == pointerId) return &state;
    }
    return nullptr;
}

bool UISystem::IsPointerHeld(int pointerId) const {
    const PointerState* p = FindState(pointerId);
    return p && p->pressed;
}

float UISystem::HeldDuration(int pointerId) const {
    const PointerState* p = FindState(pointerId);
    if (!p || !p->pressed) return 0.0f;
    // Measured on the same unscaled clock that `HandleDown` stamps into `pressTime`.
    return float(engine_.time().unscaledTime - p->data.pressTime);
}

void UISystem::PollInput() {
    // The "down" flags last for one poll, while `keyHeld_` carries over to the next.
    keyDown_.fill(false);
    anyKeyDown_ = false;
    anyPointerDown_ = false;
    while (!keyQueue_.empty()) {
        const QueuedKey k = keyQueue_.front();
        keyQueue_.pop_front();
        const size_t i = size_t(k.key);
        if (i >= keyHeld_.size()) continue;
        if (k.down) {
            // A repeated down on a held key is not a new press. A key pressed and released within
            // one poll still reads as down, though no longer as held.
            if (!keyHeld_[i]) {
                keyDown_[i] = true;
                anyKeyDown_ = true;
            }
            keyHeld_[i] = true;
        } else {
            keyHeld_[i] = false;
        }
    }
    while (!pointerQueue_.empty()) {
        const QueuedPointer e = pointerQueue_.front();
        // Copied and removed before it is handled, so a handler may inject more events; those are
        // drained by this same loop.
        pointerQueue_.pop_front();
        PointerState& p = StateOf(e.pointerId);
        switch (e.action) {
            case PointerAction::Down:
                anyPointerDown_ = true;
                HandleDown(p, e.position);
                break;
            case PointerAction::Move: HandleMove(p, e.position); break;
            case PointerAction::Up: HandleUp(p, e.position); break;
        }
    }
}

void UISystem::HandleDown(PointerState& p, glm::vec2 position) {
    if (p.pressed) HandleUp(p, p.data.position);  // a lost release: finish the old press first
    PointerEventData& d = p.data;
    d.delta = position - d.position;
    d.position = position;
    d.pressPosition = position;
    d.pressTime = engine_.time().unscaledTime;
    d.dragging = false;
    d.eligibleForClick = true;
    p.pressed = true;
    engine::GameObject* hit = Raycast(position);
    d.pointerEnter = hit;
    d.rawPointerPress = hit;
    engine::GameObject* press = ExecuteHierarchy<IPointerDownHandler>(
        hit, "OnPointerDown", [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // With no press handler the click handler takes the press, so a plain button still clicks.
    if (!press) press = GetEventHandler<IPointerClickHandler>(hit);
    d.pointerPress = press;
    // Looked up separately from the press, so a button inside a list gives the press to the button
    // and the drag to the list.
    d.pointerDrag = GetEventHandler<IDragHandler>(hit);
}

void UISystem::HandleMove(PointerState& p, glm::vec2 position) {
    PointerEventData& d = p.data;
    d.delta = position - d.position;
    d.position = position;
    // Kept up to date even with nothing pressed, so hovering is tracked as well.
    d.pointerEnter = Raycast(position);
    if (!p.pressed) return;
    engine::GameObject* drag = d.pointerDrag.Get();
    if (!drag) return;
    if (!d.dragging) {
        const glm::vec2 moved = position - d.pressPosition;
        // Squared lengths avoid a root. With a threshold of 10, a move of (6, 7) gives 85 < 100
        // and is still a press; (6, 8) gives 100 and starts the drag.
        if (moved.x * moved.x + moved.y * moved.y < dragThreshold * dragThreshold) return;
        Execute<IBeginDragHandler>(drag, "OnBeginDrag", [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        d.dragging = true;
        // A drag taken by another object (a list under a button) cancels the button's press.
        if (d.pointerPress.Get() != drag) {
            Execute<IPointerUpHandler>(d.pointerPress.Get(), "OnPointerUp",
                                       [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            // The press gets its `OnPointerUp` now and is then cleared, so the later release
            // neither repeats it nor clicks. When one object takes both press and drag, the click
            // stays possible.
            d.eligibleForClick = false;
            d.pointerPress = nullptr;
        }
    }
    // The target is read again because the calls above may have destroyed it; `Execute` ignores
    // null.
    Execute<IDragHandler>(d.pointerDrag.Get(), "OnDrag", [&](IDragHandler& h) { h.OnDrag(d); });
}

void UISystem::HandleUp(PointerState& p, glm::vec2 position) {
    if (!p.pressed) return;
    PointerEventData& d = p.data;
    // A release away from the last known point counts as a move first, so a quick swipe can still
    // start a drag and cancel the click. The delta below is then zero.
    if (position != d.position) HandleMove(p, position);
    d.delta = position - d.position;
    d.position = position;
    engine::GameObject* hit = Raycast(position);
    d.pointerEnter = hit;
    engine::GameObject* press = d.pointerPress.Get();
    Execute<IPointerUpHandler>(press, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // Read again, since `OnPointerUp` may have destroyed the pressed object.
    press = d.pointerPress.Get();
    // The click needs the release to land on the pressed object or on a descendant that resolves
    // to it. Pressing a button's icon and releasing on its label clicks; sliding off the button
    // does not.
    if (press && d.eligibleForClick && GetEventHandler<IPointerClickHandler>(hit) == press) {
        Execute<IPointerClickHandler>(press, "OnPointerClick", [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    if (d.dragging) {
        Execute<IEndDragHandler>(d.pointerDrag.Get(), "OnEndDrag", [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    }
    // Cleared only after the up, click and end-of-drag calls, which still read the targets and
    // flags from the event.
    p.pressed = false;
    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.pointerDrag = nullptr;
    d.rawPointerPress = nullptr;
}

void UISystem::RootCanvases(std::vector<engine::GameObject*>& roots) const {
    roots.clear();
    std::vector<Canvas*> canvases = engine_.FindObjectsOfType<Canvas>();
    // Nested canvases are left out because the walk from their root reaches them anyway.
    std::erase_if(canvases, [](Canvas* c) { return !c->enabled() || !c->isRootCanvas(); });
    // Stable, so canvases with equal sorting order keep the order in which the engine listed them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) roots.push_back(&c->gameObject());
}

engine::GameObject* UISystem::Raycast(glm::vec2 point) const {
    // No pointer reaches past the screen's edges, whatever lies out there.
    if (!OnScreen(point)) return nullptr;
    RootCanvases(scratchRoots_);
    // Roots are sorted from back to front, so the walk starts at the end. The scratch list is
    // shared with `RaycastAll` and `BuildDrawList`, and each call refills it.
    for (size_t i = scratchRoots_.size(); i-- > 0;) {
        engine::GameObject* first = nullptr;
        CollectHits(*scratchRoots_[i], point, nullptr, first);
        if (first) return first;
    }
    return nullptr;
}

bool UISystem::OnScreen(glm::vec2 point) const {
    // Points exactly on an edge count as on the screen.
    return point.x >= 0.0f && point.y >= 0.0f && point.x <= screenSize_.x && point.y <= screenSize_.y;
}

void UISystem::RaycastAll(glm::vec2 point, std::vector<engine::GameObject*>& hits) const {
    hits.clear();
    if (!OnScreen(point)) return;
    RootCanvases(scratchRoots_);
    for (size_t i = scratchRoots_.size(); i-- > 0;) {
        engine::GameObject* first = nullptr;
        // Hits are appended canvas by canvas, front canvas first, so the whole list runs from
        // top-most to lowest.
        CollectHits(*scratchRoots_[i], point, &hits, first);
    }
}

void UISystem::BuildDrawList(std::vector<DrawItem>& items) const {
    items.clear();
    RootCanvases(scratchRoots_);
    const Rect screen{0.0f, 0.0f, screenSize_.x, screenSize_.y};
    // Back canvas first, each starting with the whole screen as its clip, so later items are
    // painted over earlier ones.
    for (engine::GameObject* root : scratchRoots_) CollectDraws(*root, screen, items);
}

void UISystem::MarkForRebuild(RectTransform& layoutRoot) {
    const engine::ObjectId id = layoutRoot.id();
    // Index and generation are packed into one key: index 3 with generation 2 gives
    // 0x0000000300000002. A root already queued is not added again.
    if (!queuedForRebuild_.insert(uint64_t(id.index) << 32 | id.generation).second) return;
    rebuildQueue_.emplace_back(layoutRoot);
}

void UISystem::Layout() {
    // Rebuilding may mark more (a fitter resizing a text); those wait for the next frame.
    std::vector<engine::Ref<RectTransform>> queue;
    queue.swap(rebuildQueue_);
    // Emptied before the loop; otherwise a root marked again during its own rebuild would be taken
    // for a duplicate and lost.
    queuedForRebuild_.clear();
    for (const auto& ref : queue) {
        // A root destroyed since it was marked reads as null and is skipped.
        if (RectTransform* r = ref.Get()) LayoutRebuilder::ForceRebuildLayoutImmediate(*r);
    }
}

engine::GameObject& CreateUIObject(std::string name, engine::Transform* parent) {
    engine::GameObject& object = engine::GameObject::Create(std::move(name), parent);
    // The rectangle is what makes the object an interface element: hit tests, drawing and `AimAt`
    // pass over objects without one.
    object.AddComponent<RectTransform>();
    return object;
}

}  // namespace ui
