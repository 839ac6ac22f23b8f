#pragma once
// The per-device settings: sound on or off, four graphics flags, the chosen graphics tier and
// the personalised-ads default. They live in the engine's preference store, never in the save.
// On its first start on a device the manager picks a tier from the graphics hardware (a listed
// device name first, else the shader level) and stores every setting at once, so from then on
// the stored values stand whatever the device or the region says. It applies the settings to
// the audio buses, the frame-rate target, the frame downsampling and the shadow quality.
//
// A hostile preference file changes nothing it should not: a bool other than 1 reads as false;
// an int stored as another type reads as its default, and a stored tier outside 0..2 is held to
// the nearest tier, each with one log line (the start-up write-back then stores the sound value).

#include <optional>
#include <string>
#include <string_view>

#include "core/patterns/singleton_pattern.h"
#include "core/settings/prefs_tags.h"
#include "core/settings/quality_setup.h"
#include "core/settings/settings_defaults.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/object.h"

namespace render {
class Downsampling;
}
namespace services {
class DeviceInfo;
}

namespace MainScene {

class SettingsManager : public DesignPatterns::SingletonPattern<SettingsManager> {
public:
    using SettingsDefaults = MainScene::SettingsDefaults;

    static constexpr int kHighFrameRate = 60;
    static constexpr int kLowFrameRate = 30;
    static constexpr float kLowResolutionFactor = 0.666f;

    SettingsDefaults settingsDefaults;
    QualitySetup currentDeviceTierSetup;  // the device's tier, found at start
    audio::Bus musicBus;
    audio::Bus sfxBus;
    // The device queries the program connects; without them the manager knows no device name,
    // takes the desktop's shader level and no region.
    services::DeviceInfo* Device = nullptr;
    engine::Ref<render::Downsampling> downsampling;  // none: the resolution setting does nothing

    // Each reads and writes its key, with the device tier's flag, the sound default or the
    // region's consent default when the key is missing.
    bool MaxFPS() const;
    void SetMaxFPS(bool value);
    bool Shadows() const;
    void SetShadows(bool value);
    bool Details() const;
    void SetDetails(bool value);
    bool HighRes() const;
    void SetHighRes(bool value);
    bool Music() const;
    void SetMusic(bool value);
    bool Sfx() const;
    void SetSfx(bool value);
    bool PersonalizedAds() const;
    void SetPersonalizedAds(bool value);
    int QualityTier() const;  // 0..2
    void SetQualityTier(int value);

    // Reads the bool under `prefTag` (false when missing), stores its negation and returns it.
    static bool ToggleSetting(std::string_view prefTag);

    void ApplySettingMusic();
    void ApplySettingSFX();
    void ApplySettingHighRes();
    void ApplySettingShadows();
    void ApplySettingFPS();
    // Details are read by their users when they start.
    void ApplySettingDetails() {}

    // The next tier (after the highest, the lowest): its four flags are stored and applied.
    void SwitchQualityTier();
    // The tier is the first whose four flags equal the stored ones; tier 1 when none does.
    void DetermineQualityTier();
    void SetFPS(int framesPerSecond);

    // The device's tier: the listed tier of its graphics device name, else by shader level (45
    // and up the highest, 35 to 44 the middle, below 35 the lowest).
    static QualitySetup DeviceTier(const SettingsDefaults& defaults, const std::string& deviceName, int shaderLevel);

    void Start() override;

    // The bool under `key` in the preference store: exactly 1 is true; missing gives `fallback`;
    // another type gives `fallback` with a log line. Other per-device settings read theirs so.
    static bool ReadBool(std::string_view key, bool fallback);
    static void WriteBool(std::string_view key, bool value);

private:
    static int ReadInt(std::string_view key, int fallback);
    std::optional<std::string> Region() const;
};

}  // namespace MainScene
