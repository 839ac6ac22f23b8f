/*
 * Turns the text of the settings file into checked settings and registers them as an asset.
 * LoadSettingsAsset reads the text and runs two parsers over it, one for the defaults and one for
 * the links, so bad links do not cost the tiers. The Read helpers return false with a reason at
 * the first problem, and the parser then drops its partly filled local result. Tier numbers from
 * both the tiers and the device list pass through ClampTier, which adjusts a value instead of
 * refusing it.
 */
#include "core/settings/settings_defaults.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace MainScene {
namespace {

using Json = nlohmann::json;

// Reads the member `name` of `object` into `out` when it is present; false, with `why` set, when
// it is present with the wrong type.
bool ReadBool(const Json& object, const char* name, bool& out, std::string& why) {
    const auto it = object.find(name);
    if (it == object.end()) return true;
    if (!it->is_boolean()) {
        why = std::string("\"") + name + "\" is not true or false";
        return false;
    }
    out = it->get<bool>();
    return true;
}

bool ReadTierLevel(const Json& object, const std::string& where, int& out, std::string& why) {
    const auto it = object.find("TierLevel");
    // Unlike the flags read by ReadBool, this member is required. nlohmann parses 1.0 as a float,
    // so a number written with a fraction or an exponent is refused.
    if (it == object.end() || !it->is_number_integer()) {
        why = where + " has no whole-number \"TierLevel\"";
        return false;
    }
    const auto level = it->get<int64_t>();
    out = SettingsDefaults::ClampTier(level, where);
    return true;
}

bool ReadTier(const Json& root, const char* name, QualitySetup& tier, std::string& why) {
    const auto it = root.find(name);
    if (it == root.end() || !it->is_object()) {
        why = std::string("tier \"") + name + "\" is missing";
        return false;
    }
    const Json& t = *it;
    if (!ReadTierLevel(t, std::string("tier \"") + name + "\"", tier.TierLevel, why)) return false;
    const auto tierName = t.find("TierName");
    if (tierName == t.end() || !tierName->is_string()) {
        why = std::string("tier \"") + name + "\" has no \"TierName\" text key";
        return false;
    }
    tier.TierName = tierName->get<std::string>();
    for (auto [flag, field] : {std::pair{"MaxFPS", &tier.MaxFPS}, std::pair{"Shadows", &tier.Shadows},
                               std::pair{"Details", &tier.Details}, std::pair{"HighRes", &tier.HighRes}}) {
        // ReadBool accepts a missing member, so presence is tested first; otherwise a tier could
        // silently keep a built-in flag.
        if (!t.contains(flag)) {
            why = std::string("tier \"") + name + "\" has no \"" + flag + "\"";
            return false;
        }
        if (!ReadBool(t, flag, *field, why)) {
            why = std::string("tier \"") + name + "\": " + why;
            return false;
        }
    }
    return true;
}

// {"keyData": [device names], "valueData": [{"TierLevel": n}]}, the two lists of equal length.
bool ReadGpuTiers(const Json& root, GpuSettingsDictionary& out, std::string& why) {
    const auto it = root.find("gpuTier");
    if (it == root.end()) return true;
    const Json& d = *it;
    // find is called only on an object. For anything else both iterators are set to end, and the
    // checks below run left to right, so neither is followed before it is known to point at a
    // member.
    const auto keys = d.is_object() ? d.find("keyData") : d.end();
    const auto values = d.is_object() ? d.find("valueData") : d.end();
    if (!d.is_object() || keys == d.end() || values == d.end() || !keys->is_array() || !values->is_array() ||
        keys->size() != values->size()) {
        why = "\"gpuTier\" is not two lists \"keyData\" and \"valueData\" of the same length";
        return false;
    }
    // Entry i of one list belongs to entry i of the other, which is why unequal lengths were
    // refused above.
    for (size_t i = 0; i < keys->size(); ++i) {
        const Json& key = (*keys)[i];
        const Json& value = (*values)[i];
        if (!key.is_string() || !value.is_object()) {
            why = "\"gpuTier\" entry " + std::to_string(i) + " is not a device name and a tier";
            return false;
        }
        GpuQualitySetup setup;
        if (!ReadTierLevel(value, "graphics device \"" + key.get<std::string>() + "\"", setup.TierLevel, why))
            return false;
        out.Set(key.get<std::string>(), setup);
    }
    return true;
}

bool ReadRegions(const Json& root, std::vector<std::string>& out, std::string& why) {
    const auto it = root.find("GDPRRegions");
    if (it == root.end()) return true;
    if (!it->is_array() || !std::all_of(it->begin(), it->end(), [](const Json& r) { return r.is_string(); })) {
        why = "\"GDPRRegions\" is not a list of region codes";
        return false;
    }
    out = it->get<std::vector<std::string>>();
    return true;
}

}  // namespace

std::vector<std::string> SettingsDefaults::DefaultGDPRRegions() {
    return {"BE", "EL", "LT", "PT", "BG", "ES", "LU", "RO", "CZ", "FR", "HU", "SI", "DK", "HR", "MT", "SK", "DE",
            "IT", "NL", "FI", "EE", "CY", "AT", "SE", "IE", "LV", "PL", "UK", "CH", "NO", "IS", "LI", "GR", "GB"};
}

// A missing region code counts as not listed. Matching is by exact text: with the built-in list
// "DE" gives false, "US" gives true, and so does "de".
bool SettingsDefaults::GetNPAValue(const std::optional<std::string>& regionCode) const {
    if (!regionCode) return true;
    return std::find(GDPRRegions.begin(), GDPRRegions.end(), *regionCode) == GDPRRegions.end();
}

int SettingsDefaults::ClampTier(int64_t level, std::string_view what) {
    // The comparison is made on 64 bits, before the cast to int, so 4294967297 cannot shrink to 1.
    // Outside values go to the nearer end: -1 becomes 0 and 7 becomes 2.
    if (level >= 0 && level < kTierCount) return int(level);
    const int held = level < 0 ? 0 : kTierCount - 1;
    engine::Debug::LogWarning("settings: " + std::string(what) + " names tier " + std::to_string(level) +
                              ", which does not exist; using tier " + std::to_string(held));
    return held;
}

std::optional<SettingsDefaults> ParseSettingsDefaults(std::string_view jsonText, std::string* why) {
    std::string reason;
    auto refuse = [&](std::string text) -> std::optional<SettingsDefaults> {
        if (why) *why = std::move(text);
        return std::nullopt;
    };
    // With exceptions off, broken JSON comes back as a discarded value instead of a throw.
    const Json root = Json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return refuse("not JSON");
    if (!root.is_object()) return refuse("not a JSON object");
    SettingsDefaults d;
    d.GDPRRegions.clear();
    // The && chain stops at the first failure, so `reason` describes the first problem in this
    // order.
    const bool ok = ReadBool(root, "Music", d.Music, reason) && ReadBool(root, "Sfx", d.Sfx, reason) &&
                    ReadTier(root, "tier1", d.tier1, reason) && ReadTier(root, "tier2", d.tier2, reason) &&
                    ReadTier(root, "tier3", d.tier3, reason) && ReadGpuTiers(root, d.gpuTier, reason);
    if (!ok) return refuse(reason);
    // A missing list and an empty one differ: without the member the built-in regions apply, while
    // [] is accepted and lists none, so GetNPAValue then gives true for every region.
    if (!root.contains("GDPRRegions"))
        d.GDPRRegions = SettingsDefaults::DefaultGDPRRegions();
    else if (!ReadRegions(root, d.GDPRRegions, reason))
        return refuse(reason);
    return d;
}

std::optional<SettingsLinks> ParseSettingsLinks(std::string_view jsonText, std::string* why) {
    // Broken JSON needs no check of its own here: a discarded value is not an object, so the first
    // pass of the loop reports "PrivacyLink".
    const Json root = Json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
    SettingsLinks links;
    for (auto [name, field] :
         {std::pair{"PrivacyLink", &links.PrivacyLink}, std::pair{"SupportLink", &links.SupportLink}}) {
        const auto it = root.is_object() ? root.find(name) : root.end();
        if (!root.is_object() || it == root.end() || !it->is_string()) {
            if (why) *why = std::string("no \"") + name + "\" text";
            return std::nullopt;
        }
        *field = it->get<std::string>();
    }
    return links;
}

const SettingsSObj& LoadSettingsAsset(engine::AssetDatabase& assets) {
    // Starts out with the built-in values, so the branches that only log have nothing more to fill
    // in.
    auto asset = std::make_unique<SettingsSObj>();
    const std::optional<std::string> text = assets.ReadText(SettingsSObj::kFileName);
    std::string why;
    if (!text) {
        engine::Debug::LogWarning("settings: no " + std::string(SettingsSObj::kFileName) +
                                  "; using the built-in tiers");
    } else if (std::optional<SettingsDefaults> parsed = ParseSettingsDefaults(*text, &why)) {
        asset->defaults = std::move(*parsed);
        if (std::optional<SettingsLinks> links = ParseSettingsLinks(*text, &why))
            asset->links = std::move(*links);
        else
            engine::Debug::LogError("settings: " + std::string(SettingsSObj::kFileName) + ": " + why +
                                    "; the links stay closed");
    } else {
        engine::Debug::LogError("settings: " + std::string(SettingsSObj::kFileName) + " refused (" + why +
                                "); using the built-in tiers");
    }
    // Ownership moves into `assets` here; the caller gets only a reference.
    return assets.Add(std::move(asset));
}

}  // namespace MainScene
