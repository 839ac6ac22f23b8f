/*
 * Sends, cancels and clears local notifications through the service. Start registers the channel
 * that SendNotification later schedules on. Losing focus leads to ScheduleReminder, which picks a
 * kind of reminder, cancels the id stored for it, schedules a new one and saves its id. An id of 0
 * stands for no notification throughout.
 */
#include "services/notifications/notification_manager.h"

#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using engine::Debug;

namespace {

struct Registered {
    engine::Ref<NotificationManager> instance;
};

}  // namespace

NotificationManager* NotificationManager::Instance() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->StaticState<Registered>().instance.Get() : nullptr;
}

void NotificationManager::Awake() {
    engine::Ref<NotificationManager>& registered = engine::Engine::Current()->StaticState<Registered>().instance;
    if (!registered) registered = this;
}

void NotificationManager::Start() {
    if (!service) return;
    service->RegisterChannel(
        {kChannelId, "Default Channel", "Generic notifications", services::NotificationImportance::Low});
    service->CancelAllDisplayed();
    service->OnNotificationReceived.AddOwned(this, [this](const services::ShownNotification& n) { OnReceived(n); });
}

void NotificationManager::OnReceived(const services::ShownNotification& notification) {
    if (service) service->CancelDisplayed(notification.id);
}

int NotificationManager::SendNotification(const std::string& title, const std::string& text,
                                          services::Clock::time_point deliveryTime, const std::string& smallIcon,
                                          engine::Color color) {
    // CancelNotification ignores this 0, so a caller can store the result without checking it.
    if (!service) return 0;
    services::Notification notification;
    notification.title = title;
    notification.text = text;
    notification.smallIcon = smallIcon;
    notification.color = color;
    notification.fireTime = deliveryTime;
    return service->Schedule(notification, kChannelId);
}

void NotificationManager::CancelNotification(int id) {
    if (!service || id == 0) return;
    if (!service->CancelScheduled(id))
        Debug::Log("notifications: no notification " + std::to_string(id) + " is scheduled; nothing cancelled");
}

void NotificationManager::OnApplicationFocus(bool hasFocus) {
    inForeground = hasFocus;
    if (!hasFocus) ScheduleReminder();
}

void NotificationManager::ScheduleReminder() {
    // The function is tested before the call because calling an empty std::function throws.
    LootBoxReminderSource* boxes = lootBoxes ? lootBoxes() : nullptr;
    DataController* data = DataController::Instance();
    if (!service || !boxes || !data) return;
    NotificationData* stored = nullptr;
    const localization::LocalizedString* text = nullptr;
    // Taken by reference, so the id written through `stored` lands in the controller's own data
    // before SaveGameData runs.
    NotificationsSaves& saved = data->Notifications();
    // A delivered box outweighs one still to start.
    if (boxes->IsReadyToOpen()) {
        stored = &saved.ReminderForogotOpenBox;
        text = &ReminderToOpenBox;
    } else if (boxes->CanStartOpen()) {
        stored = &saved.ReminderForgotStartUnlockBox;
        text = &ReminderToStartUnlockBox;
    } else {
        // Leaving here cancels nothing: a reminder scheduled at an earlier loss of focus stays as
        // it was.
        return;
    }
    // With the one-minute delay, leaving at 14:00:00 on the device clock sets the reminder for
    // 14:01:00.
    const services::Clock::time_point fireTime = deviceClock() + kReminderDelay;
    const Style* style = Style::Instance();
    // The old id has to be cancelled before the next statement overwrites it, since afterwards
    // this record no longer holds it.
    CancelNotification(stored->Id);
    stored->Id = SendNotification({}, text->Value(), fireTime, kReminderIcon,
                                  style ? style->colors.dialogTitle : engine::Color{1, 1, 1, 1});
    // The game may not come back from the background to save it later.
    data->SaveGameData();
}
