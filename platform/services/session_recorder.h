#pragma once
// Session recording: while on, the recorder samples the game at a fixed frame rate so a
// developer can replay how a player got somewhere. It needs the recording service's key, 40
// hexadecimal digits; a key of any other form is refused. The key is a secret: it is never
// logged or written anywhere.
//
// Implementations: DesktopSessionRecorder (off unless the developer setting turns it on; samples
// go to a file in the data folder) and FakeSessionRecorder (tests).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/call_log.h"
#include "platform/services/service_queue.h"

namespace services {

// True for exactly 40 characters of 0-9, a-f, A-F.
bool IsValidRecorderKey(std::string_view key);

class SessionRecorder {
public:
    virtual ~SessionRecorder() = default;
    virtual bool IsRecording() const = 0;
    // Sets up the recorder with `key` and starts recording at `framesPerSecond`. False (with a
    // log line that never shows the key) when the key has the wrong form, the rate is not
    // positive, or recording is off on this device.
    virtual bool Start(std::string_view key, int framesPerSecond) = 0;
    virtual void Stop() = 0;
};

// One sampled frame: the renderer fills `pixels` (RGBA, row by row) when there is one.
struct RecordedFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

class DesktopSessionRecorder : public SessionRecorder {
public:
    using FrameSource = std::function<bool(RecordedFrame& frame)>;

    // `enabled` is the developer setting; `maxBytes` caps one recording's file.
    DesktopSessionRecorder(ServiceQueue& queue, std::filesystem::path dataFolder, bool enabled,
                           uint64_t maxBytes = 256ull << 20);
    ~DesktopSessionRecorder() override;

    bool IsRecording() const override { return recording_; }
    bool Start(std::string_view key, int framesPerSecond) override;
    void Stop() override;

    // Where frames come from; without one only the timing of each sample is recorded.
    void SetFrameSource(FrameSource source) { source_ = std::move(source); }
    const std::filesystem::path& currentFile() const { return file_; }
    uint64_t framesRecorded() const { return frames_; }

private:
    void Tick(float unscaledSeconds);

    ServiceChannel channel_;
    std::filesystem::path folder_;
    bool enabled_;
    uint64_t maxBytes_;
    bool recording_ = false;
    float interval_ = 0.0f;
    float untilNext_ = 0.0f;
    double elapsed_ = 0.0;
    uint64_t frames_ = 0;
    uint64_t bytes_ = 0;
    int sessions_ = 0;
    std::filesystem::path file_;
    std::ofstream out_;
    FrameSource source_;
    RecordedFrame frame_;  // reused for every sample
};

class FakeSessionRecorder : public SessionRecorder {
public:
    bool IsRecording() const override { return recording; }
    bool Start(std::string_view key, int framesPerSecond) override {
        log.Record("Start " + std::to_string(framesPerSecond));
        if (!IsValidRecorderKey(key) || framesPerSecond <= 0) return false;
        lastKey = std::string(key);
        recording = true;
        return true;
    }
    void Stop() override {
        log.Record("Stop");
        recording = false;
    }
    bool recording = false;
    std::string lastKey;  // kept in memory only, for the test to compare
    CallLog log;
};

}  // namespace services
