#pragma once
// A scripted ad client for tests: it records every call and answers only when the test says so.
// Answers go through the service queue like a real client's (they arrive in the next pump); the
// earned-reward answer can instead come from a second thread, as some networks deliver it.

#include <memory>
#include <vector>

#include "platform/services/ads.h"
#include "platform/services/call_log.h"
#include "platform/services/service_queue.h"

namespace services {

enum class AnswerThread { Main, Other };

class FakeRewardedAd : public RewardedAd, public std::enable_shared_from_this<FakeRewardedAd> {
public:
    FakeRewardedAd(ServiceQueue& queue, std::shared_ptr<CallLog> log, std::string unitId);
    const std::string& unitId() const override { return unitId_; }
    void Load(const AdRequest& request) override;
    bool IsLoaded() const override { return loaded_; }
    void Show() override;

    void AnswerLoaded();
    void AnswerFailedToLoad(std::string reason);
    // With AnswerThread::Other the handlers run on a fresh thread before this returns.
    void AnswerEarned(AdReward reward, AnswerThread thread = AnswerThread::Main);
    void AnswerClosed();

    const AdRequest& lastRequest() const { return lastRequest_; }
    bool showing() const { return showing_; }

private:
    ServiceChannel channel_;
    std::shared_ptr<CallLog> log_;
    std::string unitId_;
    AdRequest lastRequest_;
    bool loaded_ = false;
    bool showing_ = false;
};

class FakeInterstitialAd : public InterstitialAd, public std::enable_shared_from_this<FakeInterstitialAd> {
public:
    FakeInterstitialAd(ServiceQueue& queue, std::shared_ptr<CallLog> log, std::string unitId);
    const std::string& unitId() const override { return unitId_; }
    void Load(const AdRequest& request) override;
    bool IsLoaded() const override { return loaded_; }
    void Show() override;

    void AnswerLoaded();
    void AnswerFailedToLoad(std::string reason);
    void AnswerClosed();

    const AdRequest& lastRequest() const { return lastRequest_; }
    bool showing() const { return showing_; }

private:
    ServiceChannel channel_;
    std::shared_ptr<CallLog> log_;
    std::string unitId_;
    AdRequest lastRequest_;
    bool loaded_ = false;
    bool showing_ = false;
};

class FakeAdClient : public AdClient {
public:
    explicit FakeAdClient(ServiceQueue& queue);

    void Initialize(bool pauseWhileShowing, std::function<void()> onInitialized) override;
    bool IsInitialized() const override { return initialized_; }
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) override;
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& unitId) override;

    // Reports the client ready to every Initialize so far.
    void AnswerInitialized();

    // The ads made so far that the game still holds (null when dropped).
    std::shared_ptr<FakeRewardedAd> rewarded(size_t index) const;
    std::shared_ptr<FakeInterstitialAd> interstitial(size_t index) const;
    size_t rewardedCount() const { return rewarded_.size(); }
    size_t interstitialCount() const { return interstitials_.size(); }
    bool pauseWhileShowing() const { return pauseWhileShowing_; }

    CallLog& log() { return *log_; }

private:
    ServiceQueue& queue_;
    ServiceChannel channel_;
    std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
    bool initialized_ = false;
    bool pauseWhileShowing_ = false;
    std::vector<std::function<void()>> waiting_;
    std::vector<std::weak_ptr<FakeRewardedAd>> rewarded_;
    std::vector<std::weak_ptr<FakeInterstitialAd>> interstitials_;
};

}  // namespace services
