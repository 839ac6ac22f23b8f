#pragma once
// The autopilot of headless runs: it reaches a run the way a player does, holds the throttle
// through the player's controls (easing off when the car pitches too far or rears up, and
// levelling the car in the air with the pedal), drives until the run ends or the frame limit,
// goes back to the garage, and reports the run as one line of JSON: where and with what it
// drove, how far, why the run ended, its stunts and the fuel left.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/object.h"

namespace engine {
class Engine;
}
class GameManager;
class ItemsDetector;

namespace app {

// Stunts completed in a run: landed flip turns, and jumps, wheelies and stoppies of at least a
// whole unit along the track.
struct StuntCounts {
    int flips = 0;
    int jumps = 0;
    int wheelies = 0;
    int stoppies = 0;
};

struct AutoplayReport {
    int track = 0;
    std::string car;
    int distance = 0;
    int bestDistance = 0;
    std::string gameOver;  // empty: the run did not end
    StuntCounts stunts;
    float fuelLeft = 0.0f;  // share of the tank left when the run ended, 0..1
    // What the car's pickup detector credited in the run, until the car is gone: a car still
    // rolling when the drive stops can take a few more coins on the way out. The loot box counts
    // only when the game credited it, which it does at game over: one found in a run the autopilot
    // stops before its end is lost, as it is for a player who leaves the run.
    int coinsCollected = 0;
    int hardCollected = 0;
    int lootBoxes = 0;
    std::vector<std::string> scenes;
    int64_t frames = 0;
    double seconds = 0.0;
};

std::string ToJson(const AutoplayReport& report);

class Autopilot {
public:
    static constexpr float kEaseOffPitch = 35.0f;  // degrees of nose up or down
    static constexpr float kEasedThrottle = 0.2f;
    // m/s above which the pedal is let go on the ground: faster, crests throw the car.
    static constexpr float kCruiseSpeed = 20.0f;
    // A wheelie starting: the nose this high (degrees) and climbing this fast (degrees/s).
    static constexpr float kWheeliePitch = 20.0f;
    static constexpr float kWheelieRate = 40.0f;
    // Levelling in the air: seconds of pitch turn counted ahead, degrees of pitch left alone,
    // and degrees that ask for the full pedal.
    static constexpr float kAirLead = 0.3f;
    static constexpr float kAirDeadZone = 5.0f;
    static constexpr float kAirFullPedal = 25.0f;
    static constexpr int64_t kDefaultDriveFrames = 9000;

    // Makes the data controller when the main scene has none, before the first frame.
    void Prepare(engine::Engine& engine);
    // Called after every frame; false once the report is ready.
    bool AfterFrame(engine::Engine& engine, int64_t frame, int64_t driveFrames);
    const AutoplayReport& report() const { return report_; }

    // The pedal (−1..1) for a car pitched `pitch` degrees nose-up, turning nose-up at
    // `pitchRate` degrees/s, going `speed` m/s forward, with a wheel on the ground or not.
    static float PedalFor(float pitch, float pitchRate, float speed, bool grounded);

private:
    enum class Phase { Starting, Driving, Leaving, Done };
    void NoteScene(engine::Engine& engine);
    void Drive();
    void FinishRun();
    // Takes the detector's totals into the report while the car still exists.
    void ReadPickups();
    // Counts the stunt detector's completed stunts while this run is being driven.
    void WatchStunts(GameManager& manager);

    Phase phase_ = Phase::Starting;
    int64_t driveStart_ = -1;
    AutoplayReport report_;
    engine::Ref<ItemsDetector> detector_;
    // Total distances of the jumps, wheelies and stoppies already counted.
    int jumpTotal_ = 0, wheelieTotal_ = 0, stoppieTotal_ = 0;
};

}  // namespace app
