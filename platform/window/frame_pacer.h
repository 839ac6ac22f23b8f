#pragma once
// Keeps a windowed loop at a target frame rate: each frame is given a start time one period
// after the last, and the loop waits for it. A frame that ran late starts the count again from
// now, so one stall is never paid back with a burst of short frames.

#include <chrono>

namespace window {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // How long to wait, from `now`, before the next frame may start at `framesPerSecond`; zero
    // when it may start at once or the rate is 0 or less (no cap, which also forgets the count).
    Clock::duration Step(Clock::time_point now, int framesPerSecond);
    // Step with the clock's time, then sleeps for the answer.
    void Pace(int framesPerSecond);

private:
    Clock::time_point next_{};
    bool counting_ = false;
};

}  // namespace window
