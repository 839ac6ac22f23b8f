/*
 * Writes log lines to stderr and to an optional sink, one at a time under a mutex. Log, LogWarning
 * and LogError all end in Write, and LogCapture installs a sink that stores lines for counting.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    Debug::Sink sink;
    bool quiet = false;
};

LogState& State() {
    // Built on first use, so code that logs during static initialisation finds it ready.
    static LogState state;
    return state;
}

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
        case LogLevel::Info: break;
    }
    return "";
}

}  // namespace

void Debug::Log(std::string_view message) { Write(LogLevel::Info, message); }
void Debug::LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogLevel::Error, message); }

void Debug::Write(LogLevel level, std::string_view message) {
    LogState& state = State();
    // The mutex is held while the sink runs and is not recursive, so a sink must not log or change
    // the sink.
    std::lock_guard lock(state.mutex);
    if (state.sink) state.sink(level, message);
    if (!state.sink || !state.quiet) {
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), int(message.size()), message.data());
    }
}

void Debug::SetSink(Sink sink, bool quiet) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sink = std::move(sink);
    state.quiet = quiet;
}

void Debug::ClearSink() { SetSink(nullptr, false); }

LogCapture::LogCapture(bool quiet) {
    Debug::SetSink(
        [this](LogLevel level, std::string_view text) {
            lines_.push_back({level, std::string(text)});
        },
        quiet);
}

// The installed sink holds this object's address, so it has to go before lines_ is destroyed.
LogCapture::~LogCapture() { Debug::ClearSink(); }

int LogCapture::Count(std::string_view fragment) const {
    int n = 0;
    // The comparison adds 0 or 1, so a line holding the fragment twice counts once.
    for (const Line& line : lines_) n += line.text.find(fragment) != std::string::npos;
    return n;
}

int LogCapture::Count(LogLevel level, std::string_view fragment) const {
    int n = 0;
    for (const Line& line : lines_) n += line.level == level && line.text.find(fragment) != std::string::npos;
    return n;
}

}  // namespace engine
