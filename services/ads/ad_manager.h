#pragma once
// AdManager: the game's side of the ad network. It starts the client on the first garage load,
// keeps one rewarded ad loaded for whatever pays for watching (a loot box sped up, an offer paid
// with an ad) and shows an interstitial at every third game over of a session, unless the player
// bought "no ads". It lives in the persistent main scene.
//
// A reward is never paid inside the network's notification, which may come from another thread
// and while the game is in the background: the notification only publishes what was earned, and
// the main loop pays it a quarter second after the game has focus again, once per showing.
//
// Whether ads are personalised is read once per process from the "settingPersonalizedAds"
// preference when the client starts; a change in the settings takes effect at the next start.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/patterns/singleton_pattern.h"
#include "core/scenes/scene_names.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/services/ads.h"

class AdsSettingsScriptableObj;

class AdManager : public DesignPatterns::SingletonPattern<AdManager> {
public:
    using RewardCallback = std::function<void(const services::RewardedAd& sender, const services::AdReward& reward)>;

    static constexpr const char* kPersonalizedAdsKey = "settingPersonalizedAds";
    static constexpr const char* kNoAdsToast = "UI Toast No Ads Available";
    static constexpr float kRewardDelay = 0.25f;  // s of game time after focus returns
    static constexpr int kInterstitialEvery = 3;  // game overs

    int delayBeforeInit = 5;  // kept for the editor; not read
    std::shared_ptr<services::RewardedAd> UniversalRewardedAd;
    engine::Event<> OnRewardedAdLoaded;
    // The reward callback of the current showing.
    RewardCallback OnRewardedAdSuccess;
    // Game overs counted toward the interstitial this session (never saved).
    int adFrequency = 0;
    std::string RewardedId;
    std::string InterstitialAdId;
    std::vector<std::string> TestDevices;

    // The network's client the program links (null: no ads).
    services::AdClient* client = nullptr;

    void ApplySettings(const AdsSettingsScriptableObj& settings);

    // Shows the loaded rewarded ad and true. Without one: asks for one, posts the no-ads toast
    // and false. `callback` is kept either way and paid at most once, after an earned reward;
    // when `caller` is given and is gone by then, the reward is dropped with a log line.
    bool ShowRewardedAd(RewardCallback callback, engine::Object* caller = nullptr);
    // Asks for a new rewarded ad unless one is loaded.
    void RequestRewardedAds();
    // After `delay` seconds of game time, ShowInterstitial.
    void ShowInterstitialWithDelay(float delay);
    // Counts a game over and shows the loaded interstitial at every third one.
    void ShowInterstitial();
    // "0" when personalised ads are allowed, "1" when not.
    std::string GetNPAValue() const;
    services::AdRequest CreateAdRequest() const;

    bool initialized() const { return initialized_; }
    bool rewardedAdVisible() const { return rewardedAdVisible_; }
    const std::string& npaValue() const { return npaValue_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override { hasFocus_ = hasFocus; }

private:
    // What the earned-reward notification published; it may come from any thread.
    struct Earned {
        std::mutex mutex;
        bool earned = false;
        std::shared_ptr<services::RewardedAd> sender;
        services::AdReward reward;
    };

    void OnAfterSceneLoad(SceneNamesEnum scene);
    void StartClient();
    void OnInitialized();
    void RequestInterstitial();
    void ApplyReward(std::shared_ptr<services::RewardedAd> sender, services::AdReward reward);
    engine::Routine InterstitialAfter(float delay);

    std::shared_ptr<services::InterstitialAd> interstitial_;
    bool interstitialLoading_ = false;
    std::string npaValue_;
    bool initialized_ = false;
    bool starting_ = false;
    bool rewardedAdVisible_ = false;
    bool hasFocus_ = true;
    bool subscribed_ = false;
    bool callerGiven_ = false;
    engine::Ref<engine::Object> caller_;
    std::shared_ptr<Earned> earned_ = std::make_shared<Earned>();
};
