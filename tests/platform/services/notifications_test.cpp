/*
 * Tests the desktop notification service and its fake. Two things drive the desktop one: TestClock
 * decides what is due, and queue.Pump makes the service look and announce it. State lives in
 * notifications.json in the given directory, so a second DesktopNotifications on the same
 * directory plays the next start of the game. A channel has to be registered before Schedule
 * accepts it; Schedule then returns an id above 0, or 0 when it refuses.
 */
#include <gtest/gtest.h>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/services/desktop_notifications.h"
#include "platform/services/fake_notifications.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace services;
using namespace std::chrono_literals;

// A device clock the test moves by hand.
struct TestClock {
    // A fixed start keeps the runs independent of the machine's date.
    Clock::time_point now = Clock::time_point(1'700'000'000s);
    DesktopNotifications::ClockSource Source() {
        // The lambda holds a pointer to this object, so moving now is seen at once, and the
        // TestClock has to outlive the service that uses it and stay where it is.
        return [this] { return now; };
    }
};

// The id here has to match the channel name that the tests pass to Schedule.
NotificationChannel GameChannel() {
    return {"channel_id", "Default Channel", "Generic notifications", NotificationImportance::Low};
}

Notification At(Clock::time_point when, std::string text) {
    Notification n;
    n.text = std::move(text);
    n.smallIcon = "icon_0";
    n.fireTime = when;
    return n;
}

TEST(DesktopNotifications, ADueNotificationShowsAsABannerAndIsAnnounced) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    TestClock clock;
    ServiceQueue queue;
    DesktopNotifications notes(queue, dir.path(), clock.Source(), 2.0f);
    notes.RegisterChannel(GameChannel());
    const int id = notes.Schedule(At(clock.now + 60s, "Your box is ready"), "channel_id");
    ASSERT_GT(id, 0);
    std::vector<int> received;
    notes.OnNotificationReceived.Add([&](const ShownNotification& n) { received.push_back(n.id); });

    // One second short of the 60: the pump looks at the clock and finds nothing due.
    clock.now += 59s;
    queue.Pump(0.1f);
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(notes.banner().visible);

    // 59 s + 1 s is exactly the fire time, and that already counts as due.
    clock.now += 1s;
    queue.Pump(0.1f);
    EXPECT_EQ(received, std::vector<int>{id});
    EXPECT_TRUE(notes.banner().visible);
    EXPECT_EQ(notes.banner().text, "Your box is ready");
    ASSERT_EQ(notes.Displayed().size(), 1u);
    // 25 pumps of 0.1 s make 2.5 s, past the banner's 2. The clock stands still meanwhile, so the
    // banner's time runs on the pumped seconds.
    for (int i = 0; i < 25; ++i) queue.Pump(0.1f);
    EXPECT_FALSE(notes.banner().visible);  // gone after its two seconds, still listed as displayed
    EXPECT_EQ(notes.Displayed().size(), 1u);
    notes.CancelDisplayed(id);
    EXPECT_TRUE(notes.Displayed().empty());
}

TEST(DesktopNotifications, ACancelledNotificationNeverShows) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    TestClock clock;
    ServiceQueue queue;
    {
        // The inner block destroys this service before the next one opens the same directory.
        DesktopNotifications notes(queue, dir.path(), clock.Source());
        notes.RegisterChannel(GameChannel());
        const int keep = notes.Schedule(At(clock.now + 10s, "keep"), "channel_id");
        const int drop = notes.Schedule(At(clock.now + 10s, "drop"), "channel_id");
        EXPECT_NE(keep, drop);
        notes.CancelScheduled(drop);
        notes.CancelScheduled(0);     // "none" in the save: ignored
        notes.CancelScheduled(9999);  // unknown: ignored
        int shown = 0;
        notes.OnNotificationReceived.Add([&](const ShownNotification& n) {
            EXPECT_EQ(n.notification.text, "keep");
            ++shown;
        });
        // An hour is past both fire times, so a cancel that failed would show up as a second
        // announcement.
        clock.now += 1h;
        queue.Pump(0.1f);
        EXPECT_EQ(shown, 1);
    }
    // Nor at the next start.
    DesktopNotifications later(queue, dir.path(), clock.Source());
    EXPECT_TRUE(later.missedAtStart().empty());
    // The displayed list is kept across the restart. It is not in missedAtStart because it was
    // shown while the first service ran.
    ASSERT_EQ(later.Displayed().size(), 1u);
    EXPECT_EQ(later.Displayed()[0].notification.text, "keep");
}

TEST(DesktopNotifications, WhatFellDueWhileClosedIsListedAtTheNextStart) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    TestClock clock;
    ServiceQueue queue;
    int first;
    {
        DesktopNotifications notes(queue, dir.path(), clock.Source());
        notes.RegisterChannel(GameChannel());
        first = notes.Schedule(At(clock.now + 1min, "Open your box"), "channel_id");
        notes.Schedule(At(clock.now + 2h, "Later"), "channel_id");
    }
    // Five minutes on, the one-minute notification has fallen due and the two-hour one has not,
    // hence one missed and one still scheduled.
    clock.now += 5min;
    DesktopNotifications next(queue, dir.path(), clock.Source());
    ASSERT_EQ(next.missedAtStart().size(), 1u);
    EXPECT_EQ(next.missedAtStart()[0].id, first);
    EXPECT_TRUE(log.Contains("shown while the game was closed: Open your box"));
    EXPECT_EQ(next.Scheduled().size(), 1u);
    next.CancelAllDisplayed();
    EXPECT_TRUE(next.Displayed().empty());
    // Ids keep counting across runs, so an id kept in the save never names a newer notification.
    next.RegisterChannel(GameChannel());
    // The first run used up two ids, first and first + 1, so a new one has to lie above both.
    EXPECT_GT(next.Schedule(At(clock.now + 1h, "x"), "channel_id"), first + 1);
}

TEST(DesktopNotifications, RefusesAnUnknownChannelAndSurvivesADamagedFile) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    TestClock clock;
    ServiceQueue queue;
    // A string where a number belongs, and no closing brace.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "notifications.json", "{\"nextId\": \"seven\""));
    DesktopNotifications notes(queue, dir.path(), clock.Source());
    EXPECT_TRUE(log.Contains("is damaged"));
    // The damaged file is kept under a numbered name, so its contents are not lost.
    EXPECT_TRUE(std::filesystem::exists(dir / "notifications.json.bad-1"));
    // Refused because the channel is not registered yet, not because of the damaged file.
    EXPECT_EQ(notes.Schedule(At(clock.now, "x"), "channel_id"), 0);
    notes.RegisterChannel(GameChannel());
    // Id 1 shows two things: counting starts afresh after a damaged file, and the refused call
    // above used up no id.
    EXPECT_EQ(notes.Schedule(At(clock.now + 1s, "x"), "channel_id"), 1);
}

// Ids and fire times a file can hold but no clock or counter can: the largest and smallest
// 64-bit numbers convert without overflow, an id outside the store's range is a damaged entry,
// and the next id never runs past int. A file nested past reason is set aside whole.
TEST(DesktopNotifications, NumbersPastTheirRangeAndDeepFilesAreSurvived) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    TestClock clock;
    ServiceQueue queue;
    // The entry is left open after fireTimeMs so that each use can append its own time and id.
    const std::string entry = R"({"channel":"channel_id","title":"","text":"t","fireTimeMs":)";
    // Id 5 has the largest 64-bit time and stays scheduled, id 6 the smallest and is missed at the
    // start, and id 2147483647 is the one entry dropped as damaged.
    const std::string file = R"({"nextId":9223372036854775807,"scheduled":[)" + entry +
                             R"(9223372036854775807,"id":5},)" + entry + R"(-9223372036854775808,"id":6},)" + entry +
                             R"(0,"id":2147483647}],"displayed":[]})";
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "notifications.json", file));
    {
        DesktopNotifications notes(queue, dir.path(), clock.Source());
        // The far future stays scheduled (at the latest date kept); the far past was due.
        ASSERT_EQ(notes.Scheduled().size(), 1u);
        EXPECT_EQ(notes.missedAtStart().size(), 1u);
        EXPECT_TRUE(log.Contains("1 damaged entries"));
        notes.RegisterChannel(GameChannel());
        const int id = notes.Schedule(At(clock.now + 1h, "next"), "channel_id");
        // Above 6, so it cannot clash with the ids read from the file, and at most 1073741824
        // although the file asked for the 64-bit maximum.
        EXPECT_GT(id, 6);
        EXPECT_LE(id, 1 << 30);
    }
    // 100000 brackets that never close: a parser that recursed once per bracket without a limit
    // could run out of stack.
    std::string deep = R"({"nextId":1,"scheduled":)";
    deep.append(100000, '[');
    // Written after the block, when the first service is gone and can no longer write over it.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "notifications.json", deep));
    DesktopNotifications notes(queue, dir.path(), clock.Source());
    EXPECT_TRUE(notes.Scheduled().empty());
    // The whole text is kept byte for byte. The number is 2 because the earlier file with its
    // damaged entry was set aside first.
    EXPECT_EQ(engine::ReadFile(dir / "notifications.json.bad-2").value_or(""), deep);
}

TEST(FakeNotifications, FiresOnlyWhatIsStillScheduled) {
    ServiceQueue queue;
    FakeNotifications fake(queue);
    fake.RegisterChannel(GameChannel());
    // The fake needs no clock: the times are only recorded, and Fire decides when a notification
    // goes off.
    const int a = fake.Schedule(At(Clock::time_point(100s), "a"), "channel_id");
    const int b = fake.Schedule(At(Clock::time_point(200s), "b"), "channel_id");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    fake.CancelScheduled(a);
    EXPECT_FALSE(fake.Fire(a));
    std::vector<int> received;
    fake.OnNotificationReceived.Add([&](const ShownNotification& n) { received.push_back(n.id); });
    EXPECT_TRUE(fake.Fire(b));
    // Fire only queues the announcement; listeners hear of it at the next Pump, as with the
    // desktop service.
    EXPECT_TRUE(received.empty());
    queue.Pump(0.0f);
    EXPECT_EQ(received, std::vector<int>{b});
    // The call log keeps the order of calls, so these texts also pin down its format: Low is
    // written as 2 and the time as seconds.
    EXPECT_EQ(fake.log().calls()[0], "RegisterChannel channel_id importance 2");
    EXPECT_EQ(fake.log().calls()[1], "Schedule 1 channel_id at 100 a");
}

}  // namespace
