#pragma once
// The keys of the per-device settings in the engine's preference store. Booleans are stored as
// the ints 1 and 0, and only a stored 1 reads as true.

#include <string_view>

struct PrefsTags {
    static constexpr std::string_view SettingsMAXFPS = "settingMAXFPS";
    static constexpr std::string_view SettingsShadows = "settingShadows";
    static constexpr std::string_view SettingsDetails = "settingDetails";
    static constexpr std::string_view SettingsHighRes = "settingHighRes";
    static constexpr std::string_view SettingsMusic = "settingMusic";
    static constexpr std::string_view SettingsSFX = "settingSFX";
    static constexpr std::string_view SettingPersonalizedAds = "settingPersonalizedAds";
    static constexpr std::string_view SettingQualityTier = "settingQualityTier";
    static constexpr std::string_view SettingGoogleCloud = "settingGoogleCloud";
};
