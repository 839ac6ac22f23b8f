/*
 * Exercises file writing, reading and setting aside on a real temporary folder. Failures are
 * provoked with means the system itself enforces, such as a file used as a folder or a process
 * size limit. Each one is then checked from three sides: the returned value, the captured warning
 * and what is left on disk.
 */
#include "platform/engine/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using testing_support::TempDir;

namespace {

// ASSERT_TRUE needs a function returning void. A failure here ends Put but not the test that
// called it.
void Put(const fs::path& path, const std::string& text) { ASSERT_TRUE(engine::WriteFileAtomic(path, text)); }

std::string Get(const fs::path& path) { return engine::ReadFile(path).value_or("<unreadable>"); }

int Mode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Only the named files, no temporaries left behind.
int FileCount(const fs::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
    return n;
}

}  // namespace

TEST(WriteFileAtomic, CreatesFoldersReplacesAndSetsMode) {
    TempDir dir;
    const fs::path file = dir / "a" / "b" / "settings.json";
    // The length is given because the string would otherwise end at the zero byte: 5 letters, the
    // zero and 16 more characters make 22.
    Put(file, std::string("first\0with a zero byte", 22));
    EXPECT_EQ(Get(file), std::string("first\0with a zero byte", 22));
    EXPECT_EQ(Mode(file), 0644);

    ASSERT_TRUE(engine::WriteFileAtomic(file, "second", /*ownerOnly=*/true));
    EXPECT_EQ(Get(file), "second");
    EXPECT_EQ(Mode(file), 0600);
    // Empty data is a valid write and must replace "second", not be taken for nothing to do.
    ASSERT_TRUE(engine::WriteFileAtomic(file, ""));
    EXPECT_EQ(Get(file), "");
    EXPECT_EQ(FileCount(file.parent_path()), 1);
}

TEST(WriteFileAtomic, FailureWarnsOnceAndLeavesNoTrace) {
    TempDir dir;
    Put(dir / "blocker", "a regular file");
    const fs::path file = dir / "blocker" / "save.json";  // its parent is a file, even root cannot write here
    LogCapture log;
    EXPECT_FALSE(engine::WriteFileAtomic(file, "data"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, file.string()), 1);
    EXPECT_EQ(log.Count("Not a directory"), 1);
    EXPECT_EQ(Get(dir / "blocker"), "a regular file");
}

// A write that fails half way (the file-size limit stands in for a full disk) keeps the old file.
TEST(WriteFileAtomic, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    Put(file, "old contents");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The hard limit is left as it was and the soft one lowered, so the saved value can be
    // restored without special rights.
    rlimit small = saved;
    small.rlim_cur = 16;
    // Passing the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    // The result is kept and checked after the limit and handler are restored, because the 16-byte
    // limit applies to every regular file the process writes, a redirected test report included.
    const bool written = engine::WriteFileAtomic(file, std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(log.Count(LogLevel::Warning, file.string()), 1);
    EXPECT_EQ(log.Count("too large"), 1);  // the errno text of EFBIG
    EXPECT_EQ(Get(file), "old contents");
    EXPECT_EQ(FileCount(dir.path()), 1);
}

TEST(ReadFile, MissingTooLargeAndFolders) {
    TempDir dir;
    {
        LogCapture log;
        EXPECT_FALSE(engine::ReadFile(dir / "nothing-here").has_value());
        EXPECT_TRUE(log.Lines().empty());  // a missing file is an ordinary answer
    }
    Put(dir / "ten", "0123456789");
    // The cap is inclusive: ten bytes pass a cap of 10, while a cap of 9 refuses them with a
    // warning.
    EXPECT_EQ(engine::ReadFile(dir / "ten", 10), "0123456789");
    LogCapture log;
    EXPECT_FALSE(engine::ReadFile(dir / "ten", 9).has_value());
    EXPECT_EQ(log.Count(LogLevel::Warning, (dir / "ten").string()), 1);
    EXPECT_FALSE(engine::ReadFile(dir.path()).has_value());
    EXPECT_EQ(log.Count(LogLevel::Warning, "not a regular file"), 1);
}

TEST(SetAside, TakesTheFirstFreeNumber) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    Put(file, "one");
    EXPECT_EQ(engine::SetAside(file), dir / "prefs.json.bad-1");
    Put(file, "two");
    EXPECT_EQ(engine::SetAside(file), dir / "prefs.json.bad-2");
    fs::remove(dir / "prefs.json.bad-1");
    Put(file, "three");
    // The search starts from 1 each time, so a freed number is taken again. The numbers therefore
    // don't tell age: here bad-1 holds newer contents than bad-2.
    EXPECT_EQ(engine::SetAside(file), dir / "prefs.json.bad-1");

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Get(dir / "prefs.json.bad-1"), "three");
    EXPECT_EQ(Get(dir / "prefs.json.bad-2"), "two");

    LogCapture log;
    // The file was already moved away by the call before, so there is nothing to set aside: the
    // answer is an empty path and one warning.
    EXPECT_EQ(engine::SetAside(file), fs::path());
    EXPECT_EQ(log.Count(LogLevel::Warning, file.string()), 1);
}
