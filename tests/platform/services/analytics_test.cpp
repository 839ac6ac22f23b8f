/*
 * Checks the desktop analytics log and the crash report by reading back the files they leave.
 * Events are parsed line by line and metadata as one JSON object, both with ordered_json so that
 * key order can be compared. The crash cases arm the reporter, fork, let the child die in one of
 * three ways, and then inspect the child's wait status and its report from the parent.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <sstream>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/services/desktop_analytics.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace services;

TEST(DesktopAnalytics, AppendsOneJsonLinePerEventWithValuesInOrder) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    DesktopAnalytics analytics(dir.path());
    analytics.CustomEvent("GameOver", {{"state", std::string("OutOfFuel")}});
    analytics.CustomEvent(
        "Component Upgraded",
        {{"car", std::string("Tractor")}, {"component", std::string("Engine")}, {"level", int64_t(4)}});
    // The quotes and the line break must be escaped in the file. A raw break would split this
    // event over two lines, and parse would throw on the first half.
    analytics.CustomEvent("Odd \"name\"\nwith a break", {{"ok", true}, {"ratio", 0.5}});

    auto text = engine::ReadFile(analytics.file());
    ASSERT_TRUE(text);
    std::istringstream lines(*text);
    std::vector<nlohmann::ordered_json> events;
    for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::ordered_json::parse(line));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["event"], "GameOver");
    EXPECT_EQ(events[0]["values"]["state"], "OutOfFuel");
    EXPECT_EQ(events[1]["values"].dump(), R"({"car":"Tractor","component":"Engine","level":4})");
    EXPECT_EQ(events[2]["event"], "Odd \"name\"\nwith a break");
    EXPECT_EQ(events[2]["values"]["ratio"], 0.5);
}

TEST(DesktopCrashMetadata, KeepsTheLatestValueOfEachKeyInAFile) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    {
        DesktopCrashMetadata crash(dir.path());
        crash.SetCustomMetadata("scene", "Garage");
        crash.SetCustomMetadata("distance", "10");
        // Setting a key again replaces its value but keeps its place, so scene stays ahead of
        // distance in the expected object.
        crash.SetCustomMetadata("scene", "LevelScene: Hills");
        crash.Flush();
    }
    auto text = engine::ReadFile(dir / "crash_metadata.json");
    ASSERT_TRUE(text);
    EXPECT_EQ(nlohmann::ordered_json::parse(*text).dump(), R"({"scene":"LevelScene: Hills","distance":"10"})");
}

enum class Death { Segfault, Abort, Terminate };
struct DeathCase {
    Death how;
    int signal;
    const char* firstLine;
};
class CrashReport : public testing::TestWithParam<DeathCase> {};

TEST_P(CrashReport, IsWrittenWhenTheProcessDies) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    DesktopCrashMetadata crash(dir.path());
    // One reporter can be armed at a time, so the later cases pass here only because the previous
    // one disarmed when it was destroyed.
    ASSERT_TRUE(crash.Install());
    crash.SetCustomMetadata("scene", "LevelScene");
    crash.SetCustomMetadata("dialog", "line one\nline two");
    crash.SetCustomMetadata("distance", "1234");

    // The child inherits the armed handlers and the metadata, so it can die while the test process
    // lives on.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        switch (GetParam().how) {
            case Death::Segfault: ::raise(SIGSEGV); break;
            case Death::Abort: std::abort();
            case Death::Terminate: std::terminate();
        }
        ::_exit(0);  // not reached when the handlers do their job
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must still die of its signal";
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);

    auto report = engine::ReadFile(crash.crashFolder() / ("crash-" + std::to_string(child) + ".txt"));
    ASSERT_TRUE(report);
    // The break inside dialog is expected as a backslash and an n, which keeps each key on one
    // line.
    EXPECT_EQ(*report,
              std::string(GetParam().firstLine) + "\nscene: LevelScene\ndialog: line one\\nline two\ndistance: 1234\n");
}

// std::terminate also ends in SIGABRT, but its report must keep the terminate line and not be
// replaced by signal: 6.
INSTANTIATE_TEST_SUITE_P(Services, CrashReport,
                         testing::Values(DeathCase{Death::Segfault, SIGSEGV, "signal: 11"},
                                         DeathCase{Death::Abort, SIGABRT, "signal: 6"},
                                         DeathCase{Death::Terminate, SIGABRT, "terminate"}));

TEST(DesktopCrashMetadata, OnlyOneReporterIsArmedAtATime) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    {
        DesktopCrashMetadata first(dir.path());
        ASSERT_TRUE(first.Install());
        DesktopCrashMetadata second(dir.path());
        EXPECT_FALSE(second.Install());
    }
    DesktopCrashMetadata third(dir.path());
    EXPECT_TRUE(third.Install());  // the first one disarmed when it went
}

}  // namespace
