/*
 * Keeps notifications in two maps keyed by id: Schedule fills the first, and Fire moves an entry
 * from there to the second, which Displayed lists in ascending id order. The event for a fired
 * notification goes through channel_, so listeners hear of it only when the queue is pumped.
 */
#include "platform/services/fake_notifications.h"

namespace services {

FakeNotifications::FakeNotifications(ServiceQueue& queue) : channel_(queue) {}

void FakeNotifications::RegisterChannel(const NotificationChannel& channel) {
    log_.Record("RegisterChannel " + channel.id + " importance " + std::to_string(int(channel.importance)));
    channels_.push_back(channel);
}

int FakeNotifications::Schedule(const Notification& notification, const std::string& channelId) {
    const int id = nextId_++;
    // Whole seconds since the epoch, with the fraction cut off: 1500 ms is logged as 1.
    const auto at = std::chrono::duration_cast<std::chrono::seconds>(notification.fireTime.time_since_epoch());
    log_.Record("Schedule " + std::to_string(id) + " " + channelId + " at " + std::to_string(at.count()) + " " +
                notification.text);
    scheduled_[id] = {id, channelId, notification};
    return id;
}

bool FakeNotifications::CancelScheduled(int id) {
    log_.Record("CancelScheduled " + std::to_string(id));
    return scheduled_.erase(id) > 0;
}

void FakeNotifications::CancelDisplayed(int id) {
    log_.Record("CancelDisplayed " + std::to_string(id));
    displayed_.erase(id);
}

void FakeNotifications::CancelAllDisplayed() {
    log_.Record("CancelAllDisplayed");
    displayed_.clear();
}

std::vector<ShownNotification> FakeNotifications::Displayed() const {
    std::vector<ShownNotification> out;
    for (const auto& [id, n] : displayed_) out.push_back(n);
    return out;
}

bool FakeNotifications::Fire(int id) {
    auto it = scheduled_.find(id);
    if (it == scheduled_.end()) return false;
    // Copied first, because the erase below destroys the entry that the iterator points to.
    ShownNotification n = it->second;
    scheduled_.erase(it);
    displayed_[id] = n;
    // The task holds its own copy, so cancelling the displayed notification before the pump does
    // not stop the event.
    channel_.Post([this, n] { OnNotificationReceived.Invoke(n); });
    return true;
}

void FakeNotifications::AddDisplayed(ShownNotification notification) {
    displayed_[notification.id] = std::move(notification);
}

}  // namespace services
