#pragma once
// The settings' editor values: the sound defaults, the three graphics tiers, the tiers of named
// graphics devices and the regions whose players are asked before ads are personalised. They
// come from "settings.json" in the assets folder; the built-in values below stand when the file
// is missing or refused.
//
// The file is checked whole: a missing tier, a flag that is not true or false, a tier index that
// is not a number, a region that is not a string — any of these refuses the whole file with one
// log line, so a half-read file never mixes with the built-in tiers. A tier index outside 0..2
// is not refused: it is held to the nearest tier, with a log line.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/quality_setup.h"
#include "platform/engine/assets.h"

namespace MainScene {

struct SettingsDefaults {
    static constexpr int kTierCount = 3;

    bool Music = true;
    bool Sfx = true;
    QualitySetup tier1{0, "UI Quality Low", false, false, false, false};
    QualitySetup tier2{1, "UI Quality Medium", true, false, true, false};
    QualitySetup tier3{2, "UI Quality High", true, true, true, true};
    GpuSettingsDictionary gpuTier;
    std::vector<std::string> GDPRRegions = DefaultGDPRRegions();

    // A fresh array of copies of the three tiers, lowest first.
    std::array<QualitySetup, kTierCount> QualitySetups() const { return {tier1, tier2, tier3}; }
    // Personalised ads by default: true unless `regionCode` is listed (exact comparison).
    bool GetNPAValue(const std::optional<std::string>& regionCode) const;

    // The European and nearby regions where consent comes first. Greece and the United Kingdom
    // are listed under both their EU names (EL, UK) and the codes devices report (GR, GB).
    static std::vector<std::string> DefaultGDPRRegions();
    // `level` held inside 0..kTierCount-1; a log line naming `what` when it was outside.
    static int ClampTier(int64_t level, std::string_view what);
};

// The privacy page and the support mail address, build settings of the settings window.
struct SettingsLinks {
    std::string PrivacyLink;
    std::string SupportLink;
};

// The settings as a data asset.
class SettingsSObj : public engine::DataAsset {
public:
    static constexpr std::string_view kFileName = "settings.json";
    SettingsDefaults defaults;
    SettingsLinks links;  // empty when the file gives none: the opener then refuses them
};

// The settings in `jsonText`; nullopt with the reason in `why` when the text is refused.
std::optional<SettingsDefaults> ParseSettingsDefaults(std::string_view jsonText, std::string* why = nullptr);

// The two links of the file, "PrivacyLink" and "SupportLink"; nullopt with the reason in `why`
// when one is missing or not a string.
std::optional<SettingsLinks> ParseSettingsLinks(std::string_view jsonText, std::string* why = nullptr);

// Reads kFileName into `assets`. A missing or refused file is logged once and the built-in
// values are added instead. Returns the added settings.
const SettingsSObj& LoadSettingsAsset(engine::AssetDatabase& assets);

}  // namespace MainScene
