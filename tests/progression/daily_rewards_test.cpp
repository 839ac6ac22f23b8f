// The daily gift: the seven-day strip, today's rewards, one payment per gift, the cycle's wrap
// after the seventh day, the two preference keys read soundly whatever they hold, and the gift
// waiting from a day that passed outside the garage.

#include "progression/daily_rewards.h"

#include <gtest/gtest.h>

#include "core/clock/time_manager.h"
#include "core/dialogs/dialogs_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/progression/progression_world.h"

namespace {

using Quoravel::UI::DailyRewardsDialog;

// A garage with the daily gift's dialog: seven day items, three reward slots.
struct DailyGarage {
    // Only a reference is held, so a test must declare its World before the garage and keep it
    // alive as long.
    progression_test::World& world;
    // The garage owns the table. The dialog gets only the raw pointer from get(), so the table has
    // to outlive every dialog call that reads rewards.
    std::unique_ptr<DailyRewardsSO> table = LoadDailyRewardsTable(progression_test::AssetText("daily_rewards.json"));
    DailyRewardsDialog* dialog = nullptr;
    UIDialogsManager* dialogs = nullptr;

    // Passing false for withTable leaves the dialog's table pointer null even though the file was
    // still loaded, which is how the last test makes a dialog with nothing to pay.
    explicit DailyGarage(progression_test::World& w, bool withTable = true) : world(w) {
        engine::Engine::ConstructionScope scope(*world.engine);
        engine::GameObject& root = engine::GameObject::Create("Garage");
        // The dialogs manager is in place before the first engine step, because the dialog looks
        // for its queue when it starts.
        dialogs = &root.AddComponent<UIDialogsManager>();
        engine::GameObject& object = ui::CreateUIObject("DailyRewardsDialog", &root.transform());
        ui::CreateUIObject("Content", &object.transform()).SetActive(false);
        dialog = &object.AddComponent<DailyRewardsDialog>();
        dialog->dailyRewards = withTable ? table.get() : nullptr;
        for (int d = 0; d < kDailyRewardDays; ++d) {
            engine::GameObject& day = ui::CreateUIObject("Day" + std::to_string(d), &object.transform());
            // The strip's fading is read back from this group's alpha, so each day item needs one
            // of its own.
            day.AddComponent<ui::CanvasGroup>();
            dialog->daysItems.emplace_back(day.GetComponent<ui::RectTransform>());
        }
        // Three slots are more than some days pay, which lets the strip test check that a spare
        // slot is hidden.
        for (int j = 0; j < 3; ++j) {
            RewardUI slot;
            slot.rewardIcon = &ui::CreateUIObject("Icon", &object.transform()).AddComponent<ui::Image>();
            slot.rewardValue = &ui::CreateUIObject("Value", &object.transform()).AddComponent<ui::Text>();
            dialog->rewards.push_back(slot);
        }
    }
    engine::Prefs& prefs() { return world.engine->prefs(); }
    void Seconds(float s) {
        // Time passes in fixed steps of 0.02 s, fifty to the second, and a fraction of a step is
        // dropped: 4.5 s is 225 steps.
        for (int i = 0; i < int(s * 50.0f); ++i) world.engine->Step(0.02f);
    }
    int Coins() { return world.data->CoinsProperty().GetValue(); }
};

TEST(DailyRewardsFile, TheGamesSevenDaysRiseToTheLastDaysHardCurrencyAndAnyOtherCountIsRefused) {
    const auto table = LoadDailyRewardsTable(progression_test::AssetText("daily_rewards.json"));
    ASSERT_TRUE(table);
    // This has to stop the test on failure, since the lines below index day 6 directly.
    ASSERT_EQ(table->dailyRewards.size(), 7u);
    EXPECT_EQ(table->dailyRewards[0][0].value, 200);
    EXPECT_EQ(table->dailyRewards[6][0].value, 1000);
    EXPECT_EQ(table->dailyRewards[6][1].currency, CurrencyType::Hard);
    EXPECT_EQ(table->dailyRewards[6][1].value, 25);
    // The refused texts have six days, eight days, seven days with a LootBox reward, and no JSON
    // at all. The third shows that the right count alone is not enough.
    for (const char* text :
         {R"({"dailyRewards": [[], [], [], [], [], []]})", R"({"dailyRewards": [[], [], [], [], [], [], [], []]})",
          R"({"dailyRewards": [[], [], [], [], [], [], [{"currency": "LootBox", "value": 1}]]})", "not json"}) {
        // Each text gets a new capture, so the count of one error belongs to that text and not to
        // an earlier one.
        engine::LogCapture log;
        EXPECT_FALSE(LoadDailyRewardsTable(text)) << text;
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1) << text;
    }
}

TEST(DailyRewardsPrefs, TheStoredDayReadsModuloSevenAndAnythingButANumberReadsZero) {
    engine::Prefs prefs{std::filesystem::path()};
    struct Case {
        int stored;
        int day;
    };
    // The result must stay within 0 to 6 for negative counts too, because it picks a day. The C++
    // remainder of -1 by 7 is -1, yet the expected day is 6; -15 also leaves -1 and reads as 6,
    // while 9 reads as 2.
    for (const Case c : {Case{0, 0}, Case{6, 6}, Case{7, 0}, Case{9, 2}, Case{-1, 6}, Case{-15, 6}}) {
        prefs.SetInt(daily_rewards::kRewardedDaysCountKey, c.stored);
        EXPECT_EQ(daily_rewards::RewardedDaysCount(prefs), c.day) << c.stored;
    }
    // Both keys now hold a value of the wrong type, a string and a float. Neither is converted:
    // the float 1.0 does not count as a waiting gift.
    prefs.SetString(daily_rewards::kRewardedDaysCountKey, "three");
    prefs.SetFloat(daily_rewards::kRewardAwaitsKey, 1.0f);
    EXPECT_EQ(daily_rewards::RewardedDaysCount(prefs), 0);
    EXPECT_FALSE(daily_rewards::RewardAwaits(prefs));
    // An integer other than 1 still means that a gift waits.
    prefs.SetInt(daily_rewards::kRewardAwaitsKey, 5);
    EXPECT_TRUE(daily_rewards::RewardAwaits(prefs));
}

TEST(DailyRewards, TheStripFadesCollectedDaysAndEnlargesTodayWithTodaysRewards) {
    progression_test::World world;
    DailyGarage garage(world);
    // The key counts collected gifts, so 2 means that days 0 and 1 are done and index 2 is today.
    garage.prefs().SetInt(daily_rewards::kRewardedDaysCountKey, 2);
    garage.dialog->UpdateDaysItems();
    garage.dialog->UpdateReward();
    for (int i = 0; i < kDailyRewardDays; ++i) {
        ui::RectTransform* item = garage.dialog->daysItems[size_t(i)].Get();
        // Only the days before today are faded; today and the days to come keep full alpha. Height
        // is what singles out today, 304 against 272.
        EXPECT_FLOAT_EQ(item->gameObject().GetComponent<ui::CanvasGroup>()->alpha, i < 2 ? 0.3f : 1.0f) << i;
        EXPECT_FLOAT_EQ(item->sizeDelta.y, i == 2 ? 304.0f : 272.0f) << i;
    }
    // Day 3 pays coins and experience: two slots shown, the third hidden.
    const std::vector<RewardUI>& slots = garage.dialog->rewards;
    EXPECT_EQ(slots[0].rewardValue->text(), "400");
    EXPECT_TRUE(slots[1].rewardValue->gameObject().activeSelf());
    EXPECT_EQ(slots[1].rewardValue->text(), "20");
    EXPECT_FALSE(slots[2].rewardValue->gameObject().activeSelf());
}

TEST(DailyRewards, CollectingPaysOnceAndMovesTheCycleOnWrappingAfterTheSeventhDay) {
    progression_test::World world;
    DailyGarage garage(world);
    garage.Seconds(0.1f);  // the dialog starts and finds its queue
    // A count of 6 makes the seventh day the current one, so collecting should pay 1000 coins and
    // 25 hard currency and then wrap the cycle.
    garage.prefs().SetInt(daily_rewards::kRewardedDaysCountKey, 6);
    garage.dialog->DayPassed(0.0f);
    ASSERT_TRUE(garage.dialog->visible);
    const int coins = garage.Coins();
    const int hard = world.data->HardCurrency().GetValue();
    int saves = 0;
    // The counter is attached after the dialog is shown, so it counts the saves made from the
    // collecting onwards.
    world.data->OnAfterSave.Add([&] { ++saves; });
    garage.dialog->OnClickCollect();
    garage.dialog->OnClickCollect();  // a second tap while the dialog hides
    EXPECT_EQ(garage.Coins(), coins + 1000);
    EXPECT_EQ(world.data->HardCurrency().GetValue(), hard + 25);
    // The save must be complete before the counter is read, or the check could run ahead of it.
    world.data->WaitForPendingSave();
    EXPECT_EQ(saves, 1);
    // The wrapped value itself is stored: after the seventh gift the key holds 0, not 7.
    EXPECT_EQ(garage.prefs().GetInt(daily_rewards::kRewardedDaysCountKey), 0);
    EXPECT_FALSE(daily_rewards::RewardAwaits(garage.prefs()));
    EXPECT_FALSE(garage.dialog->visible);
    // The prefs reach the file at once: a crash now does not give the gift again.
    engine::Prefs reread(garage.prefs().File());
    // The default of -1 tells a stored 0 from a key that never reached the file.
    EXPECT_EQ(reread.GetInt(daily_rewards::kRewardedDaysCountKey, -1), 0);

    // The next day's strip starts again: the first day enlarged, none faded.
    garage.dialog->DayPassed(0.0f);
    EXPECT_FLOAT_EQ(garage.dialog->daysItems[0]->sizeDelta.y, 304.0f);
    for (const auto& item : garage.dialog->daysItems)
        EXPECT_FLOAT_EQ(item->gameObject().GetComponent<ui::CanvasGroup>()->alpha, 1.0f);
    garage.dialog->OnClickCollect();
    // The second gift adds the first day's 200 coins to the 1000 already paid, which shows that
    // the wrapped count also selects the reward.
    EXPECT_EQ(garage.Coins(), coins + 1000 + 200);
    EXPECT_EQ(garage.prefs().GetInt(daily_rewards::kRewardedDaysCountKey), 1);
}

TEST(DailyRewards, AWaitingGiftShowsFiveSecondsAfterTheGarageStartsAndNoneShowsWithoutOne) {
    for (const bool waiting : {true, false}) {
        progression_test::World world;
        // The flag is written before the dialog's first step, so the dialog finds it already set
        // when it starts.
        world.engine->prefs().SetInt(daily_rewards::kRewardAwaitsKey, waiting ? 1 : 0);
        DailyGarage garage(world);
        // The two checks stand on either side of the five-second delay, at 4.5 s and 5.5 s of
        // engine time.
        garage.Seconds(4.5f);
        EXPECT_FALSE(garage.dialog->visible) << waiting;
        garage.Seconds(1.0f);
        EXPECT_EQ(garage.dialog->visible, waiting);
    }
}

TEST(DailyRewards, ADayPassingInARunLeavesTheGiftForTheNextGarageAndOneInTheGarageShowsAtOnce) {
    progression_test::World world;
    {
        engine::Engine::ConstructionScope scope(*world.engine);
        engine::GameObject::Create("TimeManager").AddComponent<TimeManager>();
        engine::GameObject::Create("DailyRewardsDayListener").AddComponent<DailyRewardsDayListener>();
    }
    // One step lets the time manager and the listener start before the event is raised; an event
    // raised earlier could find nobody listening.
    world.engine->Step(0.02f);
    TimeManager::Instance()->DayPassedEvent.Invoke();  // in a run: no garage
    EXPECT_TRUE(daily_rewards::RewardAwaits(world.engine->prefs()));

    DailyGarage garage(world);
    garage.Seconds(5.5f);
    ASSERT_TRUE(garage.dialog->visible);
    garage.dialog->OnClickCollect();
    // The dialog gets a second to finish hiding, so the next day's event meets a closed dialog.
    garage.Seconds(1.0f);
    EXPECT_FALSE(garage.dialog->visible);
    TimeManager::Instance()->DayPassedEvent.Invoke();  // the garage is open
    // No step runs between the event and this check, so with the garage open the dialog must show
    // within the event call itself.
    EXPECT_TRUE(garage.dialog->visible);
}

TEST(DailyRewards, WithoutSevenDaysTheGiftWaitsUnshownAndIsNotLost) {
    progression_test::World world;
    DailyGarage garage(world, false);
    garage.Seconds(0.1f);
    // The capture opens after the start-up steps, so the message looked for must come from
    // DayPassed.
    engine::LogCapture log;
    garage.dialog->DayPassed(0.0f);
    EXPECT_FALSE(garage.dialog->visible);
    EXPECT_TRUE(log.Contains("no table of seven days"));
    const int coins = garage.Coins();
    // Collecting from a dialog that was never shown must neither pay nor clear the waiting flag,
    // or the gift would be gone without a payment.
    garage.dialog->OnClickCollect();
    EXPECT_EQ(garage.Coins(), coins);
    EXPECT_TRUE(daily_rewards::RewardAwaits(garage.prefs()));
}

}  // namespace
