#pragma once
// The ad-network client the game talks to: one start-up, rewarded ads that pay for watching and
// interstitials between runs. Every answer (initialised, loaded, failed, earned, closed) arrives
// as a notification on the main thread, in the pump of a later frame, never inside the call that
// asked for it. Ad objects are shared: an answer still on its way to an ad that the game has
// dropped is simply not delivered.
//
// Two implementations: DesktopAdClient (a player on a desktop; an in-game advert panel) and
// FakeAdClient (tests, answers on command).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/event.h"

namespace services {

// What every ad request carries.
struct AdRequest {
    std::vector<std::string> testDevices;
    std::map<std::string, std::string> extras;  // e.g. "npa" = "1" for non-personalised ads
    bool childDirected = false;
};

// What watching a rewarded ad pays, as the network describes it; the game passes it on unread.
struct AdReward {
    std::string type;
    double amount = 0.0;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual const std::string& unitId() const = 0;
    // Starts loading; OnLoaded or OnFailedToLoad answers.
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows a loaded ad (an ad that is not loaded logs and does nothing). OnEarnedReward comes
    // only when the player watched to the end; OnClosed always ends a showing. A shown ad is no
    // longer loaded.
    virtual void Show() = 0;

    engine::Event<> OnLoaded;
    engine::Event<const std::string&> OnFailedToLoad;  // the network's reason
    engine::Event<RewardedAd&, const AdReward&> OnEarnedReward;
    engine::Event<> OnClosed;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual const std::string& unitId() const = 0;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    engine::Event<> OnLoaded;
    engine::Event<const std::string&> OnFailedToLoad;
    engine::Event<> OnClosed;
};

class AdClient {
public:
    virtual ~AdClient() = default;
    // Starts the client; `onInitialized` runs once it is ready. `pauseWhileShowing` asks for the
    // game to be paused while an ad covers it, where the platform can do that (the desktop
    // stand-in always pauses).
    virtual void Initialize(bool pauseWhileShowing, std::function<void()> onInitialized) = 0;
    virtual bool IsInitialized() const = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& unitId) = 0;
};

}  // namespace services
