#pragma once
// Resumable routines: C++20 coroutines stepped by the engine on the main thread. A routine is
// started on a component and stops when that component's object is deactivated or destroyed,
// or by StopCoroutine. Inside a routine, co_await one of:
//   NextFrame()                    resume in the next frame's routine pass
//   WaitForSeconds{s}              s seconds of scaled game time (pause and time warp stretch it)
//   WaitForSecondsRealtime{s}      s seconds of unscaled time
//   WaitUntil{pred} / WaitWhile{pred}   checked once a frame from the next frame on
//   WaitForEndOfFrame()            after this frame is rendered
//   WaitForFixedUpdate()           after the next physics step
//   another Routine                runs it at once, nested, and continues when it ends
//   a Coroutine                    waits for a routine started elsewhere to finish
//   std::shared_ptr<AsyncOperation>  waits until the operation is done

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/object.h"

namespace engine {

class AsyncOperation;
class Component;
struct RoutineState;

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
struct WaitForSeconds {
    float seconds = 0.0f;
};
struct WaitForSecondsRealtime {
    float seconds = 0.0f;
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

// Identifies a started routine; null when a start was refused.
struct Coroutine {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const Coroutine&) const = default;
};

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    bool Valid() const { return bool(handle_); }
    Handle handle() const { return handle_; }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

enum class WaitKind : uint8_t {
    None,
    NextFrame,
    Seconds,
    RealSeconds,
    Until,
    While,
    EndOfFrame,
    FixedUpdate,
    Coroutine,
    Async,
};

// One started routine and the chain of nested routines below it. Owned by the scheduler.
struct RoutineState {
    uint64_t id = 0;
    ObjectId owner;
    Routine::Handle root;
    std::coroutine_handle<> leaf;  // the innermost suspended routine
    WaitKind wait = WaitKind::None;
    uint64_t frame = 0;    // frame in which the wait began
    double until = 0.0;    // for the timed waits
    uint64_t awaited = 0;  // for Coroutine
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> operation;
    bool done = false;
    bool stopRequested = false;
    bool running = false;
};

struct Routine::promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> parent;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    struct WaitAwaiter {
        RoutineState* state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> self) const noexcept { state->leaf = self; }
        void await_resume() const noexcept {}
    };
    struct NestedAwaiter {
        Routine child;
        RoutineState* state;
        bool await_ready() const noexcept { return !child.Valid(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept;
        void await_resume() const noexcept {}
    };

    WaitAwaiter await_transform(NextFrame);
    WaitAwaiter await_transform(WaitForEndOfFrame);
    WaitAwaiter await_transform(WaitForFixedUpdate);
    WaitAwaiter await_transform(WaitForSeconds wait);
    WaitAwaiter await_transform(WaitForSecondsRealtime wait);
    WaitAwaiter await_transform(WaitUntil wait);
    WaitAwaiter await_transform(WaitWhile wait);
    WaitAwaiter await_transform(Coroutine other);
    WaitAwaiter await_transform(std::shared_ptr<AsyncOperation> operation);
    NestedAwaiter await_transform(Routine&& child) { return {std::move(child), state}; }
};

// Steps every routine. The engine calls the Run* passes at their places in the frame.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait. `owner` may be null for engine-owned work.
    Coroutine Start(Component* owner, Routine routine);
    void Stop(Coroutine coroutine);
    void StopAll(ObjectId owner);
    bool IsRunning(Coroutine coroutine) const;
    size_t Count() const { return byId_.size(); }
    size_t CountOwnedBy(ObjectId owner) const;

    void RunFrame();
    void RunEndOfFrame();
    void RunFixedStep();

private:
    bool Ready(const RoutineState& s) const;
    void Resume(RoutineState& s);
    void Finish(RoutineState& s);
    void Sweep();

    std::vector<std::unique_ptr<RoutineState>> states_;
    std::unordered_map<uint64_t, RoutineState*> byId_;
    // Running routines by owner: stopping the routines of a component that has none (as each
    // of a scene's thousands does when the scene goes) is one look-up, not a walk of them all.
    std::unordered_map<uint64_t, uint32_t> runningByOwner_;
    uint64_t lastId_ = 0;
    int passDepth_ = 0;
    bool needsSweep_ = false;
};

}  // namespace engine
