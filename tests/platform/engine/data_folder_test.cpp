/*
 * Checks how the data folder is chosen, created and reported. The environment is passed in as a
 * function, so a test can supply its own variables without touching the process environment.
 * Results are judged by the returned path, the folder's mode on disk and the captured log: a
 * usable choice is silent, while a failure gives an empty path and a warning.
 */
#include "platform/engine/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using testing_support::TempDir;

namespace {

// The returned function owns the map, so callers can pass a temporary. A missing name gives
// nullopt, which stays distinct from a variable set to an empty string.
engine::EnvironmentLookup Env(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        const auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. A
// failed stat gives -1, which no real mode equals.
int Mode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

}  // namespace

TEST(DataFolder, PicksOverrideThenXdgThenHome) {
    TempDir dir;
    const std::string xdg = (dir / "xdg").string();
    const std::string home = (dir / "home").string();
    struct Case {
        const char* what;
        std::optional<fs::path> override;
        std::map<std::string, std::string> env;
        fs::path expected;
    };
    // An override is used as it stands, while the other two sources get "tarnwick" appended. An
    // empty override counts as none, and an empty or relative XDG_DATA_HOME falls through to HOME.
    const Case cases[] = {
        {"override", dir / "custom", {{"XDG_DATA_HOME", xdg}, {"HOME", home}}, dir / "custom"},
        {"xdg", std::nullopt, {{"XDG_DATA_HOME", xdg}, {"HOME", home}}, dir / "xdg" / "tarnwick"},
        {"empty override", fs::path(), {{"XDG_DATA_HOME", xdg}}, dir / "xdg" / "tarnwick"},
        {"relative xdg",
         std::nullopt,
         {{"XDG_DATA_HOME", "rel/xdg"}, {"HOME", home}},
         dir / "home" / ".local" / "share" / "tarnwick"},
        {"empty xdg",
         std::nullopt,
         {{"XDG_DATA_HOME", ""}, {"HOME", home}},
         dir / "home" / ".local" / "share" / "tarnwick"},
    };
    for (const Case& c : cases) {
        // A new capture for each case ties any log line to the case that caused it; falling
        // through to the next source must be silent too.
        LogCapture log;
        const fs::path folder = engine::ResolveDataFolder(c.override, Env(c.env));
        EXPECT_EQ(folder, c.expected) << c.what;
        EXPECT_TRUE(fs::is_directory(folder)) << c.what;
        EXPECT_EQ(Mode(folder), 0700) << c.what;
        EXPECT_TRUE(log.Lines().empty()) << c.what;
    }
    // Every folder made on the way is private too.
    EXPECT_EQ(Mode(dir / "home" / ".local"), 0700);
}

TEST(DataFolder, RelativeOverrideIsMadeAbsoluteAndExistingModeKept) {
    TempDir dir;
    fs::create_directory(dir / "shared");
    // The mode is set outright because the one given by create_directory depends on the umask.
    fs::permissions(dir / "shared", fs::perms(0755));
    const fs::path folder = engine::ResolveDataFolder(dir / "shared", Env({}));
    EXPECT_EQ(folder, dir / "shared");
    EXPECT_EQ(Mode(folder), 0755);

    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process, so it is put back right after the call,
    // before any check runs. The answer must already be absolute by then.
    fs::current_path(dir.path());
    const fs::path relative = engine::ResolveDataFolder(fs::path("rel/data"), Env({}));
    fs::current_path(previous);
    EXPECT_EQ(relative, dir / "rel" / "data");
    EXPECT_TRUE(fs::is_directory(dir / "rel" / "data"));
}

TEST(DataFolder, WarnsAndAnswersEmptyWhenNoFolderCanBeMade) {
    TempDir dir;
    // A regular file in the path blocks folder creation whatever rights the test runs with.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "file", "not a folder"));
    {
        LogCapture log;
        EXPECT_EQ(engine::ResolveDataFolder(dir / "file" / "data", Env({})), fs::path());
        EXPECT_EQ(log.Count(LogLevel::Warning, (dir / "file" / "data").string()), 1);
    }
    {
        LogCapture log;
        // Here the path itself exists but is a file, which must not pass for an existing folder.
        EXPECT_EQ(engine::ResolveDataFolder(dir / "file", Env({})), fs::path());
        EXPECT_EQ(log.Count(LogLevel::Warning, "cannot create"), 1);
    }
    {
        LogCapture log;
        // A relative HOME is not used, so no candidate is left, and the warning names the option
        // that would supply one.
        EXPECT_EQ(engine::ResolveDataFolder(std::nullopt, Env({{"HOME", "relative/home"}})), fs::path());
        EXPECT_EQ(log.Count(LogLevel::Warning, "--data-dir"), 1);
    }
}
