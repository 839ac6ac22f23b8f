/*
 * Schedules frame starts on a steady clock: Step works out the wait and moves the schedule on, and
 * Pace sleeps for it.
 */
#include "platform/window/frame_pacer.h"

#include <thread>

namespace window {

FramePacer::Clock::duration FramePacer::Step(Clock::time_point now, int framesPerSecond) {
    if (framesPerSecond <= 0) {
        counting_ = false;
        return Clock::duration::zero();
    }
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
    // The first frame, or one that came a whole period late: this one starts now.
    if (!counting_ || now >= next_ + period) {
        counting_ = true;
        next_ = now + period;
        return Clock::duration::zero();
    }
    const Clock::duration wait = next_ > now ? next_ - now : Clock::duration::zero();
    // Counts from the planned start, not from now, so slight lateness is made up: with a 10 ms
    // period, a frame 3 ms late waits zero and the next is due 7 ms later.
    next_ += period;
    return wait;
}

void FramePacer::Pace(int framesPerSecond) {
    const Clock::duration wait = Step(Clock::now(), framesPerSecond);
    if (wait > Clock::duration::zero()) std::this_thread::sleep_for(wait);
}

}  // namespace window
