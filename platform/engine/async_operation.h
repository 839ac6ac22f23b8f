#pragma once
// Work that completes over later frames (a scene load, a template made in the background). The
// engine advances every tracked operation once per frame after Update; `completed` is raised
// once, on the main thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine/event.h"

namespace engine {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;

    bool isDone() const { return done_; }
    float progress() const { return progress_; }
    // False when the operation ended without doing its work (a failed load).
    bool succeeded() const { return succeeded_; }

    Event<AsyncOperation&> completed;

    // Called by the engine once per frame until done.
    virtual void Advance() = 0;

protected:
    void SetProgress(float progress) { progress_ = progress; }
    void Complete(bool succeeded = true);

private:
    bool done_ = false;
    bool succeeded_ = false;
    float progress_ = 0.0f;
};

// An operation made of one function, run `frames` frames after the one it was requested in.
class DeferredOperation : public AsyncOperation {
public:
    DeferredOperation(int frames, std::function<bool()> work);
    void Advance() override;

private:
    uint64_t dueFrame_;
    std::function<bool()> work_;
};

}  // namespace engine
