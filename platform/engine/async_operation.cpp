/*
 * Finishes operations at most once and runs deferred work when its frame arrives.
 */
#include "platform/engine/async_operation.h"

#include "platform/engine/time.h"

namespace engine {

void AsyncOperation::Complete(bool succeeded) {
    if (done_) return;
    done_ = true;
    succeeded_ = succeeded;
    progress_ = 1.0f;
    completed.Invoke(*this);
}

DeferredOperation::DeferredOperation(int frames, std::function<bool()> work)
    : dueFrame_(Time::frameCount() + uint64_t(frames > 0 ? frames : 0)), work_(std::move(work)) {}

void DeferredOperation::Advance() {
    if (isDone()) return;
    if (Time::frameCount() < dueFrame_) {
        SetProgress(0.5f);
        return;
    }
    const bool ok = work_ ? work_() : true;
    // Frees whatever the function captured before the `completed` handlers run.
    work_ = nullptr;
    Complete(ok);
}

}  // namespace engine
