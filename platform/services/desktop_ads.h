#pragma once
// The ad client a desktop player gets. Requests fill at a configurable rate after a configurable
// latency (seeded, so a run is repeatable), and every request is logged with what it carried.
// Showing an ad opens a full-screen advert panel with a countdown: the game is paused (time scale
// 0) until the panel closes, and a rewarded ad pays only when its countdown has run out. Closing
// the panel early pays nothing. The panel's state is exposed for the interface to draw; the
// countdown runs on real time, since game time stands still meanwhile.

#include <filesystem>
#include <memory>

#include "platform/services/ads.h"
#include "platform/services/service_queue.h"

namespace services {

struct DesktopAdConfig {
    float fillRate = 1.0f;             // 0..1, share of requests that get an ad
    float initSeconds = 0.5f;          // real seconds before the client reports it is ready
    float loadSeconds = 1.0f;          // real seconds before a request answers
    float rewardedSeconds = 15.0f;     // countdown of a rewarded advert
    float interstitialSeconds = 5.0f;  // countdown of an interstitial advert
    uint64_t seed = 1;                 // fill decisions
    AdReward reward{"reward", 1.0};    // what a watched rewarded advert pays
};

// What the advert panel shows.
struct AdPanelState {
    bool visible = false;
    bool rewarded = false;  // a rewarded advert (pays when the countdown ends) or an interstitial
    std::string unitId;
    float secondsLeft = 0.0f;
};

class DesktopAdClient : public AdClient {
public:
    // Requests are logged to "ad_requests.jsonl" in `dataFolder` (one JSON line each).
    DesktopAdClient(ServiceQueue& queue, std::filesystem::path dataFolder, DesktopAdConfig config = {});
    ~DesktopAdClient() override;

    void Initialize(bool pauseWhileShowing, std::function<void()> onInitialized) override;
    bool IsInitialized() const override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) override;
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& unitId) override;

    const AdPanelState& panel() const;
    // The player closes the advert panel. Before a rewarded countdown has ended this pays
    // nothing; either way the ad's closed notification follows and the game resumes.
    void ClosePanel();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace services
