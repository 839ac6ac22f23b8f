/*
 * Appends analytics events to a JSON-lines file and keeps crash metadata ready for a process that
 * may die at any moment. Events go from CustomEvent straight to disk. Metadata leaves Render by
 * two routes: into the global gCrash buffers once Install has run, and, throttled, through Flush
 * into a JSON file. The signal and terminate handlers see gCrash and not the object, so whatever a
 * report is to contain has to be rendered there beforehand. Install claims gCrash for one instance
 * and the destructor gives it back.
 */
#include "platform/services/desktop_analytics.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/services/service_files.h"

namespace services {
namespace {

using nlohmann::ordered_json;

// The result is 20 characters long, so it fits the buffer with its terminator. gmtime_r fills a
// local tm, which keeps concurrent callers apart.
std::string UtcNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// ---- crash state: everything the signal handler touches is fixed-size and ready beforehand ----

constexpr size_t kTextBytes = 32 * 1024;
constexpr size_t kPathBytes = 4096;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

struct CrashState {
    // Two buffers: the main thread renders into the one not in use, then switches, so a crash
    // in the middle of an update still finds a whole text.
    char text[2][kTextBytes];
    // Bytes used in the text of the same index; the texts carry no terminator.
    std::atomic<size_t> length[2];
    std::atomic<int> active{0};
    char folder[kPathBytes];  // ".../crashes/crash-", the pid is added when it happens
    // Claimed by exchange in Install, so two instances can't both own this state.
    std::atomic<bool> armed{false};
    std::atomic<bool> written{false};
    struct sigaction previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];
    std::terminate_handler previousTerminate = nullptr;
};
// Global because a signal handler is handed no object pointer.
CrashState gCrash;

// Returns the new length and silently drops what would pass cap. No terminator is written.
size_t AppendRaw(char* out, size_t at, size_t cap, const char* text, size_t n) {
    for (size_t i = 0; i < n && at < cap; ++i) out[at++] = text[i];
    return at;
}

// Formats by hand because the printf family isn't async-signal-safe. Digits come out lowest first
// and are then copied backwards: -42 gives '2', '4' in digits, then "-42" in out. The do loop
// makes zero come out as "0".
size_t AppendNumber(char* out, size_t at, size_t cap, long value) {
    char digits[24];
    size_t n = 0;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic avoids the overflow that -value would have for the smallest
    // long.
    unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < sizeof digits);
    if (negative && at < cap) out[at++] = '-';
    while (n > 0 && at < cap) out[at++] = digits[--n];
    return at;
}

// write may take only part of the data, so the loop goes on from where it stopped. An interrupted
// call is retried; another error ends the attempt.
void WriteAllRaw(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += w;
        n -= size_t(w);
    }
}

// Async-signal-safe: open, write, close, getpid and fixed buffers only.
void WriteCrashReport(int signal) {
    // The first caller wins. After std::terminate, abort raises SIGABRT, and this check keeps that
    // second pass from overwriting the "terminate" report.
    if (gCrash.written.exchange(true)) return;
    char path[kPathBytes + 32];
    // Stopping 8 bytes short leaves room for ".txt" and the terminator.
    size_t at = AppendRaw(path, 0, sizeof path - 8, gCrash.folder, strnlen(gCrash.folder, kPathBytes));
    at = AppendNumber(path, at, sizeof path - 8, long(::getpid()));
    at = AppendRaw(path, at, sizeof path - 1, ".txt", 4);
    path[at] = '\0';
    // Mode 0600 keeps the report to the owner; O_TRUNC replaces an older report that had the same
    // pid.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char head[64];
    size_t n;
    if (signal > 0) {
        n = AppendRaw(head, 0, sizeof head, "signal: ", 8);
        n = AppendNumber(head, n, sizeof head - 1, signal);
    } else {
        n = AppendRaw(head, 0, sizeof head, "terminate", 9);
    }
    head[n++] = '\n';
    WriteAllRaw(fd, head, n);
    // Read once, so that text and length come from the same buffer.
    const int active = gCrash.active.load();
    WriteAllRaw(fd, gCrash.text[active], gCrash.length[active].load());
    ::close(fd);
}

void OnFatalSignal(int signal) {
    WriteCrashReport(signal);
    // Die of the same signal, as if nobody had been listening.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// Passes 0, which is no signal number, to get the "terminate" heading.
void OnTerminate() {
    WriteCrashReport(0);
    std::abort();
}

}  // namespace

// ---- analytics ----

DesktopAnalytics::DesktopAnalytics(std::filesystem::path dataFolder)
    : file_(std::move(dataFolder) / "analytics.jsonl") {}

// An event is dropped without notice when its folder can't be made. Invalid UTF-8 in a value is
// replaced, where dump would otherwise throw.
void DesktopAnalytics::CustomEvent(std::string_view name, const AnalyticsValues& values) {
    ordered_json line;
    line["time"] = UtcNow();
    line["event"] = std::string(name);
    // Starts as an object so that an event without values is written with {} and not null.
    ordered_json fields = ordered_json::object();
    for (const auto& entry : values) {
        std::visit([&](const auto& v) { fields[entry.first] = v; }, entry.second);
    }
    line["values"] = std::move(fields);
    if (!file_.parent_path().empty() && !EnsurePrivateFolder(file_.parent_path())) return;
    (void)AppendLine(file_, line.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

// ---- crash metadata ----

DesktopCrashMetadata::DesktopCrashMetadata(std::filesystem::path dataFolder) : folder_(std::move(dataFolder)) {}

// Flush first, to save a change the throttle was still holding back. An instance that isn't
// installed must leave gCrash alone, as another may own it. The claim is released last, once the
// earlier handlers are back.
DesktopCrashMetadata::~DesktopCrashMetadata() {
    Flush();
    if (!installed_) return;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &gCrash.previous[i], nullptr);
    std::set_terminate(gCrash.previousTerminate);
    gCrash.armed = false;
}

// A known key keeps its place in the order, and an unchanged value costs neither a render nor a
// file write.
void DesktopCrashMetadata::SetCustomMetadata(std::string_view key, std::string_view value) {
    auto it = std::find_if(values_.begin(), values_.end(), [&](const auto& kv) { return kv.first == key; });
    if (it != values_.end()) {
        if (it->second == value) return;
        it->second = std::string(value);
    } else {
        values_.emplace_back(std::string(key), std::string(value));
    }
    Render();
}

void DesktopCrashMetadata::Render() {
    // One "key: value" line per pair; line breaks inside a value are written as \n so each pair
    // stays on its line.
    std::string text;
    for (const auto& [key, value] : values_) {
        text += key;
        text += ": ";
        for (char c : value) {
            if (c == '\n') {
                text += "\\n";
            } else if (c == '\r') {
                text += "\\r";
            } else {
                text += c;
            }
        }
        text += '\n';
    }
    if (installed_) {
        const int next = 1 - gCrash.active.load();
        // Text beyond the buffer size is cut off, so the pairs added last are the ones lost.
        const size_t n = std::min(text.size(), kTextBytes);
        std::memcpy(gCrash.text[next], text.data(), n);
        gCrash.length[next].store(n);
        // Switching comes after text and length are complete; done earlier, a crash could report a
        // half-written buffer.
        gCrash.active.store(next);
    }

    fileDirty_ = true;
    // A change inside the same second stays dirty until a later Render, a Flush call or the
    // destructor.
    if (std::chrono::steady_clock::now() - lastFileWrite_ >= std::chrono::seconds(1)) Flush();
}

// On failure the dirty flag and the time stay as they were, so the next call tries again.
void DesktopCrashMetadata::Flush() {
    if (!fileDirty_) return;
    ordered_json j = ordered_json::object();
    for (const auto& [key, value] : values_) j[key] = value;
    if (!EnsurePrivateFolder(folder_)) return;
    if (engine::WriteFileAtomic(folder_ / "crash_metadata.json",
                                j.dump(2, ' ', false, ordered_json::error_handler_t::replace), true)) {
        fileDirty_ = false;
        lastFileWrite_ = std::chrono::steady_clock::now();
    }
}

bool DesktopCrashMetadata::Install() {
    if (installed_) return true;
    if (gCrash.armed.exchange(true)) {
        engine::Debug::LogWarning("crash metadata: another reporter is already armed");
        return false;
    }
    const std::string prefix = (crashFolder() / "crash-").string();
    // The prefix must be shorter than the buffer, since its terminator is copied too.
    if (prefix.size() >= kPathBytes || !EnsurePrivateFolder(crashFolder())) {
        engine::Debug::LogWarning("crash metadata: cannot prepare " + crashFolder().string());
        gCrash.armed = false;
        return false;
    }
    std::memcpy(gCrash.folder, prefix.c_str(), prefix.size() + 1);
    gCrash.written = false;
    // Set before Render, which fills gCrash only for an installed instance. The handlers thus find
    // a full text from the moment they are armed.
    installed_ = true;
    Render();
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on entry, so the same fault inside the handler ends
    // the process instead of re-entering. SA_NODEFER leaves the signal unblocked, so raise takes
    // effect at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &action, &gCrash.previous[i]);
    gCrash.previousTerminate = std::set_terminate(OnTerminate);
    return true;
}

}  // namespace services
