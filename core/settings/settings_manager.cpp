/*
 * Reads and writes the per-device settings in the preference store and pushes them to the audio
 * buses, the frame rate, the downsampling and the shadow quality. Getters go to the store on each
 * call and fall back to the device tier or the defaults, so a setter followed by its ApplySetting
 * method is enough to make a change take effect. Start must fix the device tier before it reads
 * any setting, since the graphics fallbacks come from there. The tier and the four graphics flags
 * are stored separately: SwitchQualityTier sets the flags from a tier, and DetermineQualityTier
 * finds the tier from the flags.
 */
#include "core/settings/settings_manager.h"

#include <climits>

#include "core/extensions/extensions.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/downsampling.h"
#include "platform/render/render_settings.h"
#include "platform/services/device.h"

namespace MainScene {
namespace {

// Used when no Device is connected. It falls in the 35 to 44 band, so DeviceTier answers tier2
// unless the device name is listed.
constexpr int kDesktopShaderLevel = 35;

// Null while no engine is running; reads then give their fallback and writes are dropped without a
// log line.
engine::Prefs* Store() {
    engine::Engine* engine = engine::Engine::Current();
    return engine ? &engine->prefs() : nullptr;
}

}  // namespace

int SettingsManager::ReadInt(std::string_view key, int fallback) {
    const engine::Prefs* prefs = Store();
    if (!prefs || !prefs->HasKey(key)) return fallback;
    // A key that answers each of two defaults with that default holds no int.
    const int low = prefs->GetInt(key, INT_MIN);
    // One probe is not enough, because INT_MIN may really be stored. In that case the second call
    // also gives INT_MIN, not INT_MAX, and the value is returned as a proper number.
    if (low == INT_MIN && prefs->GetInt(key, INT_MAX) == INT_MAX) {
        engine::Debug::LogWarning("settings: \"" + std::string(key) + "\" is not stored as a number; using " +
                                  std::to_string(fallback));
        return fallback;
    }
    return low;
}

// The fallback travels through ReadInt as 1 or 0. A stored 2 reads as false.
bool SettingsManager::ReadBool(std::string_view key, bool fallback) { return ReadInt(key, fallback ? 1 : 0) == 1; }

void SettingsManager::WriteBool(std::string_view key, bool value) {
    if (engine::Prefs* prefs = Store()) prefs->SetInt(key, value ? 1 : 0);
}

std::optional<std::string> SettingsManager::Region() const { return Device ? Device->RegionCode() : std::nullopt; }

bool SettingsManager::MaxFPS() const { return ReadBool(PrefsTags::SettingsMAXFPS, currentDeviceTierSetup.MaxFPS); }
void SettingsManager::SetMaxFPS(bool value) { WriteBool(PrefsTags::SettingsMAXFPS, value); }
bool SettingsManager::Shadows() const { return ReadBool(PrefsTags::SettingsShadows, currentDeviceTierSetup.Shadows); }
void SettingsManager::SetShadows(bool value) { WriteBool(PrefsTags::SettingsShadows, value); }
bool SettingsManager::Details() const { return ReadBool(PrefsTags::SettingsDetails, currentDeviceTierSetup.Details); }
void SettingsManager::SetDetails(bool value) { WriteBool(PrefsTags::SettingsDetails, value); }
bool SettingsManager::HighRes() const { return ReadBool(PrefsTags::SettingsHighRes, currentDeviceTierSetup.HighRes); }
void SettingsManager::SetHighRes(bool value) { WriteBool(PrefsTags::SettingsHighRes, value); }
bool SettingsManager::Music() const { return ReadBool(PrefsTags::SettingsMusic, settingsDefaults.Music); }
void SettingsManager::SetMusic(bool value) { WriteBool(PrefsTags::SettingsMusic, value); }
bool SettingsManager::Sfx() const { return ReadBool(PrefsTags::SettingsSFX, settingsDefaults.Sfx); }
void SettingsManager::SetSfx(bool value) { WriteBool(PrefsTags::SettingsSFX, value); }

bool SettingsManager::PersonalizedAds() const {
    // The region is queried on each call, even when the key is stored, because the fallback is
    // worked out before ReadBool runs.
    return ReadBool(PrefsTags::SettingPersonalizedAds, settingsDefaults.GetNPAValue(Region()));
}
void SettingsManager::SetPersonalizedAds(bool value) { WriteBool(PrefsTags::SettingPersonalizedAds, value); }

// The tier is clamped on reading as well as on writing, so a stored 7 comes back as 2 and callers
// can use the result as an index into QualitySetups.
int SettingsManager::QualityTier() const {
    const int stored = ReadInt(PrefsTags::SettingQualityTier, currentDeviceTierSetup.TierLevel);
    return SettingsDefaults::ClampTier(stored, "the stored quality tier");
}
void SettingsManager::SetQualityTier(int value) {
    if (engine::Prefs* prefs = Store())
        prefs->SetInt(PrefsTags::SettingQualityTier, SettingsDefaults::ClampTier(value, "a new quality tier"));
}

// A missing key counts as false here and becomes true, even where the getter's own fallback is
// already true. The write-back in Start gives the keys a value, so that a first click really flips
// what the row shows.
bool SettingsManager::ToggleSetting(std::string_view prefTag) {
    const bool value = !ReadBool(prefTag, false);
    WriteBool(prefTag, value);
    return value;
}

// The setting says whether sound is on, while the bus wants to know whether it is muted, hence the
// negation.
void SettingsManager::ApplySettingMusic() { musicBus.SetMute(!Music()); }
void SettingsManager::ApplySettingSFX() { sfxBus.SetMute(!Sfx()); }

void SettingsManager::ApplySettingHighRes() {
    render::Downsampling* d = downsampling.Get();
    if (!d) return;
    // Turning downsampling off leaves the factors alone; they are written again whenever the
    // setting goes back to low resolution.
    if (HighRes()) {
        d->method = render::DownsamplingMethod::Disabled;
        return;
    }
    d->method = render::DownsamplingMethod::QuadDownsampling;
    d->downsamplingFactor = kLowResolutionFactor;
    d->staticCameraDownsamplingFactor = kLowResolutionFactor;
}

void SettingsManager::ApplySettingShadows() {
    render::QualitySettings::Current().shadows =
        Shadows() ? render::ShadowQuality::HardOnly : render::ShadowQuality::Disable;
}

void SettingsManager::ApplySettingFPS() { SetFPS(MaxFPS() ? kHighFrameRate : kLowFrameRate); }

void SettingsManager::SetFPS(int framesPerSecond) { engine::Application::SetTargetFrameRate(framesPerSecond); }

void SettingsManager::SwitchQualityTier() {
    // The modulo wraps the highest tier round: from 2, 3 mod 3 gives 0.
    const int tier = Extensions::Mod(QualityTier() + 1, SettingsDefaults::kTierCount);
    SetQualityTier(tier);
    // Relies on QualitySetups being ordered by level, so that the index is the tier. DeviceTier
    // does the same.
    const QualitySetup setup = settingsDefaults.QualitySetups()[size_t(tier)];
    SetMaxFPS(setup.MaxFPS);
    SetDetails(setup.Details);
    SetShadows(setup.Shadows);
    SetHighRes(setup.HighRes);
    ApplySettingHighRes();
    ApplySettingShadows();
    ApplySettingFPS();
}

// A mix of flags that fits no tier is stored as tier 1, so the next switch goes to tier 2. If two
// tiers had equal flags, the later one could not last, because this search stops at the first.
void SettingsManager::DetermineQualityTier() {
    const QualitySetup current = QualitySetup::CreateInstance(MaxFPS(), Shadows(), Details(), HighRes());
    int tier = 1;
    for (const QualitySetup& setup : settingsDefaults.QualitySetups()) {
        if (setup == current) {
            tier = setup.TierLevel;
            break;
        }
    }
    SetQualityTier(tier);
}

QualitySetup SettingsManager::DeviceTier(const SettingsDefaults& defaults, const std::string& deviceName,
                                         int shaderLevel) {
    // A listed name wins over the shader level: a device listed as tier 0 gets tier 0 even at
    // level 50.
    if (const GpuQualitySetup* listed = defaults.gpuTier.Find(deviceName)) {
        const int level = SettingsDefaults::ClampTier(listed->TierLevel, "graphics device \"" + deviceName + "\"");
        return defaults.QualitySetups()[size_t(level)];
    }
    if (shaderLevel >= 45) return defaults.tier3;
    if (shaderLevel >= 35) return defaults.tier2;
    return defaults.tier1;
}

void SettingsManager::Start() {
    // The buses are fetched before the sound settings are applied below, since muting acts on
    // them.
    if (audio::AudioSystem* sound = audio::AudioSystem::Find()) {
        musicBus = sound->GetBus("bus:/Music");
        sfxBus = sound->GetBus("bus:/SFX");
    }
    const std::string deviceName = Device ? Device->GraphicsDeviceName() : std::string();
    const int shaderLevel = Device ? Device->GraphicsShaderLevel() : kDesktopShaderLevel;
    // Has to come before the write-back, whose getters fall back to this tier for missing keys.
    currentDeviceTierSetup = DeviceTier(settingsDefaults, deviceName, shaderLevel);

    // Every setting is stored with the value it reads now, so later starts keep it whatever the
    // device tier or the region come to say.
    SetDetails(Details());
    SetMaxFPS(MaxFPS());
    SetShadows(Shadows());
    SetHighRes(HighRes());
    SetMusic(Music());
    SetSfx(Sfx());
    SetPersonalizedAds(PersonalizedAds());
    // With an empty store, the flags and this tier both come from currentDeviceTierSetup, so they
    // start out in agreement.
    SetQualityTier(QualityTier());

    // Details has no call here, as its users read the flag themselves.
    ApplySettingMusic();
    ApplySettingSFX();
    ApplySettingHighRes();
    ApplySettingShadows();
    ApplySettingFPS();
}

}  // namespace MainScene
