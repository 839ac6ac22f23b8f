/*
 * Plays an ad network with timers. One Core holds the start-up countdown, the pending loads and
 * the single advert panel, and its Tick runs all three down. Ads hold the Core weakly, and the
 * callbacks they leave in it hold the ad weakly, so either side may go first: Load and Show do
 * nothing once the client is gone, and an answer for a dropped ad is discarded. A load must be
 * filled before Show can open the panel, and closing the panel sends the ad's final notifications.
 */
#include "platform/services/desktop_ads.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/services/service_files.h"

namespace services {

struct DesktopAdClient::Core {
    Core(ServiceQueue& queue, std::filesystem::path folder, DesktopAdConfig cfg)
        : channel(queue), dataFolder(std::move(folder)), config(cfg), rng(cfg.seed) {
        // The callback captures this, so a Core has to stay at one address; the client creates it
        // in place and shares it.
        channel.Tick([this](float dt) { Tick(dt); });
    }
    ~Core() {
        // Without this, a client destroyed with an advert open would leave the game at time scale
        // 0. The panel's end callback is not run.
        if (panel.visible) engine::Time::SetTimeScale(savedTimeScale);
    }

    struct PendingLoad {
        float secondsLeft;
        std::function<void(bool filled)> finish;
    };

    ServiceChannel channel;
    std::filesystem::path dataFolder;
    DesktopAdConfig config;
    engine::Rng rng;
    bool initialized = false;
    bool initializing = false;
    float initLeft = 0.0f;
    std::vector<std::function<void()>> onInitialized;
    std::vector<PendingLoad> loads;
    std::vector<PendingLoad> finished;  // scratch, reused every frame
    AdPanelState panel;
    std::function<void(bool completed)> panelEnd;
    float savedTimeScale = 1.0f;

    void Tick(float dt) {
        if (initializing) {
            initLeft -= dt;
            if (initLeft <= 0.0f) {
                initializing = false;
                initialized = true;
                engine::Debug::Log("ads: client ready");
                // Moved to a local list first, so a callback that calls Initialize again does not
                // change the vector being walked.
                auto callbacks = std::move(onInitialized);
                onInitialized.clear();
                for (auto& cb : callbacks)
                    if (cb) cb();
            }
        }
        if (!loads.empty()) {
            // The index moves on only when nothing was erased, because erasing shifts the next
            // load into place i. Loads finishing in the same tick keep their request order.
            for (size_t i = 0; i < loads.size();) {
                loads[i].secondsLeft -= dt;
                if (loads[i].secondsLeft <= 0.0f) {
                    finished.push_back(std::move(loads[i]));
                    loads.erase(loads.begin() + ptrdiff_t(i));
                } else {
                    ++i;
                }
            }
            // A finished load may start another (a failed ad is often asked for again at once).
            for (PendingLoad& load : finished) {
                // A rate of 1 or more fills without drawing a random number. At 0.25, a draw of
                // 0.4 answers with no fill.
                const bool filled = config.fillRate >= 1.0f || rng.Value() < config.fillRate;
                // A load started from this callback joins loads with its full wait and first
                // counts down in the next Tick.
                load.finish(filled);
            }
            finished.clear();
        }
        if (panel.visible) {
            panel.secondsLeft -= dt;
            if (panel.secondsLeft <= 0.0f) {
                panel.secondsLeft = 0.0f;
                // Already inside the tick, so the end callback can run directly instead of being
                // posted.
                Close(true);
            }
        }
    }

    void LogRequest(const char* kind, const std::string& unitId, const AdRequest& request) {
        const auto npa = request.extras.find("npa");
        engine::Debug::Log(std::string("ads: ") + kind + " request for unit \"" + unitId + "\" (npa " +
                           (npa == request.extras.end() ? "unset" : npa->second) +
                           (request.childDirected ? ", child-directed" : "") + ", " +
                           std::to_string(request.testDevices.size()) + " test devices)");
        nlohmann::ordered_json line;
        line["kind"] = kind;
        line["unit"] = unitId;
        line["extras"] = request.extras;
        line["childDirected"] = request.childDirected;
        line["testDevices"] = request.testDevices;
        // The file line is best effort: a failed folder or write does not stop the request. The
        // replace handler matters because dump would otherwise throw on strings that are not valid
        // UTF-8.
        if (EnsurePrivateFolder(dataFolder)) {
            (void)AppendLine(dataFolder / "ad_requests.jsonl",
                             line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
    }

    bool Open(bool rewarded, const std::string& unitId, std::function<void(bool)> end) {
        // Besides keeping one panel at a time, this protects savedTimeScale: a second opening
        // would save the paused 0 and the game would never resume.
        if (panel.visible) {
            engine::Debug::LogWarning("ads: an advert is already on screen; \"" + unitId + "\" not shown");
            return false;
        }
        panel.visible = true;
        panel.rewarded = rewarded;
        panel.unitId = unitId;
        panel.secondsLeft = rewarded ? config.rewardedSeconds : config.interstitialSeconds;
        panelEnd = std::move(end);
        savedTimeScale = engine::Time::timeScale();
        engine::Time::SetTimeScale(0.0f);
        return true;
    }

    // Hides the panel and resumes the game; the closing notification comes through `deliver`.
    void Close(bool completed, bool deliverNow = true) {
        // Makes a repeated close harmless, so the end callback runs at most once per showing.
        if (!panel.visible) return;
        panel.visible = false;
        engine::Time::SetTimeScale(savedTimeScale);
        // The panel is hidden, the time scale restored and the callback taken out before it runs,
        // because the callback may show another ad, which opens the panel again and stores its own
        // callback and time scale.
        auto end = std::move(panelEnd);
        panelEnd = nullptr;
        if (!end) return;
        if (deliverNow) {
            end(completed);
        } else {
            // A close from outside the tick is posted, so the ad's handlers do not run inside the
            // caller's call.
            channel.Post([end = std::move(end), completed] { end(completed); });
        }
    }
};

namespace {

// Shared by both kinds of ad: loading through the core's timers, the loaded flag, showing.
template <class Interface>
class DesktopAd : public Interface, public std::enable_shared_from_this<DesktopAd<Interface>> {
public:
    DesktopAd(std::weak_ptr<DesktopAdClient::Core> core, std::string unitId)
        : core_(std::move(core)), unitId_(std::move(unitId)) {}

    const std::string& unitId() const override { return unitId_; }
    bool IsLoaded() const override { return loaded_; }

    void Load(const AdRequest& request) override {
        auto core = core_.lock();
        if (!core) return;
        core->LogRequest(kRewarded ? "rewarded" : "interstitial", unitId_, request);
        // Weak, so a pending load does not keep a dropped ad alive. shared_from_this needs the ad
        // to be owned by a shared_ptr, as the client's Create methods ensure.
        std::weak_ptr<DesktopAd> self = this->shared_from_this();
        core->loads.push_back({core->config.loadSeconds, [self](bool filled) {
                                   auto ad = self.lock();
                                   if (!ad) return;
                                   if (filled) {
                                       // Set before the event, so a handler may call Show at once.
                                       ad->loaded_ = true;
                                       ad->OnLoaded.Invoke();
                                   } else {
                                       ad->OnFailedToLoad.Invoke(std::string("no fill"));
                                   }
                               }});
    }

    void Show() override {
        auto core = core_.lock();
        if (!core) return;
        if (!loaded_) {
            engine::Debug::LogWarning("ads: \"" + unitId_ + "\" is not loaded; nothing shown");
            return;
        }
        std::weak_ptr<DesktopAd> self = this->shared_from_this();
        // Copied into the callback, which then needs nothing from the Core when the panel closes.
        const AdReward reward = core->config.reward;
        if (!core->Open(kRewarded, unitId_, [self, reward](bool completed) {
                auto ad = self.lock();
                if (!ad) return;
                // Must be a compile-time test: InterstitialAd has no OnEarnedReward, so an
                // ordinary if would not compile. The reward is sent before the closed event.
                if constexpr (kRewarded) {
                    if (completed) ad->OnEarnedReward.Invoke(*ad, reward);
                }
                ad->OnClosed.Invoke();
            })) {
            return;
        }
        // Cleared only once the panel has opened, so an ad refused because another is showing
        // stays loaded and can be shown later.
        loaded_ = false;
    }

private:
    static constexpr bool kRewarded = std::is_same_v<Interface, RewardedAd>;
    std::weak_ptr<DesktopAdClient::Core> core_;
    std::string unitId_;
    bool loaded_ = false;
};

}  // namespace

DesktopAdClient::DesktopAdClient(ServiceQueue& queue, std::filesystem::path dataFolder, DesktopAdConfig config)
    : core_(std::make_shared<Core>(queue, std::move(dataFolder), config)) {}

DesktopAdClient::~DesktopAdClient() = default;

void DesktopAdClient::Initialize(bool /*pauseWhileShowing*/, std::function<void()> onInitialized) {
    // Queued first in both cases, so a call made during start-up shares the one answer.
    core_->onInitialized.push_back(std::move(onInitialized));
    if (core_->initialized) {
        // Already up: answer in the next pump like any other notification.
        auto callbacks = std::move(core_->onInitialized);
        core_->onInitialized.clear();
        core_->channel.Post([callbacks = std::move(callbacks)] {
            for (auto& cb : callbacks)
                if (cb) cb();
        });
        return;
    }
    // A second call while starting leaves the running countdown alone.
    if (!core_->initializing) {
        core_->initializing = true;
        core_->initLeft = core_->config.initSeconds;
        engine::Debug::Log("ads: starting the client");
    }
}

bool DesktopAdClient::IsInitialized() const { return core_->initialized; }

std::shared_ptr<RewardedAd> DesktopAdClient::CreateRewardedAd(const std::string& unitId) {
    return std::make_shared<DesktopAd<RewardedAd>>(core_, unitId);
}

std::shared_ptr<InterstitialAd> DesktopAdClient::CreateInterstitialAd(const std::string& unitId) {
    return std::make_shared<DesktopAd<InterstitialAd>>(core_, unitId);
}

const AdPanelState& DesktopAdClient::panel() const { return core_->panel; }

// Counts as not completed, so a rewarded ad pays nothing, and the closed event is posted.
void DesktopAdClient::ClosePanel() { core_->Close(false, false); }

}  // namespace services
