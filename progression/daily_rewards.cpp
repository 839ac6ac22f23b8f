/*
 * Runs the daily gift from its JSON table to the payment. The table is checked once on loading,
 * and two preferences hold the position in the cycle and whether a gift waits. A passing day
 * reaches the listener, which hands it to the dialog if one exists and otherwise just raises the
 * flag, to be found when a dialog starts. Collecting pays the day at the stored position, then
 * advances it and lowers the flag together. The position moves on collecting, not with the
 * calendar, so several uncollected days still leave one gift.
 */
#include "progression/daily_rewards.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "core/clock/time_manager.h"
#include "core/data/table_reading.h"
#include "core/dialogs/dialogs_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "progression/economics_manager.h"
#include "progression/task_ui.h"

// ---- The file

std::unique_ptr<DailyRewardsSO> LoadDailyRewardsTable(std::string_view jsonText) {
    using namespace table_reading;
    // The order must follow the values of CurrencyType, because the refusal below uses the enum
    // value as an index to name the currency.
    constexpr std::array<const char*, 5> kCurrencies = {"Soft", "Hard", "Experience", "LootBox", "Ads"};
    try {
        const json root = json::parse(jsonText);
        const json& days = Need(root, "dailyRewards", "daily rewards");
        // The stored day runs from 0 to 6 and indexes this list directly, so a table of another
        // length is refused.
        if (!days.is_array() || days.size() != size_t(kDailyRewardDays)) {
            Fail("daily rewards.dailyRewards",
                 "expected a list of exactly " + std::to_string(kDailyRewardDays) + " days");
        }
        auto asset = std::make_unique<DailyRewardsSO>();
        asset->name = "DailyRewards";
        for (size_t d = 0; d < days.size(); ++d) {
            const std::string at = "daily rewards.dailyRewards[" + std::to_string(d) + "]";
            if (!days[d].is_array()) Fail(at, "expected a list of rewards");
            std::vector<TaskReward>& day = asset->dailyRewards.emplace_back();
            for (size_t r = 0; r < days[d].size(); ++r) {
                // Builds the path used in error messages: the first reward of the third day is
                // "daily rewards.dailyRewards[2][0]", and its currency adds ".currency". A day
                // with an empty list passes and simply holds no rewards.
                const std::string rat = at + "[" + std::to_string(r) + "]";
                const auto currency =
                    NamedEnum<CurrencyType>(Need(days[d][r], "currency", rat), rat + ".currency", kCurrencies);
                if (currency == CurrencyType::LootBox || currency == CurrencyType::Ads) {
                    Fail(rat + ".currency",
                         std::string(kCurrencies[size_t(currency)]) + " is not paid as a daily reward");
                }
                day.emplace_back(currency, Int(Need(days[d][r], "value", rat), rat + ".value"));
            }
        }
        return asset;
    } catch (const nlohmann::json::exception& e) {
        engine::Debug::LogError(std::string("daily rewards: not a JSON file: ") + e.what());
    } catch (const TableError& e) {
        engine::Debug::LogError(std::string("daily rewards: ") + e.what() + "; no daily gift is shown");
    }
    // Reached after either kind of error; the partly filled asset has already been released by its
    // unique_ptr.
    return nullptr;
}

bool LoadDailyRewardsAssets(engine::AssetDatabase& assets) {
    const std::optional<std::string> text = assets.ReadText("daily_rewards.json");
    if (!text) {
        engine::Debug::LogError("daily rewards: daily_rewards.json is missing; no daily gift is shown");
        return false;
    }
    std::unique_ptr<DailyRewardsSO> table = LoadDailyRewardsTable(*text);
    if (!table) return false;
    assets.Add(std::move(table));
    return true;
}

// ---- The preference keys

namespace daily_rewards {

int RewardedDaysCount(const engine::Prefs& prefs) {
    const int stored = prefs.GetInt(kRewardedDaysCountKey, 0);
    // C++ keeps the sign of the dividend in %, hence the added 7 and second modulo: -1 gives -1,
    // then 6, then 6, while 9 gives 2, then 9, then 2.
    return ((stored % kDailyRewardDays) + kDailyRewardDays) % kDailyRewardDays;
}

void SetRewardedDaysCount(engine::Prefs& prefs, int day) {
    // Wrapping on writing too lets the caller pass today + 1 unchecked: after day 6 it passes 7,
    // and 0 is stored.
    prefs.SetInt(kRewardedDaysCountKey, ((day % kDailyRewardDays) + kDailyRewardDays) % kDailyRewardDays);
}

bool RewardAwaits(const engine::Prefs& prefs) { return prefs.GetInt(kRewardAwaitsKey, 0) != 0; }

void SetRewardAwaits(engine::Prefs& prefs, bool awaits) { prefs.SetInt(kRewardAwaitsKey, awaits ? 1 : 0); }

}  // namespace daily_rewards

namespace {

// Null when no engine is current; the callers then read day 0 and no waiting gift, and skip their
// writes.
engine::Prefs* Prefs() {
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->prefs() : nullptr;
}

void SavePrefs(engine::Prefs& prefs) {
    if (!prefs.Save()) engine::Debug::LogWarning("daily rewards: the preferences could not be written");
}

}  // namespace

// ---- The dialog

namespace Quoravel::UI {

int DailyRewardsDialog::rewardedDaysCount() const {
    const engine::Prefs* prefs = Prefs();
    return prefs ? daily_rewards::RewardedDaysCount(*prefs) : 0;
}

bool DailyRewardsDialog::rewardAwaits() const {
    const engine::Prefs* prefs = Prefs();
    return prefs && daily_rewards::RewardAwaits(*prefs);
}

void DailyRewardsDialog::Start() {
    if (!dialogsManager) {
        // An assigned manager wins, then the nearest one among the ancestors, and last the global
        // instance. The search begins at the parent, so the dialog's own object is not looked at.
        for (engine::Transform* t = transform().parent(); t && !dialogsManager; t = t->parent()) {
            dialogsManager = t->gameObject().GetComponent<UIDialogsManager>();
        }
    }
    if (!dialogsManager) dialogsManager = UIDialogsManager::Instance();
    // Picks up a gift left waiting from before this dialog started, posted after the default
    // delay.
    if (rewardAwaits()) DayPassed();
}

void DailyRewardsDialog::OnEnable() {
    // The flag keeps a repeated enable from adding the tick handler twice.
    if (TimeManager* clock = TimeManager::Instance(); clock && !subscribedClock_) {
        clock->TimerTickEvent.Add(this, &DailyRewardsDialog::OnTimerTick);
        subscribedClock_ = true;
    }
}

void DailyRewardsDialog::OnDisable() {
    if (TimeManager* clock = TimeManager::Instance(); clock && subscribedClock_) {
        clock->TimerTickEvent.Remove(this, &DailyRewardsDialog::OnTimerTick);
    }
    // Lowered even when the clock is gone, so the next enable can subscribe again.
    subscribedClock_ = false;
}

void DailyRewardsDialog::Show() {
    // Opens the way for one payment in this showing. The waiting flag is still checked on
    // collecting, so showing the dialog again without a gift pays nothing.
    collected_ = false;
    UpdateDaysItems();
    UpdateReward();
    AbstractDialog::Show();
}

void DailyRewardsDialog::DayPassed(float delaySeconds) {
    // The flag is saved before the checks below, so the gift outlasts a missing table or manager
    // and is found again at a later Start.
    if (engine::Prefs* prefs = Prefs()) {
        daily_rewards::SetRewardAwaits(*prefs, true);
        SavePrefs(*prefs);
    }
    if (!dailyRewards || dailyRewards->dailyRewards.size() != size_t(kDailyRewardDays)) {
        engine::Debug::LogWarning("daily rewards: no table of seven days, the gift waits unshown");
        return;
    }
    UpdateDaysItems();
    UpdateReward();
    UIDialogsManager* dialogs = dialogsManager.Get();
    if (!dialogs) {
        engine::Debug::LogWarning("daily rewards: UIDialogsManager == null");
        return;
    }
    if (delaySeconds > 0.0f) {
        dialogs->PostDialogWithDelay(*this, delaySeconds);
    } else {
        dialogs->PostDialog(*this);
    }
}

void DailyRewardsDialog::UpdateDaysItems() {
    // With today at 2, items 0 and 1 are faded to 0.3, item 2 gets the active height, and items 3
    // to 6 stay opaque at the normal height.
    const int today = rewardedDaysCount();
    for (size_t i = 0; i < daysItems.size(); ++i) {
        ui::RectTransform* item = daysItems[i].Get();
        if (!item) continue;
        if (auto* group = item->gameObject().GetComponent<ui::CanvasGroup>())
            group->alpha = int(i) < today ? 0.3f : 1.0f;
        item->SetSizeWithCurrentAnchors(ui::Axis::Vertical,
                                        float(int(i) == today ? dayItemHeightActive : dayItemHeightNormal));
    }
}

void DailyRewardsDialog::UpdateReward() {
    // Hidden first, so slots filled for a day with more rewards do not linger on a day with fewer.
    for (const RewardUI& slot : rewards) slot.Hide();
    if (!dailyRewards) return;
    const int today = rewardedDaysCount();
    if (today >= int(dailyRewards->dailyRewards.size())) return;
    const std::vector<TaskReward>& list = dailyRewards->dailyRewards[size_t(today)];
    // Stops at the shorter of the two lists, so neither the rewards nor the slots are read past
    // their end.
    for (size_t j = 0; j < list.size() && j < rewards.size(); ++j) rewards[j].Show(list[j]);
}

void DailyRewardsDialog::OnClickCollect() {
    // One payment per gift: a second tap while the dialog hides pays nothing.
    if (collected_ || !rewardAwaits() || !dailyRewards) return;
    // Read once, before the position advances: the payment, the step to the next day and the event
    // must agree on the same day.
    const int today = rewardedDaysCount();
    if (today >= int(dailyRewards->dailyRewards.size())) return;
    // Set before paying, so a call arriving during the payment or the event below is turned away
    // by the check above.
    collected_ = true;
    if (EconomicsManager* economy = EconomicsManager::Instance()) {
        economy->PayRewards(dailyRewards->dailyRewards[size_t(today)]);
    } else {
        engine::Debug::LogWarning("daily rewards: EconomicsManager == null, the gift is not paid");
    }
    if (engine::Prefs* prefs = Prefs()) {
        // The new position and the lowered flag go out in one save, after the payment.
        daily_rewards::SetRewardedDaysCount(*prefs, today + 1);
        daily_rewards::SetRewardAwaits(*prefs, false);
        SavePrefs(*prefs);
    }
    if (TasksButton* button = tasksButton.Get()) button->ForceButtonUpdate();
    // Passes the day just paid, since the stored position already points at the next one.
    RewardCollectedEvent.Invoke(today);
    if (UIDialogsManager* dialogs = dialogsManager.Get()) dialogs->CloseDialog(this);
}

void DailyRewardsDialog::UpdateTimer(std::chrono::seconds span) {
    // Hours are limited to 0 to 24 and minutes are what remains past the whole hours: 20700 s
    // gives 5 and 345 % 60 = 45, shown as "5:45". A negative span shows "0:0", and minutes below
    // ten get no leading zero.
    const auto hours = std::clamp<long long>(std::chrono::duration_cast<std::chrono::hours>(span).count(), 0, 24);
    const auto minutes =
        std::clamp<long long>(std::chrono::duration_cast<std::chrono::minutes>(span).count() % 60, 0, 60);
    if (localization::LocalizedText* text = nextRewardTimer.Get()) {
        text->SetArguments({std::to_string(hours) + ":" + std::to_string(minutes)});
    }
}

void DailyRewardsDialog::OnTimerTick(std::chrono::seconds left) { UpdateTimer(left); }

}  // namespace Quoravel::UI

// ---- The day listener

void DailyRewardsDayListener::Start() {
    // Subscribed from Start until OnDestroy, not by enabling and disabling, so disabling the
    // component does not detach it.
    if (TimeManager* clock = TimeManager::Instance()) {
        clock->DayPassedEvent.Add(this, &DailyRewardsDayListener::OnDayPassed);
        subscribed_ = true;
    }
}

void DailyRewardsDayListener::OnDestroy() {
    // The handler is removed only if Start managed to add it and the clock still exists.
    if (TimeManager* clock = TimeManager::Instance(); clock && subscribed_) {
        clock->DayPassedEvent.Remove(this, &DailyRewardsDayListener::OnDayPassed);
    }
}

void DailyRewardsDayListener::OnDayPassed() {
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    // With the garage open its dialog takes the gift at once; elsewhere the flag waits for it.
    if (auto* dialog = e->FindObjectOfType<Quoravel::UI::DailyRewardsDialog>(true)) {
        // A dialog already on screen is left as it is; a hidden one raises and saves the flag
        // itself and is posted without the delay.
        if (!dialog->visible) dialog->DayPassed(0.0f);
        return;
    }
    // No dialog exists to do it, so the flag is raised and saved here; the dialog's Start reads it
    // later.
    daily_rewards::SetRewardAwaits(e->prefs(), true);
    SavePrefs(e->prefs());
}
