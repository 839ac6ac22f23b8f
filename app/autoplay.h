#pragma once
// The autopilot of headless runs. It plays the game's loop through the buttons a player presses,
// as pointer taps through the interface: in the garage the play button; in the run, after the
// game over, a tap on the screen for the whole panel and then its back-to-garage button (or, when
// its drive budget runs out first, the pause button and the pause screen's garage button). A new
// player's intro is skipped as its finish line would leave it: done, with the first playable
// track active, and the garage next. The driving itself is a foot on the run's pedals, a claim on
// its input manager like the keyboard's: full throttle, eased off when the car pitches too far or
// rears up, and the car levelled in the air with the pedal.
//
// An advert that covers the screen is looked at for a moment and closed with its close button,
// whatever the autopilot was doing. After the last run it leaves as a phone player does: the
// game loses focus, then quits.
//
// Each run is reported as one line of JSON: where and with what it drove, how far, why the run
// ended, its stunts, the fuel left, what it earned and the scenes it went through, whether an
// interstitial advert was shown on its way back to the garage, the tasks it completed and the
// rewards collected before it. Before each tap on play the autopilot takes the daily gift when
// its dialog comes and every waiting task reward, through the dialogs' buttons. Every wait has
// a frame limit: a button that is missing or covered, or a scene that does not come, ends the
// autoplay with a log line saying which, and `failed()`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/object.h"
#include "platform/vehicle/vehicle_input_manager.h"

namespace engine {
class Engine;
}
class AdvertPanelView;
class AbstractTask;
class GameManager;
class ItemsDetector;
class SceneController;

namespace app {

// Stunts completed in a run: landed flip turns, and jumps, wheelies and stoppies of at least a
// whole unit along the track.
struct StuntCounts {
    int flips = 0;
    int jumps = 0;
    int wheelies = 0;
    int stoppies = 0;
};

// The loot box the autopilot opened in the garage before a run, card by card.
struct OpenedBox {
    struct Card {
        std::string type;
        std::string car;
        int amount = 0;
        std::optional<int> subType;
    };
    std::string box;
    std::vector<Card> cards;
};

struct AutoplayReport {
    int track = 0;
    std::string car;
    // Kind and level of every item the run's car wears; the line names them only when there are
    // any.
    std::vector<std::pair<std::string, int>> equipment;
    // The applied paint scheme of the run's car; the line names it only when it is not the car's
    // first (factory) scheme.
    int paint = 0;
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
    // The stunt bonus the game-over panel showed and paid; 0 for a run left from the pause screen.
    int stuntsBonus = 0;
    std::vector<std::string> scenes;
    // The music's intro, garage and countryside layers as each of `scenes` left them.
    std::vector<std::array<float, 3>> music;
    std::string language;       // the code of the language the game spoke
    bool interstitial = false;  // an interstitial advert was shown (and closed) in this run
    // Tasks and achievements (by hash) that reached their goal while this run was played.
    std::vector<int> tasksDone;
    // What the autopilot collected in the garage before this run: the daily gift's day (0..6,
    // -1 for none) and the task rewards, by hash.
    int dailyCollected = -1;
    std::vector<int> tasksCollected;
    std::optional<OpenedBox> boxOpened;  // in the garage before this run
    // The store as the autopilot saw it in the garage before this run: the offers' hashes in the
    // order of their tiles, and the one it bought (the first it could pay without an advert).
    std::vector<int> store;
    std::optional<int> offerBought;
    int64_t frames = 0;  // of this run, from the end of the one before (or the game's start)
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
    static constexpr int64_t kDefaultDriveFrames = 36000;
    // Frames any wait for a scene, a screen or a button may take before the autoplay gives up.
    static constexpr int64_t kWaitFrames = 1800;
    // Frames the garage may stay put after a tap on play before the button is pressed again (a
    // locked car on show makes the button bring out the last unlocked one instead), and how
    // often it is pressed.
    static constexpr int64_t kPlayRetryFrames = 120;
    static constexpr int kPlayTaps = 3;
    // Taps the equipment work of one garage visit may take, and frames each screen change is
    // given to settle before the next tap.
    static constexpr int kEquipmentTaps = 40;
    static constexpr int64_t kScreenFrames = 30;
    static constexpr int64_t kStageTapFrames = 70;  // a card shows and turns in about a second
    // Frames an advert stays in view before its close button is tapped.
    static constexpr int64_t kAdvertLookFrames = 30;
    // The most hard currency the autopilot pays to open a box at once.
    static constexpr int kMostHardForBox = 5;

    explicit Autopilot(int runs = 1) : runs_(runs < 1 ? 1 : runs) {}

    // Makes the data controller when the main scene has none, before the first frame.
    void Prepare(engine::Engine& engine);
    // Called after every frame; false once every run is reported or the autoplay has failed.
    bool AfterFrame(engine::Engine& engine, int64_t frame, int64_t driveFrames);
    // The runs finished so far, in order.
    const std::vector<AutoplayReport>& reports() const { return reports_; }
    bool failed() const { return phase_ == Phase::Failed; }

    // The pedal (−1..1) for a car pitched `pitch` degrees nose-up, turning nose-up at
    // `pitchRate` degrees/s, going `speed` m/s forward, with a wheel on the ground or not.
    static float PedalFor(float pitch, float pitchRate, float speed, bool grounded);

private:
    enum class Phase {
        Starting,     // until the first scene settles: the intro or the garage
        InGarage,     // the garage settles, then play is tapped
        Equipment,    // on the equipment screen: what it marks is upgraded and fitted
        AwaitingRun,  // the level opens and its run has a car
        Driving,
        GameOverTap,   // a tap on the panel's header for the whole panel
        GameOverExit,  // the panel's back-to-garage button
        PauseTap,      // the drive budget is spent: the pause button...
        PauseExit,     // ...and the pause screen's garage button
        Leaving,       // until the garage is back
        Done,
        Failed,
    };
    void Enter(Phase phase, int64_t frame);
    void Fail(const std::string& why);
    // What the present phase waits for, for the log line when it does not come.
    std::string Waiting() const;
    // Puts a finger down on the named element of the active scene; the next frame lifts it.
    // False, with the reason kept for the log, while the element is missing or covered.
    bool Tap(engine::Engine& engine, const char* name);
    void NoteScene(engine::Engine& engine);
    void Drive();
    void FinishRun();
    // Takes the detector's totals into the report while the car still exists.
    void ReadPickups();
    // Counts the stunt detector's completed stunts while this run is being driven.
    void WatchStunts(GameManager& manager);
    void SkipIntro(SceneController& scenes, int64_t frame);
    // The next button of the garage work before a run: an upgrade the equipment screen marks, an
    // owned item that has a free place, a paint scheme for sale the coins cover, then the way
    // back; empty when there is nothing to do.
    std::string NextEquipmentTap(engine::Engine& engine) const;
    void StartDriving(GameManager& manager, int64_t frame);
    // The run is back in the garage: its report is done, and the next run begins from there.
    void EndRun(int64_t frame);
    // While an advert covers the screen: looks at it, then taps its close button. True while
    // it is up, so nothing else is tapped meanwhile.
    bool CloseAdvert();
    // In the garage before play: taps a slot holding a box, starts its delivery, pays to open it
    // when that costs at most kMostHardForBox and opens a delivered one. True while it is busy.
    bool TendLootBox(engine::Engine& engine);
    void WatchOpenings();
    // In the garage before play: opens the store with the shop button, notes its tiles, taps the
    // first one it can pay without an advert, waits for the purchase and closes the store. True
    // while it is busy.
    bool VisitStore(engine::Engine& engine);
    // While a box is open on the stage: taps the stage for each card, then continue. True while
    // the stage has the screen.
    bool TapThroughStage(engine::Engine& engine, int64_t frame);
    // The game goes to the background, then quits.
    void Leave(engine::Engine& engine);
    // The daily gift, then every waiting task reward; true once nothing is left to collect.
    bool CollectRewards(engine::Engine& engine);
    bool CollectDailyGift(engine::Engine& engine);
    bool CollectTaskRewards(engine::Engine& engine);
    // Hears the goal managers' done events once they exist.
    void WatchTasks();

    int runs_ = 1;
    Phase phase_ = Phase::Starting;
    int64_t phaseStart_ = 0;
    int64_t driveStart_ = -1;
    int64_t runStart_ = 0;
    int playTaps_ = 0;
    bool equipmentDone_ = false;  // this garage visit's equipment work
    int equipmentTaps_ = 0;
    bool releasePending_ = false;
    glm::vec2 tapPoint_{0.0f};
    std::string tapProblem_;  // why the last tap could not be made
    AutoplayReport report_;
    std::vector<AutoplayReport> reports_;
    engine::Ref<ItemsDetector> detector_;
    engine::Ref<AdvertPanelView> advert_;
    int64_t advertFrames_ = 0;  // frames the present advert has been in view
    enum class BoxStep { Look, DialogUp, Done };
    BoxStep boxStep_ = BoxStep::Look;
    bool streetAsked_ = false;  // the street view, where the slots stand, was asked for
    int boxSlot_ = -1;
    bool watchingOpenings_ = false;
    enum class StoreStep { Open, Look, Buying, Closing, Done };
    StoreStep storeStep_ = StoreStep::Open;
    int64_t storeFrames_ = 0;        // frames in the present store step
    int64_t stageTapFrame_ = -1;     // the frame of the last tap on the stage
    vehicle_pkg::PedalClaim pedal_;  // held from the start of each drive until its run is left
    // Total distances of the jumps, wheelies and stoppies already counted.
    int jumpTotal_ = 0, wheelieTotal_ = 0, stoppieTotal_ = 0;
    bool watchingTasks_ = false;
    const AbstractTask* pendingTask_ = nullptr;  // a row's reward tapped, not yet seen collected
};

}  // namespace app
