/*
 * Carries the ad client from start to payout. A garage load starts the client, whose completion
 * requests the first rewarded ad and interstitial, and closing either kind asks for a replacement.
 * A reward passes from the network's notification into the mutex-guarded earned_ box, is taken out
 * by Update, and reaches ApplyReward through a delayed Invoke, where the callback stored by
 * ShowRewardedAd runs. A garage load that finds no client or no rewarded id starts nothing, and
 * the next one tries again.
 */
#include "services/ads/ad_manager.h"

#include <cmath>
#include <utility>

#include "core/dialogs/dialogs_manager.h"
#include "core/extensions/extensions.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/ui/canvas.h"
#include "services/ads/ads_settings.h"

using engine::Debug;

void AdManager::ApplySettings(const AdsSettingsScriptableObj& settings) {
    RewardedId = settings.RewardedId;
    InterstitialAdId = settings.InterstitialAdId;
    TestDevices = settings.TestDevices;
}

// ---- Starting

void AdManager::OnEnable() {
    // The flag keeps a repeated enable from adding the handler twice. Without a SceneController it
    // stays false, so a later enable can still subscribe.
    if (SceneController* scenes = SceneController::Instance(); scenes && !subscribed_) {
        scenes->AfterSceneLoad.Add(this, &AdManager::OnAfterSceneLoad);
        subscribed_ = true;
    }
}

void AdManager::OnDisable() {
    if (SceneController* scenes = SceneController::Instance(); scenes && subscribed_) {
        scenes->AfterSceneLoad.Remove(this, &AdManager::OnAfterSceneLoad);
    }
    subscribed_ = false;
}

void AdManager::OnAfterSceneLoad(SceneNamesEnum scene) {
    if (scene == SceneNamesEnum::Garage && !initialized_) StartClient();
}

void AdManager::StartClient() {
    // One start at a time: a garage loaded again while the client starts waits for that start.
    if (!client || starting_ || RewardedId.empty()) return;
    starting_ = true;
    // Must be read before Initialize: the requests made in OnInitialized already carry this value.
    npaValue_ = GetNPAValue();
    const engine::Ref<AdManager> self(this);
    client->Initialize(true, [self] {
        if (AdManager* ads = self.Get()) ads->OnInitialized();
    });
}

void AdManager::OnInitialized() {
    starting_ = false;
    // Stops later garage loads from starting the client again and opens the showing path in
    // ShowInterstitial.
    initialized_ = true;
    RequestRewardedAds();
    RequestInterstitial();
}

std::string AdManager::GetNPAValue() const {
    engine::Engine* e = engine::Engine::Current();
    // Stored as 1 or 0, like every setting, and true only at 1: a tampered value asks for none.
    // Before the settings have stored the key, personalised ads are allowed.
    const bool personalized = !e || e->prefs().GetInt(kPersonalizedAdsKey, 1) == 1;
    // The flag is inverted: a stored 1 gives "0", while a stored 0 or 2 gives "1".
    return personalized ? "0" : "1";
}

services::AdRequest AdManager::CreateAdRequest() const {
    services::AdRequest request;
    request.testDevices = TestDevices;
    // Takes the value cached by StartClient rather than reading the preference again, so a setting
    // changed while playing leaves later requests as they were.
    request.extras["npa"] = npaValue_;
    request.childDirected = true;
    return request;
}

// ---- Rewarded ads

void AdManager::RequestRewardedAds() {
    if (!client || RewardedId.empty()) return;
    // A loaded ad is kept, so repeated calls are harmless. An ad in any other state, still loading
    // included, is replaced by a new object with its own handlers.
    if (UniversalRewardedAd && UniversalRewardedAd->IsLoaded()) return;
    UniversalRewardedAd = client->CreateRewardedAd(RewardedId);
    services::RewardedAd& ad = *UniversalRewardedAd;
    const engine::Ref<AdManager> self(this);
    ad.OnLoaded.Add([self] {
        if (AdManager* ads = self.Get()) ads->OnRewardedAdLoaded.Invoke();
    });
    ad.OnFailedToLoad.Add([](const std::string& reason) {
        Debug::Log("ads: no rewarded ad (" + reason + "); another is asked for at the next showing");
    });
    ad.OnClosed.Add([self] {
        AdManager* ads = self.Get();
        if (!ads) return;
        ads->rewardedAdVisible_ = false;
        ads->RequestRewardedAds();
    });
    // Only publishes: this may run on the network's own thread.
    std::weak_ptr<services::RewardedAd> sender = UniversalRewardedAd;
    // Both captures are weak: a strong pointer to the ad inside its own handler would form a cycle
    // and keep it alive, and once the box is gone the notification does nothing.
    std::weak_ptr<Earned> earned = earned_;
    ad.OnEarnedReward.Add([sender, earned](services::RewardedAd&, const services::AdReward& reward) {
        const std::shared_ptr<Earned> box = earned.lock();
        if (!box) return;
        // Flag, sender and reward change together under the lock, so Update can't see a new flag
        // with an old amount.
        std::lock_guard lock(box->mutex);
        box->earned = true;
        box->sender = sender.lock();
        box->reward = reward;
    });
    ad.Load(CreateAdRequest());
}

bool AdManager::ShowRewardedAd(RewardCallback callback, engine::Object* caller) {
    OnRewardedAdSuccess = std::move(callback);
    // caller_ reads as null both when no caller was given and when the caller has since been
    // destroyed; this flag lets ApplyReward tell the two apart.
    callerGiven_ = caller != nullptr;
    caller_ = caller;
    if (UniversalRewardedAd && UniversalRewardedAd->IsLoaded()) {
        rewardedAdVisible_ = true;
        UniversalRewardedAd->Show();
        return true;
    }
    if (!UniversalRewardedAd) Debug::LogError("Ads rewardedAd == null");
    RequestRewardedAds();
    if (UIDialogsManager* dialogs = UIDialogsManager::Instance()) {
        dialogs->PostToast(localization::LocalizedString(kNoAdsToast));
    }
    return false;
}

void AdManager::Update() {
    // The box is left untouched while focus is away, so an earned reward waits there.
    if (!hasFocus_) return;
    std::shared_ptr<services::RewardedAd> sender;
    services::AdReward reward;
    {
        std::lock_guard lock(earned_->mutex);
        if (!earned_->earned) return;
        // Cleared under the same lock that reads it, so one notification schedules one payment.
        earned_->earned = false;
        // This strong pointer keeps the ad alive until the payment, even if closing it has already
        // put a new ad in UniversalRewardedAd.
        sender = std::move(earned_->sender);
        reward = std::move(earned_->reward);
    }
    // NaN or infinity becomes 0 and the callback still runs, so receivers get a finite amount.
    if (!std::isfinite(reward.amount)) {
        Debug::LogWarning("ads: the network's reward amount is not a number; it is passed on as 0");
        reward.amount = 0.0;
    }
    Invoke([this, sender = std::move(sender), reward = std::move(reward)] { ApplyReward(sender, reward); },
           kRewardDelay);
}

void AdManager::ApplyReward(std::shared_ptr<services::RewardedAd> sender, services::AdReward reward) {
    // Emptied before the call: a second reward finds nothing to pay, and a callback that starts
    // another showing can store its own without it being wiped here. A reward dropped below uses
    // up the callback too.
    RewardCallback callback = std::move(OnRewardedAdSuccess);
    OnRewardedAdSuccess = nullptr;
    if (!callback) return;
    if (callerGiven_ && !caller_) {
        Debug::Log("ads: the reward's caller is gone; the reward is dropped");
        return;
    }
    if (!sender) {
        Debug::LogWarning("ads: the rewarded ad was released before its reward was paid; the reward is dropped");
        return;
    }
    callback(*sender, reward);
}

// ---- Interstitials

void AdManager::RequestInterstitial() {
    if (!client || InterstitialAdId.empty() || interstitialLoading_) return;
    interstitial_ = client->CreateInterstitialAd(InterstitialAdId);
    // Set before Load, so a result reported from within Load still ends with the flag false. While
    // it is true, further requests return early and the pending ad isn't replaced.
    interstitialLoading_ = true;
    const engine::Ref<AdManager> self(this);
    services::InterstitialAd* ad = interstitial_.get();
    ad->OnLoaded.Add([self] {
        if (AdManager* ads = self.Get()) ads->interstitialLoading_ = false;
    });
    ad->OnFailedToLoad.Add([self](const std::string& reason) {
        Debug::Log("ads: no interstitial (" + reason + ")");
        if (AdManager* ads = self.Get()) ads->interstitialLoading_ = false;
    });
    // A shown interstitial is spent: the next one is asked for as soon as it closes.
    ad->OnClosed.Add([self] {
        if (AdManager* ads = self.Get()) ads->RequestInterstitial();
    });
    ad->Load(CreateAdRequest());
}

void AdManager::ShowInterstitialWithDelay(float delay) { StartCoroutine(InterstitialAfter(delay)); }

engine::Routine AdManager::InterstitialAfter(float delay) {
    co_await engine::WaitForSeconds{delay};  // game time
    ShowInterstitial();
}

void AdManager::ShowInterstitial() {
    const DataController* data = DataController::Instance();
    if (!data || data->NoAds()) return;
    // Counted before the test, so counts 1 and 2 return and 3 goes on. The count moves on even
    // when no ad is ready, so a missed showing waits until 6.
    ++adFrequency;
    if (Extensions::Mod(adFrequency, kInterstitialEvery) != 0) return;
    if (!initialized_) {
        RequestInterstitial();
        return;
    }
    if (interstitial_ && interstitial_->IsLoaded()) {
        interstitial_->Show();
    } else {
        // A failed load leaves nothing to show: ask again for the next counted game over.
        RequestInterstitial();
    }
}
