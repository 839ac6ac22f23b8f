#pragma once
// Local notifications: the game schedules a text for a moment on the device clock, and the
// player sees it then, even when the game is not running. One channel carries all of them.
// Schedule answers the id the game keeps (in its save) to cancel the notification later; ids are
// never 0, so 0 can stand for "none". A notification that falls due while the game runs is
// announced through OnNotificationReceived on the main thread.
//
// Two implementations: DesktopNotifications (an in-game banner while the game runs; what fell due
// while it was closed is listed at the next start) and FakeNotifications (tests).

#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/color.h"
#include "platform/engine/event.h"

namespace services {

using Clock = std::chrono::system_clock;

enum class NotificationImportance { None = 0, Low = 2, Default = 3, High = 4 };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    NotificationImportance importance = NotificationImportance::Default;
};

struct Notification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Clock::time_point fireTime;
};

struct ShownNotification {
    int id = 0;
    std::string channelId;
    Notification notification;
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // The new notification's id (> 0), or 0 with a log line when the channel is unknown.
    virtual int Schedule(const Notification& notification, const std::string& channelId) = 0;
    // True when a scheduled notification with that id was cancelled; unknown ids (0 included)
    // change nothing and answer false.
    virtual bool CancelScheduled(int id) = 0;
    virtual void CancelDisplayed(int id) = 0;
    virtual void CancelAllDisplayed() = 0;
    virtual std::vector<ShownNotification> Displayed() const = 0;

    engine::Event<const ShownNotification&> OnNotificationReceived;
};

}  // namespace services
