/*
 * Samples the game's picture at a fixed rate into a new file for each recording. Start checks its
 * conditions, opens the file and writes a header; the tick registered in the constructor then adds
 * one text line per sample, followed by the raw pixels when there is a picture. Stop closes the
 * file, and is also reached from the destructor, the size limit and a write failure.
 */
#include "platform/services/session_recorder.h"

#include <sys/stat.h>

#include <chrono>

#include "platform/engine/log.h"
#include "platform/services/service_files.h"

namespace services {

// Checks the form alone: exactly 40 digits, with letters in either case.
bool IsValidRecorderKey(std::string_view key) {
    if (key.size() != 40) return false;
    for (char c : key) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

DesktopSessionRecorder::DesktopSessionRecorder(ServiceQueue& queue, std::filesystem::path dataFolder, bool enabled,
                                               uint64_t maxBytes)
    : channel_(queue), folder_(std::move(dataFolder) / "recordings"), enabled_(enabled), maxBytes_(maxBytes) {
    channel_.Tick([this](float dt) { Tick(dt); });
}

DesktopSessionRecorder::~DesktopSessionRecorder() { Stop(); }

// While a recording runs, a second call returns true and changes nothing, so its key and frame
// rate are ignored.
bool DesktopSessionRecorder::Start(std::string_view key, int framesPerSecond) {
    if (!enabled_) return false;  // off unless a developer turned it on: nothing to say
    if (recording_) return true;
    if (!IsValidRecorderKey(key)) {
        engine::Debug::LogWarning("session recorder: the key is not 40 hexadecimal digits; not recording");
        return false;
    }
    if (framesPerSecond <= 0) {
        engine::Debug::LogWarning("session recorder: frame rate must be positive; not recording");
        return false;
    }
    if (!EnsurePrivateFolder(folder_)) return false;
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The counter separates recordings begun within the same second: "session-1700000000-1.twrec",
    // then "session-1700000000-2.twrec".
    file_ = folder_ / ("session-" + std::to_string(stamp) + "-" + std::to_string(++sessions_) + ".twrec");
    out_.open(file_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        engine::Debug::LogWarning("session recorder: cannot write " + file_.string());
        return false;
    }
    ::chmod(file_.c_str(), 0600);
    const std::string header = "tarnwick-recording 1 fps " + std::to_string(framesPerSecond) + "\n";
    out_ << header;
    // The header counts towards maxBytes_ too.
    bytes_ = header.size();
    frames_ = 0;
    elapsed_ = 0.0;
    interval_ = 1.0f / float(framesPerSecond);
    untilNext_ = 0.0f;  // the first sample is taken at once
    recording_ = true;
    engine::Debug::Log("session recorder: recording at " + std::to_string(framesPerSecond) + " frames a second");
    return true;
}

// May be called at any time; without a running recording it does nothing.
void DesktopSessionRecorder::Stop() {
    if (!recording_) return;
    recording_ = false;
    out_.close();
    engine::Debug::Log("session recorder: stopped after " + std::to_string(frames_) + " frames");
}

void DesktopSessionRecorder::Tick(float unscaledSeconds) {
    if (!recording_) return;
    elapsed_ += unscaledSeconds;
    untilNext_ -= unscaledSeconds;
    if (untilNext_ > 0.0f) return;
    // Adding the interval, not restarting it, keeps the average rate. With an interval of 0.1 and
    // 0.02 left, a frame of 0.05 gives -0.03, and the next sample is due in 0.07.
    untilNext_ += interval_;
    if (untilNext_ < 0.0f) untilNext_ = interval_;  // a long frame takes one sample, not a burst

    // The frame is reused between samples, so its old size is cleared to keep a source that sets
    // nothing from passing off the last picture as new.
    frame_.width = frame_.height = 0;
    // The pixels must be four bytes each and match the stated size, since a reader can find the
    // next line only by that size. The signs are checked before the casts, which would turn a
    // negative size into a huge one. Anything else is logged as "-" with no pixels.
    const bool picture = source_ && source_(frame_) && frame_.width > 0 && frame_.height > 0 &&
                         frame_.pixels.size() == size_t(frame_.width) * size_t(frame_.height) * 4;
    const std::string line = "frame " + std::to_string(frames_) + " t " + std::to_string(elapsed_) + " " +
                             (picture ? std::to_string(frame_.width) + "x" + std::to_string(frame_.height) : "-") +
                             "\n";
    const uint64_t size = line.size() + (picture ? frame_.pixels.size() : 0);
    // Checked before writing, so reaching the limit drops the whole sample and leaves no partial
    // one.
    if (bytes_ + size > maxBytes_) {
        engine::Debug::LogWarning("session recorder: recording reached its size limit; stopped");
        Stop();
        return;
    }
    out_ << line;
    if (picture) out_.write(reinterpret_cast<const char*>(frame_.pixels.data()), std::streamsize(frame_.pixels.size()));
    bytes_ += size;
    ++frames_;
    // The stream is buffered, so a full disk may show up here some frames after the write that
    // caused it.
    if (!out_) {
        engine::Debug::LogWarning("session recorder: cannot write " + file_.string() + "; stopped");
        Stop();
    }
}

}  // namespace services
