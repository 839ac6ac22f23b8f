// The intro's settings file: what it may say, what is refused, and that a bad or missing file
// leaves the intro its own settings with a line in the log.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "garage/intro/intro_settings.h"
#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(IntroSettings, AFullFileIsReadAndAnEmptyOneKeepsTheDefaults) {
    std::string why;
    // Colours come as six hex digits, or eight when an alpha follows: the third ends in 80, which
    // is 128 of 255, or about 0.502.
    auto settings = ParseIntroSettings(R"({"IntroCar": "VWBeetle", "BodyColors": ["#FF0000", "#00FF00", "#0000FF80"],
        "DelayAfterFinish": 1.5, "FlipForce": 90, "ComponentsLevel": 4, "EquipmentList": ["Nitro", "Wings"]})",
                                       &why);
    ASSERT_NE(settings, nullptr) << why;
    EXPECT_EQ(settings->IntroCar, CarsEnum::VWBeetle);
    EXPECT_FLOAT_EQ(settings->BodyColors[1].g, 1.0f);
    EXPECT_NEAR(settings->BodyColors[2].a, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(settings->DelayAfterFinish, 1.5f);
    EXPECT_FLOAT_EQ(settings->FlipForce, 90.0f);
    EXPECT_EQ(settings->ComponentsLevel, 4);
    EXPECT_EQ(settings->EquipmentList, (std::vector<EquipmentEnum>{EquipmentEnum::Nitro, EquipmentEnum::Wings}));

    // An empty object is valid input, so every value read below is a default and none comes from a
    // file.
    auto defaults = ParseIntroSettings("{}", &why);
    ASSERT_NE(defaults, nullptr) << why;
    EXPECT_EQ(defaults->IntroCar, CarsEnum::Tractor);
    EXPECT_FLOAT_EQ(defaults->DelayAfterFinish, 3.0f);
    EXPECT_FLOAT_EQ(defaults->FlipForce, 150.0f);
    EXPECT_EQ(defaults->ComponentsLevel, 0);
    EXPECT_TRUE(defaults->EquipmentList.empty());
}

TEST(IntroSettings, ABadValueIsRefusedNamingWhatIsWrong) {
    struct Case {
        const char* json;
        const char* blame;
    };
    // Each blame is only a part of the message, so the wording around it may change. Members of a
    // list are named by an index from zero: "red" is the third colour and gives BodyColors[2]. The
    // case above it has two good colours and is refused for their number alone.
    const Case cases[] = {
        {"{not json", "not valid JSON"},
        {"[]", "expected an object"},
        {R"({"IntroCar": "Hovercraft"})", "IntroCar"},
        {R"({"BodyColors": ["#FFFFFF", "#000000"]})", "BodyColors"},
        {R"({"BodyColors": ["#FFFFFF", "#000000", "red"]})", "BodyColors[2]"},
        {R"({"DelayAfterFinish": -1})", "DelayAfterFinish"},
        {R"({"FlipForce": "strong"})", "FlipForce"},
        {R"({"ComponentsLevel": 21})", "ComponentsLevel"},
        {R"({"ComponentsLevel": -3})", "ComponentsLevel"},
        {R"({"EquipmentList": ["Nitro", "Rocket"]})", "EquipmentList[1]"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ParseIntroSettings(c.json, &why), nullptr) << c.json;
        EXPECT_NE(why.find(c.blame), std::string::npos) << c.json << " gave: " << why;
    }
}

TEST(IntroSettings, AMissingOrCorruptFileLeavesTheDefaultsAndSaysSo) {
    testing_support::TempDir folder;
    engine::AssetDatabase assets;
    assets.SetRoot(folder.path());
    {
        // This capture ends with the block, so the second load below is counted by its own
        // capture.
        engine::LogCapture log;
        const IntroSettingsSObj& settings = LoadIntroSettings(assets);
        EXPECT_EQ(settings.IntroCar, CarsEnum::Tractor);
        EXPECT_FLOAT_EQ(settings.DelayAfterFinish, 3.0f);
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "intro_settings.json"), 1);
        // Comparing addresses shows that the returned reference is the very object the database
        // holds, even when it carries only defaults.
        EXPECT_EQ(assets.Find<IntroSettingsSObj>(), &settings);
    }
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(folder.path() / "intro_settings.json") << R"({"IntroCar": "VWBeetle", "FlipForce": -5})";
    // The first database already holds settings from the missing file, so the second load starts
    // with an empty one.
    engine::AssetDatabase corrupt;
    corrupt.SetRoot(folder.path());
    engine::LogCapture log;
    const IntroSettingsSObj& settings = LoadIntroSettings(corrupt);
    // Nothing of a refused file is taken, not even its good members.
    EXPECT_EQ(settings.IntroCar, CarsEnum::Tractor);
    EXPECT_FLOAT_EQ(settings.FlipForce, 150.0f);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "FlipForce"), 1);
}

TEST(IntroSettings, TheShippedFileIsReadWithoutComplaint) {
    engine::AssetDatabase assets;
    assets.SetRoot(TW_ASSETS_DIR);
    engine::LogCapture log;
    const IntroSettingsSObj& settings = LoadIntroSettings(assets);
    // Tractor and 3.0 are also the defaults, so this count is what tells a file that was read from
    // one that was missing or refused, since both of those log an error.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(settings.IntroCar, CarsEnum::Tractor);
    EXPECT_FLOAT_EQ(settings.DelayAfterFinish, 3.0f);
}

}  // namespace
