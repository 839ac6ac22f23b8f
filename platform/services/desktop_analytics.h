#pragma once
// Analytics and crash metadata on a desktop.
//
// DesktopAnalytics appends each event as one JSON line to "analytics.jsonl" in the data folder:
//   {"time":"2024-05-01T10:00:00Z","event":"GameOver","values":{"state":"OutOfFuel"}}
//
// DesktopCrashMetadata keeps the current pairs in "crash_metadata.json" (rewritten atomically on
// each change). Install() arms handlers for fatal signals (segmentation fault, bus error,
// illegal instruction, arithmetic fault, abort) and for std::terminate: when the process dies
// they write "crashes/crash-<pid>.txt" (the signal and every pair, one "key: value" per line)
// and let the process die as it would have. The handler only calls write(2) and friends on text
// rendered beforehand, so it is safe inside a signal handler. One instance is installed at a
// time; destroying it disarms the handlers.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/analytics.h"

namespace services {

class DesktopAnalytics : public AnalyticsService {
public:
    explicit DesktopAnalytics(std::filesystem::path dataFolder);
    void CustomEvent(std::string_view name, const AnalyticsValues& values) override;
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

class DesktopCrashMetadata : public CrashMetadata {
public:
    explicit DesktopCrashMetadata(std::filesystem::path dataFolder);
    ~DesktopCrashMetadata() override;
    DesktopCrashMetadata(const DesktopCrashMetadata&) = delete;
    DesktopCrashMetadata& operator=(const DesktopCrashMetadata&) = delete;

    void SetCustomMetadata(std::string_view key, std::string_view value) override;
    // Arms the fatal-signal and terminate handlers. False when another instance is armed or the
    // crash folder cannot be made.
    bool Install();

    // Writes "crash_metadata.json" now if it lags behind. Changes reach the file at most once a
    // second (the distance changes ten times a second); a crash report always has the latest.
    void Flush();

    const std::vector<std::pair<std::string, std::string>>& values() const { return values_; }
    std::filesystem::path crashFolder() const { return folder_ / "crashes"; }

private:
    void Render();

    std::filesystem::path folder_;
    std::vector<std::pair<std::string, std::string>> values_;  // first-write order
    bool installed_ = false;
    bool fileDirty_ = false;
    std::chrono::steady_clock::time_point lastFileWrite_{};
};

}  // namespace services
