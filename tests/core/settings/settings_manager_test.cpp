// The per-device settings: the tier a device starts with, what a first start stores, toggling
// and cycling tiers, the consent default by region, what each setting switches in the engine,
// and what a tampered preference file or settings asset does.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/settings/settings_defaults.h"
#include "core/settings/settings_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/render/downsampling.h"
#include "platform/render/render_settings.h"
#include "platform/services/device.h"
#include "tests/support/temp_dir.h"

namespace {

using MainScene::QualitySetup;
using MainScene::SettingsDefaults;
using MainScene::SettingsManager;

// What a first start must have stored by the end of its first frame. The cloud's key is left out
// on purpose: the settings do not write it.
constexpr const char* kKeys[] = {"settingDetails", "settingMAXFPS", "settingShadows",         "settingHighRes",
                                 "settingMusic",   "settingSFX",    "settingPersonalizedAds", "settingQualityTier"};

// One start of the game on a device: an engine on the data folder with the sound bank, and the
// settings manager as the main scene holds it, run for one frame.
struct Start {
    // The order matters: the audio system and its bank are in place before the manager runs, so
    // there are buses to mute, and the manager's fields are filled in before the one frame in
    // which it reads and applies the preferences.
    Start(const std::filesystem::path& folder, services::FakeDevice& device, const SettingsDefaults& defaults = {})
        : engine(Config(folder)), audio(std::make_unique<audio::NullAudioBackend>()) {
        engine.AddSubsystem(&audio);
        engine.assets().SetRoot(TW_ASSETS_DIR);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(audio.LoadBankAsset(engine.assets()));
        engine::GameObject& object = engine::GameObject::Create("SettingsManager");
        manager = &object.AddComponent<SettingsManager>();
        manager->settingsDefaults = defaults;
        manager->Device = &device;
        manager->downsampling = &object.AddComponent<render::Downsampling>();
        engine.Step(1.0f / 60.0f);
    }
    // audio is declared after engine and so destroyed first; taking it off the engine here keeps
    // the engine from holding a subsystem that no longer exists.
    ~Start() { engine.RemoveSubsystem(&audio); }
    // Static, as it runs in the initialiser list before any member has been built.
    static engine::EngineConfig Config(const std::filesystem::path& folder) {
        engine::EngineConfig config;
        config.dataFolder = folder;
        return config;
    }
    // The fallback of -100 is a value no test stores, so a missing key cannot pass for an "off", a
    // tier 0 or the tampered tier -1.
    int Stored(const char* key) { return engine.prefs().GetInt(key, -100); }
    bool Muted(const char* bus) { return audio.GetBus(bus).GetMute(); }

    engine::Engine engine;
    audio::AudioSystem audio;
    SettingsManager* manager = nullptr;
};

class Settings : public testing::Test {
protected:
    // Writes the preference file a start will find, in the store's own tagged form.
    void StorePrefs(const std::string& entries) {
        // The entries come without the outer braces. It must run before the Start that is to read
        // them, and a failure here ends only this helper, not the test that called it.
        ASSERT_TRUE(engine::WriteFileAtomic(folder_ / "prefs.json", "{" + entries + "}", true));
    }
    // GoogleTest builds a new fixture for each test, so every test begins with an empty folder and
    // an unchanged device.
    testing_support::TempDir folder_;
    services::FakeDevice device_;
};

// Without a listed name, shader level 45 and up gives tier 2, 35 to 44 gives tier 1 and anything
// lower tier 0. Names match by exact case: "slow gpu" misses the entry for "Slow GPU" and gets
// tier 2 from its level 45.
TEST(SettingsTier, ListedDeviceNameBeatsTheShaderLevelWhichDecidesOtherwise) {
    SettingsDefaults d;
    d.gpuTier.Set("Slow GPU", {0});
    d.gpuTier.Set("Odd GPU", {9});  // no such tier: the highest, with a log line
    struct Case {
        const char* device;
        int shaderLevel;
        int tier;
    };
    engine::LogCapture log;
    for (const Case c : {Case{"Slow GPU", 50, 0}, Case{"Other", 45, 2}, Case{"Other", 44, 1}, Case{"Other", 35, 1},
                         Case{"Other", 34, 0}, Case{"slow gpu", 45, 2}, Case{"Odd GPU", 20, 2}}) {
        EXPECT_EQ(SettingsManager::DeviceTier(d, c.device, c.shaderLevel).TierLevel, c.tier)
            << c.device << " " << c.shaderLevel;
    }
    // The odd entry is looked up once in the table above, so exactly one line is expected; an
    // out-of-range tier from the list is reported, not silently corrected.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "tier 9"), 1);
}

TEST_F(Settings, FirstStartStoresTheListedTierAndLaterStartsKeepWhatWasStored) {
    SettingsDefaults d;
    // The name the fake device reports by default, so the list decides and puts tier 0 above what
    // the shader level would give.
    d.gpuTier.Set("Fake GPU", {0});
    {
        // The inner scope ends this start before the second one opens the same folder, as a
        // restart of the game would.
        Start first(folder_.path(), device_, d);
        for (const char* key : kKeys) EXPECT_TRUE(first.engine.prefs().HasKey(key)) << key;
        EXPECT_EQ(first.Stored("settingQualityTier"), 0);
        EXPECT_EQ(first.Stored("settingMAXFPS"), 0);
        EXPECT_EQ(first.Stored("settingDetails"), 0);
        EXPECT_EQ(first.Stored("settingShadows"), 0);
        EXPECT_EQ(first.Stored("settingHighRes"), 0);
        EXPECT_EQ(first.Stored("settingMusic"), 1);
        EXPECT_FALSE(first.engine.prefs().HasKey("settingGoogleCloud")) << "the cloud's own key";
    }
    // The same data folder on a strong device in a consent region: the stored values stand.
    device_.graphicsDeviceName = "Big GPU";
    device_.region = "DE";
    Start second(folder_.path(), device_, d);
    // The device's own tier is worked out anew on each start and is 2 here, but it serves only as
    // a source of defaults: the player's stored tier stays 0. Consent likewise stays on, as it was
    // stored before the region became DE.
    EXPECT_EQ(second.manager->currentDeviceTierSetup.TierLevel, 2);
    EXPECT_EQ(second.manager->QualityTier(), 0);
    EXPECT_FALSE(second.manager->Shadows());
    EXPECT_TRUE(second.manager->PersonalizedAds());
}

// Only 1 counts as true. So 1 becomes 0, while 2 and a missing key both read as false and become
// 1; the return value is the new state.
TEST_F(Settings, ToggleStoresTheNegationOfWhatReadsAsTrue) {
    StorePrefs(R"("one": {"int": 1}, "two": {"int": 2})");
    // ToggleSetting is static and finds the preferences through the running engine, so a start
    // must be alive while it is called.
    Start game(folder_.path(), device_);
    EXPECT_FALSE(SettingsManager::ToggleSetting("one"));
    EXPECT_TRUE(SettingsManager::ToggleSetting("two")) << "2 is not true";
    EXPECT_TRUE(SettingsManager::ToggleSetting("missing"));
    EXPECT_EQ(game.Stored("one"), 0);
    EXPECT_EQ(game.Stored("two"), 1);
    EXPECT_EQ(game.Stored("missing"), 1);
}

TEST_F(Settings, TiersCycleWithTheirFlagsAndFlagsNameTheFirstMatchingTier) {
    Start game(folder_.path(), device_);  // shader level 45: the highest tier
    SettingsManager& m = *game.manager;
    ASSERT_EQ(m.QualityTier(), 2);
    // The cycle goes upwards and wraps: 2 to 0, then 1, then 2 again. Each switch rewrites the
    // single flags to those of the new tier.
    m.SwitchQualityTier();
    EXPECT_EQ(m.QualityTier(), 0);
    EXPECT_FALSE(m.MaxFPS());
    EXPECT_FALSE(m.Details());
    EXPECT_EQ(engine::Application::targetFrameRate(), 30) << "applied at once";
    m.SwitchQualityTier();
    EXPECT_EQ(m.QualityTier(), 1);
    EXPECT_TRUE(m.MaxFPS());
    EXPECT_TRUE(m.Details());
    EXPECT_FALSE(m.Shadows());
    m.SwitchQualityTier();
    EXPECT_EQ(m.QualityTier(), 2) << "three switches come back";
    EXPECT_TRUE(m.Shadows());
    EXPECT_TRUE(m.HighRes());

    // Shadows off by hand: the flags of no tier, so the middle one.
    m.SetShadows(false);
    // Frame rate, details and high resolution are still on from the top tier and shadows are now
    // off. The top tier wants shadows and the middle one is reached without high resolution, so
    // nothing matches and the fallback is tier 1.
    m.DetermineQualityTier();
    EXPECT_EQ(m.QualityTier(), 1);
    // Everything off matches the lowest.
    m.SetMaxFPS(false);
    m.SetDetails(false);
    m.SetHighRes(false);
    m.DetermineQualityTier();
    EXPECT_EQ(m.QualityTier(), 0);
}

TEST_F(Settings, ConsentDefaultFollowsTheRegionUntilAValueIsStored) {
    struct Case {
        std::optional<std::string> region;
        bool personalised;
    };
    // Region codes are compared by exact case, so "de" is not taken for "DE" and gets the
    // personalised default, as does a device that reports no region. Greece is covered under both
    // GR and EL.
    for (const Case& c : {Case{"DE", false}, Case{"US", true}, Case{"GR", false}, Case{"GB", false}, Case{"EL", false},
                          Case{"de", true}, Case{std::nullopt, true}}) {
        // A folder for each case, because the first start stores its default and a shared folder
        // would hand that value to all the later cases.
        testing_support::TempDir folder;
        device_.region = c.region;
        Start game(folder.path(), device_);
        EXPECT_EQ(game.Stored("settingPersonalizedAds"), c.personalised ? 1 : 0) << c.region.value_or("none");
    }
    StorePrefs(R"("settingPersonalizedAds": {"int": 1})");
    device_.region = "DE";
    Start game(folder_.path(), device_);
    EXPECT_TRUE(game.manager->PersonalizedAds()) << "a stored value wins over the region";
}

TEST_F(Settings, EachSettingReachesWhatItSwitches) {
    // Music and effects start out opposite, so a setting that reached the wrong bus would be
    // noticed.
    StorePrefs(R"("settingMusic": {"int": 0}, "settingSFX": {"int": 1}, "settingMAXFPS": {"int": 0},
                  "settingHighRes": {"int": 0}, "settingShadows": {"int": 1})");
    Start game(folder_.path(), device_);
    SettingsManager& m = *game.manager;
    EXPECT_TRUE(game.Muted("bus:/Music"));
    EXPECT_FALSE(game.Muted("bus:/SFX"));
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    // High resolution off means drawing at 0.666 of the size, whichever argument Scale is given.
    EXPECT_EQ(m.downsampling->method, render::DownsamplingMethod::QuadDownsampling);
    EXPECT_FLOAT_EQ(m.downsampling->Scale(false), 0.666f);
    EXPECT_FLOAT_EQ(m.downsampling->Scale(true), 0.666f);
    EXPECT_EQ(render::QualitySettings::Current().shadows, render::ShadowQuality::HardOnly);

    // All five stored values are flipped first and then applied. Music goes from 0 to 1 and is
    // unmuted, effects from 1 to 0 and are muted, the frame rate rises from 30 to 60, and hard
    // shadows are turned off.
    SettingsManager::ToggleSetting(PrefsTags::SettingsMusic);
    SettingsManager::ToggleSetting(PrefsTags::SettingsSFX);
    SettingsManager::ToggleSetting(PrefsTags::SettingsMAXFPS);
    SettingsManager::ToggleSetting(PrefsTags::SettingsHighRes);
    SettingsManager::ToggleSetting(PrefsTags::SettingsShadows);
    m.ApplySettingMusic();
    m.ApplySettingSFX();
    m.ApplySettingFPS();
    m.ApplySettingHighRes();
    m.ApplySettingShadows();
    EXPECT_FALSE(game.Muted("bus:/Music"));
    EXPECT_TRUE(game.Muted("bus:/SFX"));
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_EQ(m.downsampling->Scale(false), 1.0f);
    EXPECT_EQ(render::QualitySettings::Current().shadows, render::ShadowQuality::Disable);
}

TEST_F(Settings, TamperedPreferencesReadAsDefaultsOrTheNearestTierWithOneLineEach) {
    // Two kinds of damage with different outcomes. An integer other than 1 reads as false, so
    // music 2 becomes 0; a value of another type counts as absent and takes the device's default,
    // so the string and the float both become 1. Tier 7 is held to 2.
    StorePrefs(R"("settingMusic": {"int": 2}, "settingMAXFPS": {"string": "yes"},
                  "settingQualityTier": {"int": 7}, "settingShadows": {"float": 1.0})");
    // Opened before the start, as the warnings are written while the manager reads its
    // preferences.
    engine::LogCapture log;
    {
        Start game(folder_.path(), device_);  // the highest tier: 60 fps and shadows by default
        EXPECT_FALSE(game.manager->Music()) << "2 reads as false";
        EXPECT_TRUE(game.Muted("bus:/Music"));
        EXPECT_EQ(game.Stored("settingMusic"), 0);
        EXPECT_EQ(game.Stored("settingMAXFPS"), 1) << "the default replaced the string";
        EXPECT_EQ(game.Stored("settingShadows"), 1);
        EXPECT_EQ(game.Stored("settingQualityTier"), 2);
    }
    // The count is exact: a warning repeated on a later read of the same key would fail here.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"settingMAXFPS\" is not stored as a number"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"settingShadows\" is not stored as a number"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "tier 7"), 1);

    // The other end of the range: a tier below zero is held to 0.
    StorePrefs(R"("settingQualityTier": {"int": -1})");
    log.Clear();
    Start game(folder_.path(), device_);
    EXPECT_EQ(game.Stored("settingQualityTier"), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "tier -1"), 1);
    // The cycle goes on from the repaired value, 0 to 1, and not from the stored -1.
    game.manager->SwitchQualityTier();
    EXPECT_EQ(game.manager->QualityTier(), 1);
}

// A settings file is taken whole or not at all.
TEST(SettingsAsset, ReadsTheGameFileAndRefusesABrokenOneWhole) {
    engine::AssetDatabase assets;
    assets.SetRoot(TW_ASSETS_DIR);
    const auto text = assets.ReadText("settings.json");
    ASSERT_TRUE(text);
    std::string why;
    const auto game = MainScene::ParseSettingsDefaults(*text, &why);
    ASSERT_TRUE(game) << why;
    // Shader level 45 alone would give tier 2, so a 0 shows that the device list in the file was
    // read.
    EXPECT_EQ(SettingsManager::DeviceTier(*game, "llvmpipe", 45).TierLevel, 0) << "the software renderer";
    EXPECT_EQ(game->GDPRRegions, SettingsDefaults::DefaultGDPRRegions());
    EXPECT_EQ(game->tier2, QualitySetup::CreateInstance(true, false, true, false));

    // Two valid tiers without the enclosing braces. Alone they make an incomplete file; each
    // further case adds a third tier and one thing that is wrong.
    const std::string good =
        R"("tier1": {"TierLevel": 0, "TierName": "a", "MaxFPS": false, "Shadows": false, "Details": false, "HighRes": false},
        "tier2": {"TierLevel": 1, "TierName": "b", "MaxFPS": true, "Shadows": false, "Details": true, "HighRes": false})";
    const std::string tier3 =
        R"("tier3": {"TierLevel": 2, "TierName": "c", "MaxFPS": true, "Shadows": true, "Details": true, "HighRes": true})";
    struct Case {
        std::string json;
        const char* reason;
    };
    // Every case has one fault, and the reason must name it. A 1 does not pass for true, and the
    // key and value lists of gpuTier must be equally long: here one key stands against no value.
    for (
        const Case& c :
        {Case{"{" + good + "}", "tier \"tier3\" is missing"},
         Case{
             "{" + good +
                 R"(, "tier3": {"TierLevel": 2, "TierName": "c", "MaxFPS": 1, "Shadows": true, "Details": true, "HighRes": true}})",
             "\"MaxFPS\" is not true or false"},
         Case{"{" + good + "," + tier3 + R"(, "Music": "on"})", "\"Music\""},
         Case{"{" + good + "," + tier3 + R"(, "GDPRRegions": ["DE", 5]})", "GDPRRegions"},
         Case{"{" + good + "," + tier3 + R"(, "gpuTier": {"keyData": ["x"], "valueData": []}})", "gpuTier"},
         Case{"[1]", "not a JSON object"}}) {
        EXPECT_FALSE(MainScene::ParseSettingsDefaults(c.json, &why)) << c.json;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }

    // The loader logs a refused file once and keeps the built-in tiers.
    testing_support::TempDir folder;
    // Both tiers in this file are valid, yet the loader must not mix them with built-in ones: a
    // missing third tier refuses the file.
    ASSERT_TRUE(engine::WriteFileAtomic(folder / "settings.json", "{" + good + "}", false));
    engine::AssetDatabase broken;
    broken.SetRoot(folder.path());
    engine::LogCapture log;
    const MainScene::SettingsSObj& loaded = MainScene::LoadSettingsAsset(broken);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(loaded.defaults.tier3.TierName, SettingsDefaults{}.tier3.TierName);

    // A tier index outside the three is held to the nearest, not refused.
    const auto held = MainScene::ParseSettingsDefaults(
        "{" + good + "," +
        R"("tier3": {"TierLevel": 12, "TierName": "c", "MaxFPS": true, "Shadows": true, "Details": true, "HighRes": true}})");
    // Unlike a missing or mistyped member, a tier index of 12 leaves the file usable and reads as
    // 2.
    ASSERT_TRUE(held);
    EXPECT_EQ(held->tier3.TierLevel, 2);
}

}  // namespace
