#pragma once
// A scripted notification service for tests: records every call, hands out ids 1, 2, 3 ... and
// shows a notification only when the test fires it (a cancelled one cannot be fired).

#include <map>

#include "platform/services/call_log.h"
#include "platform/services/notifications.h"
#include "platform/services/service_queue.h"

namespace services {

class FakeNotifications : public NotificationService {
public:
    explicit FakeNotifications(ServiceQueue& queue);

    void RegisterChannel(const NotificationChannel& channel) override;
    int Schedule(const Notification& notification, const std::string& channelId) override;
    bool CancelScheduled(int id) override;
    void CancelDisplayed(int id) override;
    void CancelAllDisplayed() override;
    std::vector<ShownNotification> Displayed() const override;

    // Moves a scheduled notification to the displayed ones and announces it in the next pump.
    // False when no notification with that id is scheduled.
    bool Fire(int id);
    // Puts a notification straight among the displayed ones (left over from an earlier run).
    void AddDisplayed(ShownNotification notification);

    const std::map<int, ShownNotification>& scheduled() const { return scheduled_; }
    const std::vector<NotificationChannel>& channels() const { return channels_; }
    CallLog& log() { return log_; }

private:
    ServiceChannel channel_;
    CallLog log_;
    int nextId_ = 1;
    std::vector<NotificationChannel> channels_;
    std::map<int, ShownNotification> scheduled_;
    std::map<int, ShownNotification> displayed_;
};

}  // namespace services
