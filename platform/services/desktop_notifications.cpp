/*
 * Keeps two lists, scheduled and displayed, and moves entries from the first to the second when
 * their fire time comes. The constructor loads both from the JSON file and moves what is already
 * due without a banner or an event; from then on Tick does the moving, queues a banner for each
 * entry and invokes OnNotificationReceived. Methods that change either list write the whole file
 * again, so a restart picks up where the last save left off. Channels are held in memory alone and
 * must be registered in each run before Schedule accepts them.
 */
#include "platform/services/desktop_notifications.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

#include "platform/engine/bounded_json.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/engine/stored_time.h"
#include "platform/services/service_files.h"

namespace services {
namespace {

using nlohmann::json;

// Ids run from 1 to this; a file cannot push the next one past it (and so past int's range).
constexpr int64_t kMaxId = int64_t(1) << 30;

// A JSON integer (signed or not, any size) brought inside [lo, hi].
int64_t ClampedInteger(const json& value, int64_t lo, int64_t hi) {
    // The upper bound is applied while the value is still unsigned: 2^63 + 5 cast to int64_t first
    // would turn negative and pass as a small number. This needs hi to be zero or more.
    if (value.is_number_unsigned()) return int64_t(std::min<uint64_t>(value.get<uint64_t>(), uint64_t(hi)));
    return std::clamp<int64_t>(value.get<int64_t>(), lo, hi);
}

// Fractions of a millisecond are cut off, so a reloaded fire time can differ slightly from the one
// scheduled.
int64_t ToMs(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
Clock::time_point FromMs(int64_t ms) { return engine::StoredTimeFromMilliseconds(ms); }

json ToJson(const ShownNotification& n) {
    const Notification& m = n.notification;
    return json{{"id", n.id},
                {"channel", n.channelId},
                {"title", m.title},
                {"text", m.text},
                {"smallIcon", m.smallIcon},
                {"largeIcon", m.largeIcon},
                {"color", {m.color.r, m.color.g, m.color.b, m.color.a}},
                {"fireTimeMs", ToMs(m.fireTime)}};
}

// Rebuilds one entry from the file. Id, fire time, channel, title and text are required and their
// absence rejects the entry; icons and color fall back to defaults.
std::optional<ShownNotification> FromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    // The contains check has to come first, because operator[] on a const json must not be given a
    // missing key.
    auto str = [&](const char* key) -> std::optional<std::string> {
        if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
        return j[key].get<std::string>();
    };
    if (!j.contains("id") || !j["id"].is_number_integer() || !j.contains("fireTimeMs") ||
        !j["fireTimeMs"].is_number_integer())
        return std::nullopt;
    // An id outside the ones this store hands out is a damaged entry, never a number to count on.
    const int64_t id = ClampedInteger(j["id"], 0, kMaxId + 1);
    // The clamp range reaches one step past each end, so bad values land on a number refused here:
    // -5 becomes 0, and 2^40 becomes kMaxId + 1. After this check the cast to int cannot overflow.
    if (id <= 0 || id > kMaxId) return std::nullopt;
    ShownNotification n;
    n.id = int(id);
    auto channel = str("channel"), title = str("title"), text = str("text");
    if (!channel || !title || !text) return std::nullopt;
    n.channelId = *channel;
    n.notification.title = *title;
    n.notification.text = *text;
    n.notification.smallIcon = str("smallIcon").value_or("");
    n.notification.largeIcon = str("largeIcon").value_or("");
    // With a missing array or one of the wrong length, the color keeps the default of
    // Notification. In an array of four, a component that is not a number becomes 1.
    if (j.contains("color") && j["color"].is_array() && j["color"].size() == 4) {
        float c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = j["color"][size_t(i)].is_number() ? j["color"][size_t(i)].get<float>() : 1.0f;
        n.notification.color = engine::Color{c[0], c[1], c[2], c[3]};
    }
    n.notification.fireTime = FromMs(j["fireTimeMs"].get<int64_t>());
    return n;
}

}  // namespace

DesktopNotifications::DesktopNotifications(ServiceQueue& queue, std::filesystem::path dataFolder, ClockSource clock,
                                           float bannerSeconds)
    : channel_(queue),
      file_(std::move(dataFolder) / "notifications.json"),
      clock_(std::move(clock)),
      bannerSeconds_(bannerSeconds) {
    Load();
    // What fell due while the game was closed: the player would have seen it on the desktop.
    const Clock::time_point now = clock_();
    bool moved = false;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->notification.fireTime <= now) {
            engine::Debug::Log("notifications: shown while the game was closed: " + it->notification.text);
            // Copied here first, because the next line moves the entry's contents away.
            missed_.push_back(*it);
            displayed_.push_back(std::move(*it));
            it = scheduled_.erase(it);
            moved = true;
        } else {
            ++it;
        }
    }
    if (moved) Save();
    channel_.Tick([this](float dt) { Tick(dt); });
}

// Fills the lists and nextId_ from the file; having no file to read is a normal first start. A
// file without a usable nextId is given up whole, while a bad entry in a list costs that entry
// alone.
void DesktopNotifications::Load() {
    auto text = engine::ReadFile(file_);
    if (!text) return;
    json j;
    std::string why;
    // A parse failure becomes a null value, so the object check below handles unreadable text and
    // wrong structure in one place.
    if (!engine::ReadBoundedJson(*text, j, why)) j = nullptr;
    if (!j.is_object() || !j.contains("nextId") || !j["nextId"].is_number_integer()) {
        engine::Debug::LogWarning("notifications: " + file_.string() + " is damaged; set aside, starting empty");
        engine::SetAside(file_);
        return;
    }
    nextId_ = int(ClampedInteger(j["nextId"], 1, kMaxId));
    int dropped = 0;
    auto readList = [&](const char* key, std::vector<ShownNotification>& into) {
        if (!j.contains(key) || !j[key].is_array()) return;
        for (const json& item : j[key]) {
            if (auto n = FromJson(item)) {
                // Keeps new ids above those still in use, even if the stored counter lags: nextId
                // 3 with an entry of id 7 gives 8.
                nextId_ = std::max(nextId_, n->id + 1);
                into.push_back(std::move(*n));
            } else {
                ++dropped;
            }
        }
    };
    readList("scheduled", scheduled_);
    readList("displayed", displayed_);
    if (dropped > 0) {
        engine::Debug::LogWarning("notifications: " + std::to_string(dropped) + " damaged entries in " +
                                  file_.string() + " dropped; the file is kept aside");
        // The order matters: the damaged file is put aside before Save writes the cleaned lists
        // under the same name.
        engine::SetAside(file_);
        Save();
    }
}

// Writes the complete state each time, not a difference. Text that is not valid UTF-8 gets
// replacement characters, since dump would otherwise throw on it.
void DesktopNotifications::Save() {
    json j;
    j["nextId"] = nextId_;
    j["scheduled"] = json::array();
    for (const auto& n : scheduled_) j["scheduled"].push_back(ToJson(n));
    j["displayed"] = json::array();
    for (const auto& n : displayed_) j["displayed"].push_back(ToJson(n));
    if (!file_.parent_path().empty() && !EnsurePrivateFolder(file_.parent_path())) return;
    (void)engine::WriteFileAtomic(file_, j.dump(2, ' ', false, json::error_handler_t::replace), true);
}

// Registering an id again replaces the earlier channel, so the list holds one entry per id.
void DesktopNotifications::RegisterChannel(const NotificationChannel& channel) {
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == channel.id; });
    if (it != channels_.end()) {
        *it = channel;
    } else {
        channels_.push_back(channel);
    }
}

// Returns the new id, or 0 when the channel is unknown. A fire time already past is accepted and
// falls due at the next Tick.
int DesktopNotifications::Schedule(const Notification& notification, const std::string& channelId) {
    if (std::none_of(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == channelId; })) {
        engine::Debug::LogWarning("notifications: no channel \"" + channelId + "\"; nothing scheduled");
        return 0;
    }
    // Starts over at 1 before the increment below could overflow int.
    if (nextId_ == std::numeric_limits<int>::max()) nextId_ = 1;
    const int id = nextId_++;
    scheduled_.push_back({id, channelId, notification});
    Save();
    return id;
}

// False when the id is not waiting, for example because it has already fallen due; the file is
// then left alone.
bool DesktopNotifications::CancelScheduled(int id) {
    const size_t before = scheduled_.size();
    std::erase_if(scheduled_, [id](const auto& n) { return n.id == id; });
    if (scheduled_.size() == before) return false;
    Save();
    return true;
}

void DesktopNotifications::CancelDisplayed(int id) {
    const size_t before = displayed_.size();
    // Off the list only: the banner is the moment it arrived and runs its time.
    std::erase_if(displayed_, [id](const auto& n) { return n.id == id; });
    if (displayed_.size() != before) Save();
}

// Unlike CancelDisplayed, this also ends the current banner and drops the queued ones.
void DesktopNotifications::CancelAllDisplayed() {
    const bool any = !displayed_.empty();
    displayed_.clear();
    bannerQueue_.clear();
    banner_ = {};
    if (any) Save();
}

// Clears the current banner first, so an empty queue leaves nothing visible.
void DesktopNotifications::ShowNextBanner() {
    banner_ = {};
    if (bannerQueue_.empty()) return;
    banner_ = std::move(bannerQueue_.front());
    bannerQueue_.pop_front();
}

// The running banner is aged before new ones are added, so a banner that arrives in this call
// starts with its full time. One long frame ends at most one banner, and the overshoot is not
// taken from the next.
void DesktopNotifications::Tick(float unscaledSeconds) {
    if (banner_.visible) {
        banner_.secondsLeft -= unscaledSeconds;
        if (banner_.secondsLeft <= 0.0f) ShowNextBanner();
    }
    if (scheduled_.empty()) return;
    const Clock::time_point now = clock_();
    std::vector<ShownNotification> due;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->notification.fireTime <= now) {
            due.push_back(std::move(*it));
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
    if (due.empty()) return;
    // The list is in the order of scheduling, so it is sorted to show and announce the earliest
    // fire time first. Entries with equal times may come out in either order.
    std::sort(due.begin(), due.end(),
              [](const auto& a, const auto& b) { return a.notification.fireTime < b.notification.fireTime; });
    for (const auto& n : due) {
        displayed_.push_back(n);
        bannerQueue_.push_back({true, n.id, n.notification.title, n.notification.text, bannerSeconds_});
    }
    // Lists, file and banner are all up to date before the handlers run, so a handler may schedule
    // or cancel and sees the finished state.
    Save();
    if (!banner_.visible) ShowNextBanner();
    // The game may cancel a displayed notification from inside the handler; `due` is ours.
    for (const auto& n : due) OnNotificationReceived.Invoke(n);
}

}  // namespace services
