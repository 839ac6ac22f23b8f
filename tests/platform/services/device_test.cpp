/*
 * Checks the device service with its surroundings passed in: an environment lookup, a config and,
 * for links, a function that runs the opener. Locale tests go from the parser alone to the order
 * in which the variables are consulted. Link tests first record the argument list that would be
 * run, then start a real script to show that the text reaches it unchanged. The others cover the
 * graphics fallback and free disk space.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include <sys/stat.h>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/services/device.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace services;

// The lookup owns a copy of the map, so it stays valid after Env returns. An absent name gives
// nullopt and a name set to nothing gives an empty string, two cases the locale test tells apart.
engine::EnvironmentLookup Env(std::map<std::string, std::string> values) {
    return [values](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

struct LocaleCase {
    const char* locale;
    std::optional<std::string> language, region;
};
class LocaleParsing : public testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleParsing, SplitsLanguageAndRegion) {
    const LocaleParts parts = ParseLocale(GetParam().locale);
    EXPECT_EQ(parts.language, GetParam().language);
    EXPECT_EQ(parts.region, GetParam().region);
}

// pt_br@euro gives pt and BR: the part from @ on is dropped and the region is put in upper case.
// es_419 shows that a region may be three digits, while C and POSIX name no language.
INSTANTIATE_TEST_SUITE_P(
    Device, LocaleParsing,
    testing::Values(LocaleCase{"de_DE.UTF-8", "de", "DE"}, LocaleCase{"en_GB", "en", "GB"},
                    LocaleCase{"pt_br@euro", "pt", "BR"}, LocaleCase{"es_419.UTF-8", "es", "419"},
                    LocaleCase{"fr", "fr", std::nullopt}, LocaleCase{"C", std::nullopt, std::nullopt},
                    LocaleCase{"POSIX", std::nullopt, std::nullopt}, LocaleCase{"C.UTF-8", std::nullopt, std::nullopt},
                    LocaleCase{"", std::nullopt, std::nullopt}, LocaleCase{"../../x_Y1", std::nullopt, std::nullopt}));

TEST(DesktopDevice, ReadsTheLocaleInTheLibrarysOrder) {
    DesktopDevice overridden({}, Env({{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}));
    EXPECT_EQ(overridden.RegionCode(), "DE");
    EXPECT_EQ(overridden.LanguageCode(), "de");
    // An empty LC_ALL counts as unset, so LANG decides and the region is US.
    DesktopDevice plain({}, Env({{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}));
    EXPECT_EQ(plain.RegionCode(), "US");
    DesktopDevice none({}, Env({}));
    EXPECT_EQ(none.RegionCode(), std::nullopt);
    EXPECT_EQ(none.LanguageCode(), std::nullopt);
}

TEST(DesktopDevice, GraphicsComeFromTheSettingUntilARendererReports) {
    DesktopDeviceConfig config;
    config.graphicsDeviceName = "Office Laptop";
    config.graphicsShaderLevel = 35;
    DesktopDevice device(config, Env({}));
    EXPECT_EQ(device.GraphicsDeviceName(), "Office Laptop");
    EXPECT_EQ(device.GraphicsShaderLevel(), 35);
    device.SetRendererInfo("Mesa Test Renderer", 45);
    EXPECT_EQ(device.GraphicsDeviceName(), "Mesa Test Renderer");
    EXPECT_EQ(device.GraphicsShaderLevel(), 45);
}

TEST(DesktopDevice, FreeDiskSpaceOfTheDataFolder) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    DesktopDeviceConfig config;
    config.internalStorage = dir.path();
    DesktopDevice device(config, Env({}));
    auto free = device.FreeDiskSpace(Storage::Internal);
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
    EXPECT_TRUE(device.FreeDiskSpace(Storage::External).has_value());  // no external path: the same disk
    // A folder that does not exist gives nullopt and a log line, not 0, which would read as a full
    // disk.
    config.internalStorage = dir / "missing";
    DesktopDevice lost(config, Env({}));
    EXPECT_EQ(lost.FreeDiskSpace(Storage::Internal), std::nullopt);
    EXPECT_TRUE(log.Contains("cannot tell the free space"));
}

TEST(DesktopDevice, HandsALinkToTheOpenerAsOneArgumentWhateverItHolds) {
    engine::LogCapture log;
    std::vector<std::vector<std::string>> runs;
    DesktopDevice device({}, Env({}), [&](const std::vector<std::string>& argv) {
        runs.push_back(argv);
        return true;
    });
    const std::string mail = "mailto:help@example.org?subject=Hi%20there&body=$(touch%20x);`id`|cat'\"&x=1";
    const std::string web = "https://example.org/privacy?a=1&b=$(reboot);rm";
    EXPECT_TRUE(device.OpenUrl(mail));
    EXPECT_TRUE(device.OpenUrl(web));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", mail}));
    EXPECT_EQ(runs[1], (std::vector<std::string>{"xdg-open", web}));

    // These are refused before the opener is run, so runs stays at 2. The list covers other
    // schemes, text that looks like an option, blanks and control characters, an empty link and
    // one with no host.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "-e", "--help", "https://a b",
                                "mailto:a@b\nrm -rf x", "", "http://", "smb://host/share", "https://x\t"}) {
        EXPECT_FALSE(device.OpenUrl(refused)) << refused;
    }
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_TRUE(log.Contains("refused to open a link"));
}

TEST(DesktopDevice, TheRealSpawnRunsNoShell) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    // A stand-in opener that writes each argument it got on its own line.
    const auto opener = dir / "fake-opener";
    const auto out = dir / "args.txt";
    {
        // The block closes the script before it is run, because Linux refuses to execute a file
        // that is still open for writing.
        std::ofstream script(opener);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string() << "'; done\n";
    }
    ::chmod(opener.c_str(), 0700);
    DesktopDeviceConfig config;
    config.openerProgram = opener.string();
    DesktopDevice device(config, Env({}));
    const auto marker = dir / "pwned";
    // In a shell the part after the semicolon would create the marker file, with ${IFS} giving the
    // space that a link may not contain.
    const std::string url =
        "https://example.org/?q=$(touch%20" + marker.string() + ")&r=;touch${IFS}" + marker.string();
    ASSERT_TRUE(device.OpenUrl(url));
    std::optional<std::string> written;
    // OpenUrl does not wait for the opener to finish, so this polls for up to 200 x 10 ms, about 2
    // s.
    for (int i = 0; i < 200 && !(written = engine::ReadFile(out)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(written) << "the opener never ran";
    EXPECT_EQ(*written, url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));

    config.openerProgram = (dir / "no-such-opener").string();
    DesktopDevice broken(config, Env({}));
    EXPECT_FALSE(broken.OpenUrl("https://example.org/"));
}

}  // namespace
