#pragma once
// The game clock, in "MainScene". It answers the date and time for every timed feature (loot-box
// delivery, offers, daily deals), anchored once per process to network time when that is wanted
// and the connectivity check passes; it ticks once a second of game time, counting the seconds
// played and telling how long is left until the next daily boundary; and it announces each
// passing of the boundary at 04:00 local time. The next boundary is kept in the save, so a day
// that passed while the game was closed is announced on the first tick.
//
// Time since the network anchor is measured on the monotonic clock, so moving the device clock
// (or a daylight-saving change) does not move Now() while network time is in use.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/clock/date_time.h"
#include "platform/net/network_time.h"
#include "core/patterns/singleton_pattern.h"
#include "platform/engine/event.h"

class TimeManager : public DesignPatterns::SingletonPattern<TimeManager> {
public:
    static constexpr int establishNetworkCheck = 60;  // ticks between sync attempts

    bool UseInternetTime = false;
    float TimerTick = 1.0f;                      // seconds of game time per tick
    std::chrono::minutes referenceTime{4 * 60};  // the daily boundary, past midnight
    float testTimeShift = 0.0f;                  // hours added to every answer
    int TotalSecondsPlayed = 0;

    // Where the network time comes from (settings of the build).
    std::string timeServerHost = "pool.ntp.org";
    uint16_t timeServerPort = 123;
    std::chrono::milliseconds timeServerTimeout{3000};

    engine::Event<> DayPassedEvent;
    engine::Event<std::chrono::seconds> TimerTickEvent;  // left until the next boundary

    DateTime Now() const { return UseInternetTime ? NowNetwork() : SystemNow(); }
    DateTime SystemNow() const;
    DateTime NowNetwork() const;
    DateTime NextDayDate() const { return nextDayDate_; }

    bool SyncTime();
    bool ForceSyncTime() { return SyncTime(); }
    void TryGetNetworkTime();
    void CheckIfDayPassed();
    void UpdateNextDayTriggerDate();
    void OnDataSave();

    // The device clock (tests put their own) and the connectivity check with its remembered
    // answer (the game wires the real one).
    void SetDeviceClock(std::shared_ptr<DeviceClock> clock) { clock_ = std::move(clock); }
    std::function<bool()> checkConnection;
    std::function<bool()> isConnected;

    // The creation step replaces the singleton's own: the first Instance read registers it.
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Anchor {
        DateTime networkTime;
        std::chrono::steady_clock::time_point monotonicAt;
        bool set = false;
    };

    void DelayedStart();
    int SavedBaseline();
    void OnGameDataReplaced();
    engine::Routine Timer();
    void TakeNetworkAnswer();
    bool Connected() const { return isConnected && isConnected(); }
    DateTime DeviceNow() const { return clock_->Now(); }
    DateTime Shifted(DateTime t) const;

    std::shared_ptr<DeviceClock> clock_ = std::make_shared<DeviceClock>();
    DateTime nextDayDate_{};
    int establishNetworkTimer_ = 0;
    bool started_ = false;  // the saved seconds have joined TotalSecondsPlayed
    bool baselineRead_ = false;
    int baseline_ = 0;  // the seconds played that the save held at start
    mutable std::mutex anchorLock_;
    Anchor anchor_;
    std::unique_ptr<net::NetworkTimeQuery> query_;
};
