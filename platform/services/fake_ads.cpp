/*
 * Plays the ad network's side under a test's control. Calls from the game are recorded and change
 * little; the Answer methods post the outcome to the service queue, where flags are set and
 * handlers run. The client and its ads share one log, so their calls appear in a single order and
 * an ad can still record after the client is gone. The client holds its ads weakly, leaving the
 * game to decide how long they live.
 */
#include "platform/services/fake_ads.h"

#include <thread>

namespace services {
namespace {

// Each part brings its own leading space, so the result can follow a unit id directly, and an
// empty request adds nothing: "RewardedLoad unit a=b child-directed".
std::string Describe(const AdRequest& request) {
    std::string text;
    for (const auto& [key, value] : request.extras) text += " " + key + "=" + value;
    if (request.childDirected) text += " child-directed";
    return text;
}

}  // namespace

FakeRewardedAd::FakeRewardedAd(ServiceQueue& queue, std::shared_ptr<CallLog> log, std::string unitId)
    : channel_(queue), log_(std::move(log)), unitId_(std::move(unitId)) {}

// Leaves loaded_ as it is; the ad becomes loaded when the answer from AnswerLoaded is pumped.
void FakeRewardedAd::Load(const AdRequest& request) {
    lastRequest_ = request;
    log_->Record("RewardedLoad " + unitId_ + Describe(request));
}

// The call is recorded even when no ad is loaded. A successful show uses up the load, so another
// one needs a new AnswerLoaded first.
void FakeRewardedAd::Show() {
    log_->Record("RewardedShow " + unitId_);
    if (!loaded_) return;
    loaded_ = false;
    showing_ = true;
}

void FakeRewardedAd::AnswerLoaded() {
    // The queued answer holds the ad weakly: if the game drops it before the pump, the answer does
    // nothing. shared_from_this needs an ad owned by a shared_ptr, as CreateRewardedAd makes it.
    std::weak_ptr<FakeRewardedAd> self = shared_from_this();
    channel_.Post([self] {
        if (auto ad = self.lock()) {
            // Set before the handlers run, so that a handler can call Show at once.
            ad->loaded_ = true;
            ad->OnLoaded.Invoke();
        }
    });
}

void FakeRewardedAd::AnswerFailedToLoad(std::string reason) {
    std::weak_ptr<FakeRewardedAd> self = shared_from_this();
    channel_.Post([self, reason = std::move(reason)] {
        if (auto ad = self.lock()) ad->OnFailedToLoad.Invoke(reason);
    });
}

// Reports the reward without touching showing_; the ad counts as showing until AnswerClosed is
// delivered.
void FakeRewardedAd::AnswerEarned(AdReward reward, AnswerThread thread) {
    if (thread == AnswerThread::Other) {
        // Bypasses the queue, so no pump is needed. The join keeps this ad and the reward alive
        // for the thread, but a handler that waits for the calling thread would never finish.
        std::thread([this, reward] { OnEarnedReward.Invoke(*this, reward); }).join();
        return;
    }
    std::weak_ptr<FakeRewardedAd> self = shared_from_this();
    channel_.Post([self, reward = std::move(reward)] {
        if (auto ad = self.lock()) ad->OnEarnedReward.Invoke(*ad, reward);
    });
}

void FakeRewardedAd::AnswerClosed() {
    std::weak_ptr<FakeRewardedAd> self = shared_from_this();
    channel_.Post([self] {
        if (auto ad = self.lock()) {
            ad->showing_ = false;
            ad->OnClosed.Invoke();
        }
    });
}

// Follows the same load, show and close steps as the rewarded ad, without a reward.
FakeInterstitialAd::FakeInterstitialAd(ServiceQueue& queue, std::shared_ptr<CallLog> log, std::string unitId)
    : channel_(queue), log_(std::move(log)), unitId_(std::move(unitId)) {}

void FakeInterstitialAd::Load(const AdRequest& request) {
    lastRequest_ = request;
    log_->Record("InterstitialLoad " + unitId_ + Describe(request));
}

void FakeInterstitialAd::Show() {
    log_->Record("InterstitialShow " + unitId_);
    if (!loaded_) return;
    loaded_ = false;
    showing_ = true;
}

void FakeInterstitialAd::AnswerLoaded() {
    std::weak_ptr<FakeInterstitialAd> self = shared_from_this();
    channel_.Post([self] {
        if (auto ad = self.lock()) {
            ad->loaded_ = true;
            ad->OnLoaded.Invoke();
        }
    });
}

// Passes on the reason alone; a load that succeeded earlier stays usable.
void FakeInterstitialAd::AnswerFailedToLoad(std::string reason) {
    std::weak_ptr<FakeInterstitialAd> self = shared_from_this();
    channel_.Post([self, reason = std::move(reason)] {
        if (auto ad = self.lock()) ad->OnFailedToLoad.Invoke(reason);
    });
}

void FakeInterstitialAd::AnswerClosed() {
    std::weak_ptr<FakeInterstitialAd> self = shared_from_this();
    channel_.Post([self] {
        if (auto ad = self.lock()) {
            ad->showing_ = false;
            ad->OnClosed.Invoke();
        }
    });
}

FakeAdClient::FakeAdClient(ServiceQueue& queue) : queue_(queue), channel_(queue) {}

// Nothing is reported yet: callbacks collect until AnswerInitialized. With several calls, the last
// pause setting holds.
void FakeAdClient::Initialize(bool pauseWhileShowing, std::function<void()> onInitialized) {
    log_->Record(std::string("Initialize") + (pauseWhileShowing ? " pause" : ""));
    pauseWhileShowing_ = pauseWhileShowing;
    waiting_.push_back(std::move(onInitialized));
}

void FakeAdClient::AnswerInitialized() {
    // Taking the list out means each callback is answered once; an Initialize made after this
    // waits for the next answer.
    auto callbacks = std::move(waiting_);
    waiting_.clear();
    channel_.Post([this, callbacks = std::move(callbacks)] {
        // Set before the callbacks, so they already see IsInitialized() return true.
        initialized_ = true;
        for (auto& cb : callbacks)
            if (cb) cb();
    });
}

std::shared_ptr<RewardedAd> FakeAdClient::CreateRewardedAd(const std::string& unitId) {
    log_->Record("CreateRewarded " + unitId);
    auto ad = std::make_shared<FakeRewardedAd>(queue_, log_, unitId);
    // Stored as a weak pointer in order of creation. A dropped ad keeps its place, so the indexes
    // of later ones do not shift.
    rewarded_.push_back(ad);
    return ad;
}

std::shared_ptr<InterstitialAd> FakeAdClient::CreateInterstitialAd(const std::string& unitId) {
    log_->Record("CreateInterstitial " + unitId);
    auto ad = std::make_shared<FakeInterstitialAd>(queue_, log_, unitId);
    interstitials_.push_back(ad);
    return ad;
}

std::shared_ptr<FakeRewardedAd> FakeAdClient::rewarded(size_t index) const {
    // Null for an index out of range as well as for an ad the game has dropped; rewardedCount()
    // tells the two apart.
    return index < rewarded_.size() ? rewarded_[index].lock() : nullptr;
}

std::shared_ptr<FakeInterstitialAd> FakeAdClient::interstitial(size_t index) const {
    return index < interstitials_.size() ? interstitials_[index].lock() : nullptr;
}

}  // namespace services
