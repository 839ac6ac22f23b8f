#pragma once
// The daily gift: a cycle of seven days, each with its rewards. When a day passes (the game
// clock's daily boundary) a gift waits; the garage shows the seven days (collected ones faded,
// today's enlarged) and today's rewards, and collecting pays them and moves the cycle on by one,
// starting again after the seventh. The position and the waiting flag are this device's
// preferences, not the save's.

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/data/rewards.h"
#include "core/dialogs/abstract_dialog.h"
#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "progression/reward_ui.h"

namespace localization {
class LocalizedText;
}
namespace engine {
class Prefs;
}
namespace ui {
class CanvasGroup;
class RectTransform;
}  // namespace ui
class UIDialogsManager;
class TasksButton;

inline constexpr int kDailyRewardDays = 7;

struct DailyRewardsSO : engine::DataAsset {
    std::vector<std::vector<TaskReward>> dailyRewards;  // one list per day of the cycle
};

// Null (logged) when the text is not a daily rewards file of exactly seven days whose rewards the
// economy pays (coins, hard currency, experience).
std::unique_ptr<DailyRewardsSO> LoadDailyRewardsTable(std::string_view jsonText);
// Reads "daily_rewards.json" into the asset database; false (logged) when missing or refused.
bool LoadDailyRewardsAssets(engine::AssetDatabase& assets);

// The two preference keys. A stored day outside 0..6 reads modulo 7 (the mathematical one, so
// -1 is day 6); a value that is not a number reads 0.
namespace daily_rewards {
inline constexpr const char* kRewardedDaysCountKey = "rewardedDaysCount";
inline constexpr const char* kRewardAwaitsKey = "rewardAwaits";
int RewardedDaysCount(const engine::Prefs& prefs);
void SetRewardedDaysCount(engine::Prefs& prefs, int day);
bool RewardAwaits(const engine::Prefs& prefs);
void SetRewardAwaits(engine::Prefs& prefs, bool awaits);
}  // namespace daily_rewards

namespace Quoravel::UI {

class DailyRewardsDialog : public AbstractDialog {
public:
    static constexpr float kPostDelaySeconds = 5.0f;  // game time after the garage starts

    engine::Ref<TasksButton> tasksButton;  // refreshed after collecting
    int dayItemHeightNormal = 272;
    int dayItemHeightActive = 304;
    std::vector<RewardUI> rewards;
    engine::Ref<localization::LocalizedText> nextRewardTimer;  // one argument: "hours:minutes"
    std::vector<engine::Ref<ui::RectTransform>> daysItems;     // seven, each with a canvas group
    const DailyRewardsSO* dailyRewards = nullptr;
    engine::Ref<UIDialogsManager> dialogsManager;

    // Raised after a collect, with the day paid.
    engine::Event<int> RewardCollectedEvent;

    int rewardedDaysCount() const;
    bool rewardAwaits() const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Show() override;

    // A gift waits: the flag is set, the strip and today's rewards filled, and the dialog posted
    // after `delaySeconds` of game time (at once for 0). Nothing without seven days of rewards.
    void DayPassed(float delaySeconds = kPostDelaySeconds);
    void UpdateDaysItems();
    void UpdateReward();
    // Pays today's rewards once per showing and moves the cycle on.
    void OnClickCollect();
    void UpdateTimer(std::chrono::seconds span);

private:
    void OnTimerTick(std::chrono::seconds left);
    bool collected_ = false;
    bool subscribedClock_ = false;
};

}  // namespace Quoravel::UI

// In "MainScene": a day that passes anywhere (a run, the intro) leaves a gift waiting; with the
// garage open its dialog comes at once.
class DailyRewardsDayListener : public engine::Component {
public:
    void Start() override;
    void OnDestroy() override;

private:
    void OnDayPassed();
    bool subscribed_ = false;
};
