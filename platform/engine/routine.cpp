/*
 * Runs coroutines a stretch at a time, driven by frame, end-of-frame and fixed-step passes. Start
 * takes over a Routine's frame, runs it to its first wait and keeps a RoutineState, where
 * await_transform records what to wait for. The three Run methods walk the states and resume those
 * whose wait is over. A routine that ends, throws or is stopped goes through Finish, which
 * destroys its frame; Sweep drops the state once no pass is walking the list.
 */
#include "platform/engine/routine.h"

#include <algorithm>
#include <exception>

#include "platform/engine/async_operation.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace engine {
namespace {

const TimeState& Clock() {
    static const TimeState kIdle;
    const Engine* engine = Engine::Current();
    return engine ? engine->time() : kIdle;
}

}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

// A nested routine hands control straight back to its parent, so no frame is lost between them.
// After a stop request, or at the end of the outermost routine, control returns to Resume, which
// sees stopRequested or done and calls Finish.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle self) noexcept {
    promise_type& p = self.promise();
    if (p.parent && p.state && !p.state->stopRequested) return p.parent;
    if (p.state && !p.parent) p.state->done = true;
    return std::noop_coroutine();
}

// The exception is not passed to an awaiting parent: stopRequested keeps FinalAwaiter from
// resuming it, so the whole chain of nested routines ends. The bare throw rethrows the current
// exception to reach its message.
void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Debug::LogError("routine threw: " + what);
    if (state) {
        state->stopRequested = true;
        state->done = true;
    }
}

// The child shares its parent's state, so a wait at any depth is recorded in one place, and leaf
// tells Resume which frame to enter. Returning the child starts it at once.
std::coroutine_handle<> Routine::promise_type::NestedAwaiter::await_suspend(std::coroutine_handle<> awaiting) noexcept {
    Handle child = this->child.handle();
    child.promise().state = state;
    child.promise().parent = awaiting;
    state->leaf = child;
    return child;
}

namespace {

// Has to run before the caller stores its own data, since it clears the predicate and operation
// left by the previous wait. Ready uses the frame stamp to hold the routine until a later frame.
Routine::promise_type::WaitAwaiter Begin(RoutineState* state, WaitKind kind) {
    state->wait = kind;
    state->frame = Clock().frameCount;
    state->predicate = nullptr;
    state->operation = nullptr;
    return {state};
}

}  // namespace

using Promise = Routine::promise_type;

Promise::WaitAwaiter Promise::await_transform(NextFrame) { return Begin(state, WaitKind::NextFrame); }
Promise::WaitAwaiter Promise::await_transform(WaitForEndOfFrame) { return Begin(state, WaitKind::EndOfFrame); }
Promise::WaitAwaiter Promise::await_transform(WaitForFixedUpdate) { return Begin(state, WaitKind::FixedUpdate); }

Promise::WaitAwaiter Promise::await_transform(WaitForSeconds wait) {
    auto a = Begin(state, WaitKind::Seconds);
    state->until = Clock().time + double(wait.seconds);
    return a;
}

Promise::WaitAwaiter Promise::await_transform(WaitForSecondsRealtime wait) {
    auto a = Begin(state, WaitKind::RealSeconds);
    state->until = Clock().unscaledTime + double(wait.seconds);
    return a;
}

Promise::WaitAwaiter Promise::await_transform(WaitUntil wait) {
    auto a = Begin(state, WaitKind::Until);
    state->predicate = std::move(wait.predicate);
    return a;
}

Promise::WaitAwaiter Promise::await_transform(WaitWhile wait) {
    auto a = Begin(state, WaitKind::While);
    state->predicate = std::move(wait.predicate);
    return a;
}

Promise::WaitAwaiter Promise::await_transform(Coroutine other) {
    auto a = Begin(state, WaitKind::Coroutine);
    state->awaited = other.id;
    return a;
}

Promise::WaitAwaiter Promise::await_transform(std::shared_ptr<AsyncOperation> operation) {
    auto a = Begin(state, WaitKind::Async);
    state->operation = std::move(operation);
    return a;
}

// ---- scheduler ---------------------------------------------------------------------------

namespace {

// The generation is part of the key, so a new object in a reused slot has its own count: {3, 2}
// gives 0x300000002.
uint64_t OwnerKey(ObjectId owner) { return uint64_t(owner.index) << 32 | owner.generation; }

}  // namespace

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : states_) {
        if (s->root) s->root.destroy();
    }
}

Coroutine RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    auto state = std::make_unique<RoutineState>();
    state->id = ++lastId_;
    state->owner = owner ? owner->id() : ObjectId{};
    state->root = handle;
    state->leaf = handle;
    handle.promise().state = state.get();
    RoutineState& s = *state;
    if (s.owner.index != 0) ++runningByOwner_[OwnerKey(s.owner)];
    states_.push_back(std::move(state));
    byId_[s.id] = &s;
    // Copied out before Resume, because a routine that ends in its first stretch may be swept and
    // leave s dangling. The state is already registered by now, since that stretch may start or
    // stop routines, itself included.
    const Coroutine result{s.id};
    Resume(s);
    return result;
}

void RoutineScheduler::Resume(RoutineState& s) {
    s.wait = WaitKind::None;
    // While this is set, Finish only flags the routine, because a coroutine frame must not be
    // destroyed while it executes.
    s.running = true;
    s.leaf.resume();
    s.running = false;
    if (s.done || s.stopRequested) Finish(s);
}

void RoutineScheduler::Finish(RoutineState& s) {
    if (s.running) {
        s.stopRequested = true;  // destroyed once it suspends
        return;
    }
    if (s.root) {
        s.root.destroy();  // nested routines live in their parents' frames and go with them
        s.root = {};
        if (s.owner.index != 0) {
            const auto it = runningByOwner_.find(OwnerKey(s.owner));
            if (it != runningByOwner_.end() && --it->second == 0) runningByOwner_.erase(it);
        }
    }
    s.done = true;
    s.predicate = nullptr;
    s.operation = nullptr;
    // Dropping the id is what releases routines waiting on this one. The Sweep below may free s,
    // so nothing may touch it after that.
    byId_.erase(s.id);
    needsSweep_ = true;
    if (passDepth_ == 0) Sweep();
}

void RoutineScheduler::Sweep() {
    if (!needsSweep_) return;
    std::erase_if(states_, [](const auto& s) { return s->done && !s->root; });
    needsSweep_ = false;
}

void RoutineScheduler::Stop(Coroutine coroutine) {
    auto it = byId_.find(coroutine.id);
    if (it != byId_.end()) Finish(*it->second);
}

void RoutineScheduler::StopAll(ObjectId owner) {
    if (owner.index == 0 || !runningByOwner_.contains(OwnerKey(owner))) return;
    // Collected first, because Finish can sweep and so erase from states_ in the middle of a loop
    // over it.
    std::vector<RoutineState*> owned;
    for (auto& s : states_) {
        if (s->owner == owner && s->root) owned.push_back(s.get());
    }
    for (RoutineState* s : owned) Finish(*s);
}

bool RoutineScheduler::IsRunning(Coroutine coroutine) const { return byId_.count(coroutine.id) > 0; }

size_t RoutineScheduler::CountOwnedBy(ObjectId owner) const {
    size_t n = 0;
    for (const auto& s : states_) n += s->owner == owner && s->root;
    return n;
}

// A wait of 2 seconds begun at time 5 sets until to 7 and ends in the first later frame whose time
// is at least 7; zero seconds still waits for the next frame. An empty predicate or operation
// counts as met, and a coroutine id absent from byId_ as finished.
bool RoutineScheduler::Ready(const RoutineState& s) const {
    const TimeState& clock = Clock();
    if (s.frame >= clock.frameCount) return false;  // every frame wait resumes in a later frame
    switch (s.wait) {
        case WaitKind::NextFrame: return true;
        case WaitKind::Seconds: return clock.time >= s.until;
        case WaitKind::RealSeconds: return clock.unscaledTime >= s.until;
        case WaitKind::Until: return !s.predicate || s.predicate();
        case WaitKind::While: return !s.predicate || !s.predicate();
        case WaitKind::Coroutine: return byId_.count(s.awaited) == 0;
        case WaitKind::Async: return !s.operation || s.operation->isDone();
        case WaitKind::None:
        case WaitKind::EndOfFrame:
        case WaitKind::FixedUpdate: return false;
    }
    return false;
}

namespace {

template <class Pred>
void RunMatching(std::vector<std::unique_ptr<RoutineState>>& states, Pred ready, auto resume) {
    // Routines started during the pass wait for the next one.
    const size_t count = states.size();
    // Goes by index because a resumed routine may start others and make states_ reallocate; the
    // RoutineState objects stay put behind their unique_ptr. Callers raise passDepth_ first, so
    // nothing is erased and count stays valid.
    for (size_t i = 0; i < count; ++i) {
        RoutineState& s = *states[i];
        if (!s.root || s.done) continue;
        if (ready(s)) resume(s);
    }
}

}  // namespace

void RoutineScheduler::RunFrame() {
    ++passDepth_;
    RunMatching(
        states_, [this](const RoutineState& s) { return Ready(s); }, [this](RoutineState& s) { Resume(s); });
    --passDepth_;
    Sweep();
}

// The frame stamp is not checked here, so a wait begun in RunFrame can end in the same frame. One
// begun during this pass waits for the next, as a pass visits each state once.
void RoutineScheduler::RunEndOfFrame() {
    ++passDepth_;
    RunMatching(
        states_, [](const RoutineState& s) { return s.wait == WaitKind::EndOfFrame; },
        [this](RoutineState& s) { Resume(s); });
    --passDepth_;
    Sweep();
}

void RoutineScheduler::RunFixedStep() {
    ++passDepth_;
    RunMatching(
        states_, [](const RoutineState& s) { return s.wait == WaitKind::FixedUpdate; },
        [this](RoutineState& s) { Resume(s); });
    --passDepth_;
    Sweep();
}

}  // namespace engine
