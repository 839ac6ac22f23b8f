/*
 * Turns the settings text into an object in two layers: the text overload parses and checks it,
 * and the asset overload reads the file and hands a good result to the database. Each rejection
 * goes through Refuse, so a bad file gives a log line and null, not a partly filled object.
 */
#include "services/ads/ads_settings.h"

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/log.h"

namespace {

using nlohmann::json;

std::unique_ptr<AdsSettingsScriptableObj> Refuse(const std::string& why) {
    engine::Debug::LogError("ads: " + std::string(AdsSettingsScriptableObj::kFile) + " " + why +
                            "; no ads are requested");
    return nullptr;
}

}  // namespace

std::unique_ptr<AdsSettingsScriptableObj> LoadAdsSettings(std::string_view text) {
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so fails the next check.
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return Refuse("is not a JSON object");
    // A missing key and a value of the wrong type both become an empty string, so one emptiness
    // check covers them: "rewardedId": 5 is refused like an absent id.
    auto unit = [&](const char* key) -> std::string {
        const auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto settings = std::make_unique<AdsSettingsScriptableObj>();
    settings->name = "AdsSettings";
    settings->RewardedId = unit("rewardedId");
    settings->InterstitialAdId = unit("interstitialId");
    if (settings->RewardedId.empty() || settings->InterstitialAdId.empty()) {
        return Refuse("needs the text members \"rewardedId\" and \"interstitialId\"");
    }
    // The list may be absent, but one bad entry refuses the whole file, valid ids included.
    if (const auto devices = j.find("testDevices"); devices != j.end()) {
        if (!devices->is_array()) return Refuse("has \"testDevices\" that is not a list");
        for (const json& device : *devices) {
            if (!device.is_string()) return Refuse("has a test device that is not a text");
            settings->TestDevices.push_back(device.get<std::string>());
        }
    }
    return settings;
}

bool LoadAdsSettings(engine::AssetDatabase& assets) {
    const std::optional<std::string> text = assets.ReadText(AdsSettingsScriptableObj::kFile);
    if (!text) {
        Refuse("is missing");
        return false;
    }
    auto settings = LoadAdsSettings(*text);
    if (!settings) return false;
    assets.Add(std::move(settings));
    return true;
}
