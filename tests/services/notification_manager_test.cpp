// The notification manager over the scripted notification service (and, for the banner and a
// damaged file, the desktop one): the channel and the clean-up at start, which reminder a
// departure leaves and when it is due, that its id is saved at once, and what bad ids do.

#include <gtest/gtest.h>

#include <chrono>

#include "core/save/save_data.h"
#include "core/style/style.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/services/desktop_notifications.h"
#include "platform/services/fake_notifications.h"
#include "services/notifications/notification_manager.h"
#include "tests/core/save/save_world.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono;

struct Boxes : LootBoxReminderSource {
    bool ready = false;
    bool canStart = false;
    bool IsReadyToOpen() override { return ready; }
    bool CanStartOpen() override { return canStart; }
};

struct Reminders : testing::Test {
    save_test::World world;
    services::ServiceQueue queue;
    services::FakeNotifications service{queue};
    Boxes boxes;
    services::Clock::time_point now = sys_days{year{2026} / 5 / 1} + hours{9};
    DataController* data = nullptr;
    NotificationManager* manager = nullptr;

    void SetUp() override {
        world.engine->AddSubsystem(&queue);
        if (!Style::Instance()) world.engine->assets().Add(LoadStyle(save_test::AssetText("style.json")));
        world.engine->assets().SetRoot(TW_ASSETS_DIR);
        ASSERT_TRUE(localization::Localization::Current()->LoadFromAssets(world.engine->assets()));
        data = &world.MakeController();
        manager = &Make(&service);
    }
    void TearDown() override { world.engine->RemoveSubsystem(&queue); }
    NotificationManager& Make(services::NotificationService* into) {
        engine::Engine::ConstructionScope scope(*world.engine);
        auto& made = engine::GameObject::Create("NotificationManager").AddComponent<NotificationManager>();
        made.service = into;
        made.deviceClock = [this] { return now; };
        made.lootBoxes = [this]() -> LootBoxReminderSource* { return &boxes; };
        return made;
    }
    void Frame() { world.engine->Step(1.0f / 60.0f); }
    void Leave() { world.engine->SetFocus(false); }
    NotificationsSaves& ids() { return data->Notifications(); }
    std::unique_ptr<DataContainer> Saved() {
        data->WaitForPendingSave();
        return SaveData::LoadWithRecovery(data->GetFilePath()).data;
    }
};

TEST_F(Reminders, StartRegistersTheChannelAndTakesOffDisplayWhatIsShownOrArrives) {
    service.AddDisplayed({41, "channel_id", {}});  // left over from the last session
    Frame();
    ASSERT_EQ(service.channels().size(), 1u);
    EXPECT_EQ(service.channels()[0].id, "channel_id");
    EXPECT_EQ(service.channels()[0].name, "Default Channel");
    EXPECT_EQ(service.channels()[0].importance, services::NotificationImportance::Low);
    EXPECT_TRUE(service.Displayed().empty());
    const int id = manager->SendNotification({}, "Your box is ready", now + minutes(5), "icon_0", {1, 0, 0, 1});
    ASSERT_TRUE(service.Fire(id));
    Frame();
    EXPECT_TRUE(service.Displayed().empty());
    EXPECT_EQ(service.log().Count("CancelDisplayed"), 1);
}

struct ChoiceCase {
    const char* name;
    bool ready, canStart;
    int expectOpen, expectStart;  // 1: a reminder of that kind is scheduled
};

class ReminderChoice : public Reminders, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(ReminderChoice, TheDepartureLeavesTheReminderOfTheBoxThatWaits) {
    const ChoiceCase c = GetParam();
    Frame();
    boxes.ready = c.ready;
    boxes.canStart = c.canStart;
    ids().ReminderForogotOpenBox.Id = 0;
    ids().ReminderForgotStartUnlockBox.Id = 0;
    Leave();
    EXPECT_FALSE(manager->inForeground);
    EXPECT_EQ(int(service.scheduled().size()), c.expectOpen + c.expectStart) << c.name;
    EXPECT_EQ(ids().ReminderForogotOpenBox.Id != 0, c.expectOpen == 1) << c.name;
    EXPECT_EQ(ids().ReminderForgotStartUnlockBox.Id != 0, c.expectStart == 1) << c.name;
    if (service.scheduled().empty()) return;
    const services::ShownNotification& note = service.scheduled().begin()->second;
    EXPECT_EQ(note.channelId, "channel_id");
    EXPECT_EQ(note.notification.fireTime, now + minutes(1));
    EXPECT_EQ(note.notification.smallIcon, "icon_0");
    EXPECT_EQ(note.notification.color, Style::Instance()->colors.dialogTitle);
    EXPECT_TRUE(note.notification.title.empty());
    const auto& text = c.expectOpen ? manager->ReminderToOpenBox : manager->ReminderToStartUnlockBox;
    EXPECT_EQ(note.notification.text, text.Value());
    EXPECT_NE(note.notification.text, text.key()) << "the reminder's text is missing";
}

INSTANTIATE_TEST_SUITE_P(Departures, ReminderChoice,
                         testing::Values(ChoiceCase{"OpenBeforeStart", true, true, 1, 0},
                                         ChoiceCase{"OpenOnly", true, false, 1, 0},
                                         ChoiceCase{"StartOnly", false, true, 0, 1},
                                         ChoiceCase{"Neither", false, false, 0, 0}),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Two departures within a minute leave one reminder, due a minute after the second; the id is
// on disk at once (a game killed in the background saves nothing later).
TEST_F(Reminders, LeavingTwiceInAMinuteLeavesOneReminderWhoseIdIsSavedAtOnce) {
    Frame();
    boxes.canStart = true;
    Leave();
    const int first = ids().ReminderForgotStartUnlockBox.Id;
    world.engine->SetFocus(true);
    now += seconds(40);
    Leave();
    const int second = ids().ReminderForgotStartUnlockBox.Id;
    ASSERT_EQ(service.scheduled().size(), 1u);
    EXPECT_FALSE(service.scheduled().count(first));
    EXPECT_EQ(service.scheduled().at(second).notification.fireTime, now + minutes(1));
    auto saved = Saved();
    ASSERT_TRUE(saved && saved->Notifications);
    EXPECT_EQ(saved->Notifications->ReminderForgotStartUnlockBox.Id, second);
}

TEST_F(Reminders, AnIdNoLongerScheduledIsLoggedAndTheReminderStillGoesOut) {
    Frame();
    boxes.ready = true;
    ids().ReminderForogotOpenBox.Id = 77;  // fired long ago, or a save from another device
    engine::LogCapture log;
    Leave();
    EXPECT_EQ(log.Count("no notification 77 is scheduled"), 1);
    EXPECT_EQ(service.scheduled().size(), 1u);
    EXPECT_NE(ids().ReminderForogotOpenBox.Id, 77);
    manager->CancelNotification(0);  // "none": not even a log line
    EXPECT_EQ(log.Count("no notification"), 1);
}

// On the desktop: a damaged file is set aside with one warning and the reminder still lands;
// when a notification arrives its banner runs its four seconds though the game takes it off
// display at once.
TEST_F(Reminders, OnTheDesktopADamagedFileLosesNoReminderAndTheBannerRunsItsTime) {
    testing_support::TempDir folder;
    ASSERT_TRUE(engine::WriteFileAtomic(folder / "notifications.json", "{\"nextId\": \"x\", \"scheduled\": [{"));
    engine::LogCapture log;
    services::DesktopNotifications desktop(queue, folder.path(), [this] { return now; });
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "notifications:"), 1);
    world.engine->DestroyImmediate(&manager->gameObject());
    manager = &Make(&desktop);
    Frame();
    boxes.canStart = true;
    Leave();
    world.engine->SetFocus(true);
    ASSERT_EQ(desktop.Scheduled().size(), 1u);
    {
        services::DesktopNotifications reread(queue, folder.path(), [this] { return now; });
        EXPECT_EQ(reread.Scheduled().size(), 1u);
    }
    now += minutes(1);
    Frame();
    EXPECT_TRUE(desktop.banner().visible);
    EXPECT_TRUE(desktop.Displayed().empty()) << "taken off display as it arrived";
    world.engine->StepSeconds(3.9f);
    EXPECT_TRUE(desktop.banner().visible);
    world.engine->StepSeconds(0.2f);
    EXPECT_FALSE(desktop.banner().visible);
}

}  // namespace
