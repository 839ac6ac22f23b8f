/*
 * Runs the game clock: counts the seconds played, keeps a time that can follow a network server,
 * and announces when a new day begins. Two seconds after Start, DelayedStart syncs the time, adds
 * the saved seconds and starts the Timer coroutine, which does the rest on every tick. Network
 * time is an anchor plus the monotonic time elapsed since, and anchorLock_ guards that anchor.
 * Saving and replacing the game data arrive as events from the data controller.
 */
#include "core/clock/time_manager.h"

#include "core/save/data_controller.h"
#include "platform/engine/log.h"

using engine::Routine;

namespace {

// Fractions count: 1.5 hours become 5400 seconds. What is finer than the system clock's tick is
// cut off.
std::chrono::system_clock::duration Hours(float hours) {
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double, std::ratio<3600>>(hours));
}

}  // namespace

void TimeManager::Awake() {
    std::lock_guard lock(anchorLock_);
    anchor_ = {};  // the smallest date: nothing anchored yet
}

void TimeManager::OnEnable() {
    if (DataController* data = DataController::Instance()) {
        data->SaveDataEvent.Add(this, &TimeManager::OnDataSave);
        data->GameDataReplaced.Add(this, &TimeManager::OnGameDataReplaced);
    }
}

void TimeManager::OnDisable() {
    if (DataController* data = DataController::Instance()) {
        data->SaveDataEvent.Remove(this, &TimeManager::OnDataSave);
        data->GameDataReplaced.Remove(this, &TimeManager::OnGameDataReplaced);
    }
}

// Reads the saved count once and keeps it. OnDataSave overwrites SecondsPlayed, so a later read
// could already contain this session's seconds and count them twice.
int TimeManager::SavedBaseline() {
    if (!baselineRead_) {
        DataController* data = DataController::Instance();
        baseline_ = data ? data->GetSessionsData().SecondsPlayed : 0;
        baselineRead_ = true;
    }
    return baseline_;
}

// An adopted cloud copy brings its own seconds played and daily boundary.
void TimeManager::OnGameDataReplaced() {
    DataController* data = DataController::Instance();
    if (!data) return;
    TotalSecondsPlayed = data->GetSessionsData().SecondsPlayed;
    baseline_ = TotalSecondsPlayed;
    baselineRead_ = true;
    // The total now includes the saved count, so if DelayedStart has yet to run, this flag stops
    // it from adding the baseline again.
    started_ = true;
    nextDayDate_ = data->GetSessionsData().NextDayDate(Now());
}

void TimeManager::Start() {
    Invoke([this] { DelayedStart(); }, 2.0f);
}

DateTime TimeManager::Shifted(DateTime t) const { return t + Hours(testTimeShift); }

DateTime TimeManager::SystemNow() const { return Shifted(DeviceNow()); }

// Elapsed time comes from the monotonic clock, so changing the device's date does not move an
// anchored time. An anchor of 12:00:00 read 90 s later gives 12:01:30, plus the test shift.
// Without an anchor this is the device's time.
DateTime TimeManager::NowNetwork() const {
    std::lock_guard lock(anchorLock_);
    if (!anchor_.set) return SystemNow();
    const auto elapsed = clock_->Monotonic() - anchor_.monotonicAt;
    return Shifted(anchor_.networkTime + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed));
}

void TimeManager::DelayedStart() {
    // Comes first because it may set the anchor or switch network time off, and the dates below
    // are read from Now().
    SyncTime();
    if (!started_) TotalSecondsPlayed += SavedBaseline();
    DataController* data = DataController::Instance();
    if (data) {
        data->GetSessionsData().SetPreviousSessionDate(Now());
        nextDayDate_ = data->GetSessionsData().NextDayDate(Now());
    } else {
        // With no saved data the boundary is this very moment, so the first day check that runs at
        // or after it reports a new day.
        nextDayDate_ = Now();
    }
    started_ = true;
    StartCoroutine(Timer());
}

Routine TimeManager::Timer() {
    for (;;) {
        co_await engine::WaitForSeconds{TimerTick};  // game time: warp and pause slow the clock
        TotalSecondsPlayed += 1;
        // The counter has to exceed the limit: with a limit of 10, the sync runs on every 11th
        // tick.
        if (++establishNetworkTimer_ > establishNetworkCheck) {
            establishNetworkTimer_ = 0;
            SyncTime();
        }
        // Taken before the day check, so an answer that has just arrived already counts on this
        // tick. The countdown is sent last and thus shows a boundary the check has moved; while
        // the check is held back it can go below zero.
        TakeNetworkAnswer();
        // While network time is wanted but not yet trusted, no day passes.
        if (!UseInternetTime || Connected()) CheckIfDayPassed();
        TimerTickEvent.Invoke(std::chrono::duration_cast<std::chrono::seconds>(nextDayDate_ - Now()));
    }
}

void TimeManager::CheckIfDayPassed() {
    if (Now() < nextDayDate_) return;
    // The boundary moves before the event fires, so listeners already see the new date, and the
    // next tick does not report the same day again.
    UpdateNextDayTriggerDate();
    DayPassedEvent.Invoke();  // once, however many days were missed
}

void TimeManager::UpdateNextDayTriggerDate() {
    // Counted from now, not from the old boundary: after three days away the next one is still
    // tomorrow's.
    nextDayDate_ = NextDailyBoundary(Now(), referenceTime);
    if (DataController* data = DataController::Instance()) data->GetSessionsData().SetNextDayDate(nextDayDate_);
}

// Returns true only when it has set an anchor and a time query exists. An unset `checkConnection`
// counts as offline, and going offline clears UseInternetTime, so later calls return at the first
// test while it stays off.
bool TimeManager::SyncTime() {
    if (!UseInternetTime || Connected()) return false;
    const bool online = checkConnection && checkConnection();
    if (!online) {
        UseInternetTime = false;
        engine::Debug::Log("clock: no connection, using device time");
        return false;
    }
    {
        std::lock_guard lock(anchorLock_);
        // A provisional anchor on the device's time, which carries the clock until the server's
        // answer replaces it.
        anchor_ = {DeviceNow(), clock_->Monotonic(), true};
    }
    TryGetNetworkTime();
    return true;
}

void TimeManager::TryGetNetworkTime() {
    if (query_) return;  // one query per process
    query_ = std::make_unique<net::NetworkTimeQuery>();
    query_->Start(timeServerHost, timeServerPort, timeServerTimeout);
}

void TimeManager::TakeNetworkAnswer() {
    if (!query_ || !query_->Finished()) return;
    if (auto answer = query_->Answer()) {
        std::lock_guard lock(anchorLock_);
        // Pairs the server's time with the moment it was received, so the wait until this tick is
        // not lost. The query is kept, and setting the same pair again on later ticks changes
        // nothing.
        anchor_ = {answer->networkTime, answer->receivedAt, true};
    }
}

void TimeManager::OnDataSave() {
    DataController* data = DataController::Instance();
    if (!data) return;
    // Before the saved count joined ours (the first 2 s), keep it and add this session's seconds.
    data->GetSessionsData().SecondsPlayed = started_ ? TotalSecondsPlayed : SavedBaseline() + TotalSecondsPlayed;
}
