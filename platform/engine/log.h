#pragma once
// The engine log: plain lines to stderr, with a capture sink that tests install to read what
// the game said. Never pass a secret to these calls.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // A sink sees every line; while one is set, lines still reach stderr unless `quiet` is set.
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static void SetSink(Sink sink, bool quiet);
    static void ClearSink();
};

// Collects log lines for the scope of a test; the previous sink comes back on destruction.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return lines_; }
    // Number of lines at `level` (or any level) that contain `fragment`.
    int Count(std::string_view fragment) const;
    int Count(LogLevel level, std::string_view fragment = {}) const;
    bool Contains(std::string_view fragment) const { return Count(fragment) > 0; }
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
};

}  // namespace engine
