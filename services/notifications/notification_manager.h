#pragma once
// NotificationManager: the game's local notifications, on the one channel "channel_id". The
// loot-box parts schedule and cancel their delivery notes through it; it schedules one reminder
// itself whenever the player leaves the game while a box waits for attention: to open a
// delivered box, else to start unlocking one. Each reminder first cancels the one of its kind
// kept in the save, so at most one of each is pending. Notifications still on display when the
// game starts, and any that arrive while it runs, are taken off display.
//
// A phone may end a game in the background without warning, so a new reminder's id is saved at
// once: the next start can then still cancel it.

#include <chrono>
#include <functional>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/color.h"
#include "platform/localization/localization.h"
#include "platform/services/notifications.h"

// What the reminders ask of the loot-box slots.
class LootBoxReminderSource {
public:
    virtual ~LootBoxReminderSource() = default;
    virtual bool IsReadyToOpen() = 0;
    virtual bool CanStartOpen() = 0;
};

class NotificationManager : public engine::Component {
public:
    static constexpr const char* kChannelId = "channel_id";
    static constexpr const char* kReminderIcon = "icon_0";
    static constexpr std::chrono::minutes kReminderDelay{1};

    // The first manager made; a later one leaves it in place.
    static NotificationManager* Instance();

    localization::LocalizedString ReminderToStartUnlockBox{"UI Reminder Start Unlock Box"};
    localization::LocalizedString ReminderToOpenBox{"UI Reminder Open Box"};
    std::string channelId = kChannelId;  // kept for the editor; the channel is always kChannelId
    bool inForeground = true;

    // The device's notifications (null: none are sent) and its local clock.
    services::NotificationService* service = nullptr;
    std::function<services::Clock::time_point()> deviceClock = services::Clock::now;
    // The slots the reminders are about (null or answering null: no reminders).
    std::function<LootBoxReminderSource*()> lootBoxes;

    // Schedules `text` at `deliveryTime` with the small icon and accent colour; the service's id,
    // or 0 when nothing could be scheduled.
    int SendNotification(const std::string& title, const std::string& text, services::Clock::time_point deliveryTime,
                         const std::string& smallIcon, engine::Color color);
    // Cancels the scheduled notification with that id; 0 means none and is ignored, an id no
    // longer scheduled is logged and changes nothing.
    void CancelNotification(int id);

    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;

private:
    void ScheduleReminder();
    void OnReceived(const services::ShownNotification& notification);
};
