#pragma once
// Analytics and crash-report metadata. The game sends custom events, each a name with named
// values in the order it added them, and keeps a few key/value pairs current (scene, dialog,
// car, distance) so that a crash report says where the game stood when it died. Both are fire
// and forget: the game never waits for, or reads, an answer.
//
// Implementations: DesktopAnalytics and DesktopCrashMetadata (files in the data folder; the crash
// metadata is written beside a crash report when the process dies), FakeAnalytics and
// FakeCrashMetadata (tests).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace services {

using AnalyticsValue = std::variant<int64_t, double, bool, std::string>;
using AnalyticsValues = std::vector<std::pair<std::string, AnalyticsValue>>;

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void CustomEvent(std::string_view name, const AnalyticsValues& values) = 0;
};

class CrashMetadata {
public:
    virtual ~CrashMetadata() = default;
    virtual void SetCustomMetadata(std::string_view key, std::string_view value) = 0;
};

class FakeAnalytics : public AnalyticsService {
public:
    struct Sent {
        std::string name;
        AnalyticsValues values;
    };
    void CustomEvent(std::string_view name, const AnalyticsValues& values) override {
        events.push_back({std::string(name), values});
    }
    std::vector<Sent> events;
};

class FakeCrashMetadata : public CrashMetadata {
public:
    void SetCustomMetadata(std::string_view key, std::string_view value) override {
        values[std::string(key)] = std::string(value);
        writes.emplace_back(key, value);
    }
    std::map<std::string, std::string> values;                // the current value of each key
    std::vector<std::pair<std::string, std::string>> writes;  // every write, in order
};

}  // namespace services
