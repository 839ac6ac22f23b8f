#pragma once
// The ad units and the test devices of a build, read from "ads.json" among the data assets:
//   {"rewardedId": "...", "interstitialId": "...", "testDevices": ["..."]}
// A missing or damaged file is logged once; the game then asks for no ads at all rather than
// guess a unit.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/patterns/singleton_scriptable_object.h"

namespace engine {
class AssetDatabase;
}

class AdsSettingsScriptableObj : public SingletonScriptableObject<AdsSettingsScriptableObj> {
public:
    static constexpr std::string_view kFile = "ads.json";

    std::string RewardedId;
    std::string InterstitialAdId;
    std::vector<std::string> TestDevices;
};

// Null, with one log line saying what is wrong, for text that is not a settings object with two
// non-empty unit ids and a list of device names.
std::unique_ptr<AdsSettingsScriptableObj> LoadAdsSettings(std::string_view text);
// Reads kFile from the assets into the database. False (logged) when it is missing or damaged.
bool LoadAdsSettings(engine::AssetDatabase& assets);
