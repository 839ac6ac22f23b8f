/*
 * Tests the recorder's key check and its desktop version, which samples frames into a file while
 * the queue is pumped. Start needs the developer setting, a valid key and a frame rate above 0.
 * Recording then runs until Stop or the size limit, and currentFile still names the file
 * afterwards.
 */
#include <gtest/gtest.h>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/services/session_recorder.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace services;

// 40 digits with both cases of a to f, so the check has to accept either.
const std::string kKey = "0123456789abcdef0123456789ABCDEF01234567";

TEST(SessionRecorder, KeyMustBeFortyHexDigits) {
    EXPECT_TRUE(IsValidRecorderKey(kKey));
    // In turn: empty, 39 digits, 41 digits, a letter past f, a trailing space, and a slash, the
    // character just before 0 in ASCII.
    for (const std::string& bad : {std::string(), kKey.substr(1), kKey + "0", "g" + kKey.substr(1),
                                   kKey.substr(0, 39) + " ", kKey.substr(0, 20) + "/" + kKey.substr(21)}) {
        EXPECT_FALSE(IsValidRecorderKey(bad)) << bad;
    }
}

TEST(DesktopSessionRecorder, StaysOffUnlessTheDeveloperSettingIsOn) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    ServiceQueue queue;
    DesktopSessionRecorder off(queue, dir.path(), false);
    EXPECT_FALSE(off.Start(kKey, 5));
    EXPECT_FALSE(off.IsRecording());
    // A recorder that is off does not even create its directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "recordings"));
}

TEST(DesktopSessionRecorder, RefusesABadKeyWithoutEverLoggingAKey) {
    engine::LogCapture log(true);
    testing_support::TempDir dir;
    ServiceQueue queue;
    DesktopSessionRecorder recorder(queue, dir.path(), true);
    // The length is right and only the last character is wrong, so this is nearly a real key and
    // must not be logged either.
    const std::string almost = kKey.substr(0, 39) + "z";
    EXPECT_FALSE(recorder.Start(almost, 5));
    EXPECT_FALSE(recorder.Start(kKey, 0));
    ASSERT_TRUE(recorder.Start(kKey, 5));
    recorder.Stop();
    EXPECT_TRUE(log.Contains("key is not 40 hexadecimal digits"));
    for (const auto& line : log.Lines()) {
        // Searching for the first 16 characters also catches a key that was logged shortened.
        EXPECT_EQ(line.text.find(almost.substr(0, 16)), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(kKey.substr(0, 16)), std::string::npos) << line.text;
    }
    auto file = engine::ReadFile(recorder.currentFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->find(kKey.substr(0, 16)), std::string::npos);
}

TEST(DesktopSessionRecorder, SamplesAtItsFrameRateOnRealTimeUntilStopped) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    ServiceQueue queue;
    DesktopSessionRecorder recorder(queue, dir.path(), true);
    int asked = 0;
    recorder.SetFrameSource([&](RecordedFrame& f) {
        ++asked;
        f.width = 2;
        f.height = 1;
        // 2 x 1 pixels at four bytes each make the 8 bytes.
        f.pixels.assign(8, uint8_t(asked));
        return true;
    });
    ASSERT_TRUE(recorder.Start(kKey, 4));
    EXPECT_TRUE(recorder.IsRecording());
    // 0.0625 is exact in binary, so the sums do not drift: the first pump takes the sample due at
    // 0, and every fourth pump one more, 1 + 8 = 9.
    for (int i = 0; i < 32; ++i) queue.Pump(0.0625f);  // 2 s: samples at 0, 0.25, ... 2.0
    EXPECT_EQ(recorder.framesRecorded(), 9u);
    recorder.Stop();
    EXPECT_FALSE(recorder.IsRecording());
    for (int i = 0; i < 32; ++i) queue.Pump(0.0625f);
    EXPECT_EQ(recorder.framesRecorded(), 9u);
    // The source was not asked again after Stop, so no frame is fetched only to be thrown away.
    EXPECT_EQ(asked, 9);
    auto file = engine::ReadFile(recorder.currentFile());
    ASSERT_TRUE(file);
    // Frame 0 was due at 0 but carries the time of the pump that took it.
    EXPECT_TRUE(file->starts_with("tarnwick-recording 1 fps 4\nframe 0 t 0.062500 2x1\n"));
}

TEST(DesktopSessionRecorder, StopsAtItsSizeLimit) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    ServiceQueue queue;
    DesktopSessionRecorder recorder(queue, dir.path(), true, 200);
    ASSERT_TRUE(recorder.Start(kKey, 60));
    // The bound of 100 pumps ends the loop even if the limit never stops the recording.
    for (int i = 0; i < 100 && recorder.IsRecording(); ++i) queue.Pump(1.0f / 60.0f);
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_TRUE(log.Contains("size limit"));
    // The limit holds for the file as a whole, header included.
    EXPECT_LE(std::filesystem::file_size(recorder.currentFile()), 200u);
}

}  // namespace
