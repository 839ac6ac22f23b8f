#pragma once
// What the game asks of the running application as a whole: the frame rate the windowed loop
// aims for. It belongs to the current engine (a fresh engine starts uncapped); headless and
// scripted runs step a fixed frame and ignore it.

namespace engine {

struct Application {
    // Frames per second the loop keeps to at most; 0 or less: as fast as the display allows.
    static int targetFrameRate();
    // Values above kMaxFrameRate are taken as kMaxFrameRate; 0 or less lifts the cap.
    static void SetTargetFrameRate(int framesPerSecond);

    static constexpr int kMaxFrameRate = 1000;
};

}  // namespace engine
