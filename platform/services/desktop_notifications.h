#pragma once
// Local notifications on a desktop. What is scheduled is kept in "notifications.json" in the
// data folder, so it survives the game closing. While the game runs, a notification that falls
// due shows as an in-game banner for a few seconds (the interface draws `banner()`) and is
// announced to the game; one that fell due while the game was closed is listed when the game
// starts again (`missedAtStart()`, also written to the log) and counts as displayed. Taking a
// notification off display leaves its banner to run its time: the banner is its arrival.

#include <deque>
#include <filesystem>
#include <functional>

#include "platform/services/notifications.h"
#include "platform/services/service_queue.h"

namespace services {

struct NotificationBanner {
    bool visible = false;
    int id = 0;
    std::string title;
    std::string text;
    float secondsLeft = 0.0f;
};

class DesktopNotifications : public NotificationService {
public:
    using ClockSource = std::function<Clock::time_point()>;

    DesktopNotifications(ServiceQueue& queue, std::filesystem::path dataFolder, ClockSource clock = Clock::now,
                         float bannerSeconds = 4.0f);

    void RegisterChannel(const NotificationChannel& channel) override;
    int Schedule(const Notification& notification, const std::string& channelId) override;
    bool CancelScheduled(int id) override;
    void CancelDisplayed(int id) override;
    void CancelAllDisplayed() override;
    std::vector<ShownNotification> Displayed() const override { return displayed_; }

    std::vector<ShownNotification> Scheduled() const { return scheduled_; }
    const std::vector<ShownNotification>& missedAtStart() const { return missed_; }
    const NotificationBanner& banner() const { return banner_; }

private:
    void Load();
    void Save();
    void Tick(float unscaledSeconds);
    void ShowNextBanner();

    ServiceChannel channel_;
    std::filesystem::path file_;
    ClockSource clock_;
    float bannerSeconds_;
    int nextId_ = 1;
    std::vector<NotificationChannel> channels_;
    std::vector<ShownNotification> scheduled_;
    std::vector<ShownNotification> displayed_;
    std::vector<ShownNotification> missed_;
    std::deque<NotificationBanner> bannerQueue_;
    NotificationBanner banner_;
};

}  // namespace services
