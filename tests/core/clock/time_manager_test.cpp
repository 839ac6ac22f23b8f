#include "core/clock/time_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace std::chrono;

namespace {

class FakeDeviceClock : public DeviceClock {
public:
    DateTime now;
    steady_clock::time_point monotonic{};
    DateTime Now() const override { return now; }
    steady_clock::time_point Monotonic() const override { return monotonic; }
    void Advance(seconds s) {
        now += s;
        monotonic += s;
    }
};

class Clock : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        config.dataFolder = dir.path();
        Start(FromLocal({2026, 12, 27, 1, 0, 0}));
    }

    // A game start at `now`: the data controller, then the clock, as in the main scene.
    void Start(DateTime now) {
        manager = nullptr;
        engine.reset();
        engine = std::make_unique<Engine>(config);
        device = std::make_shared<FakeDeviceClock>();
        device->now = now;
        {
            Engine::ConstructionScope scope(*engine);
            GameObject& main = GameObject::Create("MainScene");
            main.AddComponent<DataController>();
            manager = &main.AddComponent<TimeManager>();
            manager->SetDeviceClock(device);
            manager->timeServerHost = "127.0.0.1";  // tests never ask a real time server
            manager->timeServerPort = 9;
            manager->timeServerTimeout = milliseconds(200);
            manager->DayPassedEvent.Add([this] { ++days; });
            manager->TimerTickEvent.Add([this](seconds left) {
                lastLeft = left;
                ++ticks;
            });
        }
        // The first session began at this device time (the data controller would take the real
        // clock, which the test does not move).
        SessionsData& sessions = DataController::Instance()->GetSessionsData();
        if (sessions.FirstSessionString.empty()) sessions.SetFirstSessionDate(now);
    }

    // Real and game time move together unless the time scale says otherwise.
    void Seconds(float s, float dt = 0.1f) {
        for (float t = 0; t < s - 1e-4f; t += dt) {
            engine->Step(dt);
            wallCarry += dt;
            while (wallCarry >= 1.0f) {
                device->Advance(seconds(1));
                wallCarry -= 1.0f;
            }
        }
    }

    testing_support::TempDir dir;
    EngineConfig config;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<FakeDeviceClock> device;
    TimeManager* manager = nullptr;
    int days = 0;
    int ticks = 0;
    seconds lastLeft{};
    float wallCarry = 0.0f;
};

TEST_F(Clock, AFirstRunAtOneInTheMorningPassesADayAtOnceAndAimsAtFourTomorrow) {
    Seconds(2.05f);  // the clock starts 2 s after the scene
    EXPECT_EQ(ticks, 0);
    Seconds(1.0f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(days, 1);
    EXPECT_EQ(manager->NextDayDate(), FromLocal({2026, 12, 28, 4, 0, 0}));
    EXPECT_NEAR(double(lastLeft.count()), double(seconds(hours(27)).count() - 3), 2.0);
    Seconds(10.0f);
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(days, 1);
}

TEST_F(Clock, ADayThatPassedWhileTheGameWasClosedIsAnnouncedOnceOnTheFirstTick) {
    Seconds(3.1f);  // first run: boundary set to 04:00 on the 28th
    DataController::Instance()->SaveGameData();
    days = 0;
    Start(FromLocal({2026, 12, 28, 5, 0, 0}));
    Seconds(3.1f);
    EXPECT_EQ(days, 1);
    EXPECT_EQ(manager->NextDayDate(), FromLocal({2026, 12, 29, 4, 0, 0}));
    DataController::Instance()->SaveGameData();

    days = 0;
    Start(FromLocal({2026, 12, 29, 3, 0, 0}));  // before the stored boundary: no day yet
    Seconds(3.1f);
    EXPECT_EQ(days, 0);
}

TEST_F(Clock, TimeWarpStretchesTheTickAndATestShiftMovesNowADay) {
    Start(FromLocal({2026, 12, 27, 10, 0, 0}));  // the next boundary is 18 hours away
    Seconds(3.1f);
    const int before = manager->TotalSecondsPlayed;
    Time::SetTimeScale(0.5f);
    Seconds(4.0f);
    EXPECT_EQ(manager->TotalSecondsPlayed - before, 2);
    Time::SetTimeScale(1.0f);
    days = 0;
    manager->testTimeShift = 24.0f;
    Seconds(1.0f);
    EXPECT_EQ(days, 1);
}

TEST_F(Clock, NetworkTimeWantedButNotEstablishedPassesNoDayAndAFailedCheckFallsBack) {
    manager->UseInternetTime = true;
    manager->checkConnection = [] { return true; };
    manager->isConnected = [] { return false; };  // the flag never comes up
    manager->timeServerHost = "127.0.0.1";
    manager->timeServerPort = 9;  // nothing answers there
    manager->timeServerTimeout = milliseconds(200);
    Seconds(6.1f);
    EXPECT_EQ(days, 0);
    EXPECT_GT(ticks, 2);
    EXPECT_TRUE(manager->UseInternetTime);

    Start(FromLocal({2026, 12, 27, 1, 0, 0}));
    manager->UseInternetTime = true;
    manager->checkConnection = [] { return false; };
    Seconds(3.1f);
    EXPECT_FALSE(manager->UseInternetTime);
    EXPECT_EQ(days, 1);  // device time from then on
}

TEST_F(Clock, MovingTheDeviceClockDoesNotMoveAnAnchoredNow) {
    manager->UseInternetTime = true;
    manager->checkConnection = [] { return true; };
    manager->isConnected = [] { return true; };
    Seconds(0.5f);
    manager->isConnected = [] { return false; };
    EXPECT_TRUE(manager->SyncTime());  // anchored to the device time of this moment
    manager->isConnected = [] { return true; };
    const DateTime anchored = manager->Now();
    device->now += hours(5);  // the player moves the clock
    device->monotonic += seconds(10);
    EXPECT_EQ(manager->Now() - anchored, seconds(10));
    EXPECT_EQ(manager->SystemNow() - anchored, hours(5));
}

TEST_F(Clock, SecondsPlayedSurviveASaveInTheFirstTwoSecondsAndAddUpAcrossSessions) {
    Seconds(3.1f);
    DataController::Instance()->SaveGameData();
    const int first = DataController::Instance()->GetSessionsData().SecondsPlayed;
    EXPECT_EQ(first, manager->TotalSecondsPlayed);

    Start(FromLocal({2026, 12, 27, 2, 0, 0}));
    Seconds(1.0f);
    DataController::Instance()->SaveGameData();  // before the clock has read the saved count
    EXPECT_EQ(DataController::Instance()->GetSessionsData().SecondsPlayed, first);
    Seconds(3.1f);
    EXPECT_EQ(manager->TotalSecondsPlayed, first + 2);
}

}  // namespace
