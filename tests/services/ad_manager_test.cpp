// The ad manager in the whole game, over the scripted ad client: when the network starts and
// what every request carries, rewards paid from the main loop once focus is back (and never from
// the network's own thread or twice), the no-ads toast, the interstitial of every third game
// over, and what goes wrong on the network's side.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/dialogs/dialogs_manager.h"
#include "platform/ui/canvas.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"
#include "services/ads/ads_settings.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "services/notifications/notification_banner_view.h"
#include "services/notifications/notification_manager.h"
#include "tests/services/service_game.h"
#include "tests/support/screen_texts.h"
#include "tests/support/temp_dir.h"

namespace {

using services_test::ServiceGame;

struct Paid {
    int count = 0;
    services::AdReward reward;
    AdManager::RewardCallback Callback() {
        return [this](const services::RewardedAd&, const services::AdReward& r) {
            ++count;
            reward = r;
        };
    }
};

TEST(AdManager, StartsOnceOnTheGarageAndEveryRequestCarriesTheSettingReadAtStart) {
    testing_support::TempDir folder;
    // An earlier session turned personalised ads off.
    ServiceGame game(folder.path(), [](ServiceGame& g) { g.engine.prefs().SetInt(AdManager::kPersonalizedAdsKey, 0); });
    EXPECT_EQ(game.ads.log().Count("Initialize"), 1);
    EXPECT_TRUE(game.ads.pauseWhileShowing());
    // The garage loads again before the client is ready: no second start.
    SceneController::Instance()->AfterSceneLoad.Invoke(SceneNamesEnum::Garage);
    EXPECT_EQ(game.ads.log().Count("Initialize"), 1);
    // Turned on again in the settings: this session keeps what it read.
    game.engine.prefs().SetInt(AdManager::kPersonalizedAdsKey, 1);
    game.AdsReady();
    EXPECT_EQ(game.Ads().npaValue(), "1");
    ASSERT_NE(game.ads.rewarded(0), nullptr);
    ASSERT_NE(game.ads.interstitial(0), nullptr);
    for (const services::AdRequest* request :
         {&game.ads.rewarded(0)->lastRequest(), &game.ads.interstitial(0)->lastRequest()}) {
        EXPECT_EQ(request->extras.at("npa"), "1");
        EXPECT_TRUE(request->childDirected);
    }
    EXPECT_EQ(game.ads.rewarded(0)->unitId(), "tarnwick-desktop-rewarded");
    EXPECT_EQ(game.ads.interstitial(0)->unitId(), "tarnwick-desktop-interstitial");
}

// A reward earned in the background, told from the network's own thread, is paid once, a
// quarter second after the game has focus again; the closed ad is replaced.
TEST(AdManager, PaysAWatchedAdOnceAQuarterSecondAfterFocusReturns) {
    testing_support::TempDir folder;
    ServiceGame game(folder.path());
    game.AdsReady();
    Paid paid;
    ASSERT_TRUE(game.Ads().ShowRewardedAd(paid.Callback()));
    auto ad = game.ads.rewarded(0);
    ASSERT_TRUE(ad && ad->showing());
    game.engine.SetFocus(false);
    ad->AnswerEarned({"coins", 5.0}, services::AnswerThread::Other);
    ad->AnswerEarned({"coins", 5.0}, services::AnswerThread::Other);  // told twice for one showing
    ad->AnswerClosed();
    game.Seconds(2.0f);
    EXPECT_EQ(paid.count, 0) << "paid while the game was in the background";
    EXPECT_EQ(game.ads.rewardedCount(), 2u) << "the closed ad is replaced";
    game.engine.SetFocus(true);
    game.Seconds(0.2f);
    EXPECT_EQ(paid.count, 0);
    game.Seconds(0.1f);
    EXPECT_EQ(paid.count, 1);
    EXPECT_EQ(paid.reward.type, "coins");
    EXPECT_EQ(paid.reward.amount, 5.0);
    game.Seconds(1.0f);
    EXPECT_EQ(paid.count, 1);
}

TEST(AdManager, AnAdClosedEarlyPaysNothingAndIsReplaced) {
    testing_support::TempDir folder;
    ServiceGame game(folder.path());
    game.AdsReady();
    Paid paid;
    ASSERT_TRUE(game.Ads().ShowRewardedAd(paid.Callback()));
    EXPECT_TRUE(game.Ads().rewardedAdVisible());
    game.ads.rewarded(0)->AnswerClosed();
    game.Seconds(1.0f);
    EXPECT_EQ(paid.count, 0);
    EXPECT_FALSE(game.Ads().rewardedAdVisible());
    EXPECT_EQ(game.ads.log().Count("RewardedLoad"), 2);
}

// Before the network is up, and with no ad to fill (a 0 % fill): the toast, no reward, and the
// next showing asks again; the ad that then comes pays the caller who is waiting.
TEST(AdManager, WithNoAdReadyThePlayerSeesTheToastAndALaterAdPays) {
    testing_support::TempDir folder;
    ServiceGame game(folder.path());
    engine::LogCapture log;
    Paid paid;
    EXPECT_FALSE(game.Ads().ShowRewardedAd(paid.Callback()));
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Ads rewardedAd == null"), 1);
    Toast* toast = UIDialogsManager::Instance()->toast.Get();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->visible);
    game.Frame();
    const ui::Text* text = toast->description->gameObject().GetComponent<ui::Text>();
    EXPECT_EQ(text->text(), localization::LocalizedString(AdManager::kNoAdsToast).Value());
    EXPECT_FALSE(text->text().empty());
    game.Seconds(3.5f);
    EXPECT_FALSE(toast->visible);

    game.ads.AnswerInitialized();
    game.Frame();
    const size_t before = game.ads.rewardedCount();
    game.ads.rewarded(before - 1)->AnswerFailedToLoad("no fill");
    game.Frame();
    EXPECT_FALSE(game.Ads().ShowRewardedAd(paid.Callback()));
    EXPECT_TRUE(toast->visible);
    ASSERT_EQ(game.ads.rewardedCount(), before + 1) << "a later request";
    auto ad = game.ads.rewarded(before);
    ad->AnswerLoaded();
    game.Frame();
    ASSERT_TRUE(game.Ads().ShowRewardedAd(paid.Callback()));
    ad->AnswerEarned({"box", 1.0});
    ad->AnswerClosed();
    game.Seconds(0.5f);
    EXPECT_EQ(paid.count, 1);
}

TEST(AdManager, ARewardWhoseCallerIsGoneIsDroppedAndABadAmountIsPassedOnAsNone) {
    testing_support::TempDir folder;
    ServiceGame game(folder.path());
    game.AdsReady();
    engine::LogCapture log;
    Paid paid;
    engine::GameObject* dialog = nullptr;
    {
        engine::Engine::ConstructionScope scope(game.engine);
        dialog = &engine::GameObject::Create("SlotDialog");
    }
    ASSERT_TRUE(game.Ads().ShowRewardedAd(paid.Callback(), dialog));
    auto ad = game.ads.rewarded(0);
    ad->AnswerEarned({"box", 1.0});
    ad->AnswerClosed();
    game.Frame();
    game.Frame();
    game.engine.Destroy(dialog);  // the caller's scene goes within the quarter second
    game.Seconds(0.5f);
    EXPECT_EQ(paid.count, 0);
    EXPECT_EQ(log.Count("the reward's caller is gone"), 1);

    auto next = game.ads.rewarded(1);
    next->AnswerLoaded();
    game.Frame();
    ASSERT_TRUE(game.Ads().ShowRewardedAd(paid.Callback()));
    next->AnswerEarned({"box", std::numeric_limits<double>::quiet_NaN()});
    game.Seconds(0.5f);
    EXPECT_EQ(paid.count, 1);
    EXPECT_EQ(paid.reward.amount, 0.0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "not a number"), 1);
}

// Every third game over shows the interstitial; each shown one is replaced when it closes, so
// the sixth shows one too. With "no ads" bought nothing is shown or counted.
TEST(AdManager, EveryThirdGameOverShowsAnInterstitialUnlessNoAdsWasBought) {
    testing_support::TempDir folder;
    ServiceGame game(folder.path());
    game.AdsReady();
    int shown = 0;
    for (int gameOver = 1; gameOver <= 6; ++gameOver) {
        game.Ads().ShowInterstitialWithDelay(1.0f);
        game.Seconds(0.9f);
        EXPECT_EQ(game.ads.log().Count("InterstitialShow"), shown) << "before its second, game over " << gameOver;
        game.Seconds(0.2f);
        if (gameOver % 3 == 0) {
            ++shown;
            auto ad = game.ads.interstitial(size_t(shown - 1));
            ASSERT_TRUE(ad && ad->showing()) << gameOver;
            ad->AnswerClosed();
            game.Frame();
            ASSERT_EQ(game.ads.interstitialCount(), size_t(shown + 1)) << "a new one is asked for at once";
            game.ads.interstitial(size_t(shown))->AnswerLoaded();
            game.Frame();
        }
        EXPECT_EQ(game.ads.log().Count("InterstitialShow"), shown) << gameOver;
    }
    game.Data().SetNoAds(true);
    for (int i = 0; i < 3; ++i) game.Ads().ShowInterstitial();
    EXPECT_EQ(game.ads.log().Count("InterstitialShow"), 2);
    EXPECT_EQ(game.Ads().adFrequency, 6);
}

// Measured with the window's fonts: the toast's message and the reminders on the banner fit
// their elements in every language.
TEST(AdManager, TheToastAndTheRemindersFitInEveryLanguage) {
    text::FontLibrary fonts;
    if (!fonts.LoadDefaults()) GTEST_SKIP() << "no system fonts";
    text::FreeTypeTextMetrics metrics{fonts};
    testing_support::TempDir folder;
    ServiceGame game(folder.path(), [&](ServiceGame& g) { g.interface.SetTextMetrics(&metrics); });
    localization::Localization& texts = *localization::Localization::Current();
    NotificationBannerView* banner = game.engine.FindObjectOfType<NotificationBannerView>(true);
    const NotificationManager* reminders = NotificationManager::Instance();
    ASSERT_TRUE(banner && reminders);
    for (const localization::Language& language : texts.languages()) {
        ASSERT_TRUE(texts.SetCurrentLanguage(language.code));
        game.Ads().ShowRewardedAd({});
        game.Frame();
        std::vector<std::string> over = testing_support::TextsOutsideTheirElements(game.engine);
        EXPECT_TRUE(over.empty()) << language.code << ": " << testing::PrintToString(over);
        for (const localization::LocalizedString* reminder :
             {&reminders->ReminderToOpenBox, &reminders->ReminderToStartUnlockBox}) {
            banner->banner->SetActive(true);
            banner->text->SetText(reminder->Value());
            over = testing_support::TextsOutsideTheirElements(game.engine);
            EXPECT_TRUE(over.empty()) << language.code << ": " << testing::PrintToString(over);
        }
        game.Seconds(3.5f);
    }
}

TEST(AdsSettings, ADamagedFileIsNamedOnceAndAsksForNoAds) {
    const char* damaged[] = {
        "",
        "[1, 2]",
        R"({"rewardedId": "r"})",
        R"({"rewardedId": 5, "interstitialId": "i"})",
        R"({"rewardedId": "r", "interstitialId": "i", "testDevices": "phone"})",
        R"({"rewardedId": "r", "interstitialId": "i", "testDevices": ["a", 7]})",
    };
    for (const char* text : damaged) {
        engine::LogCapture log;
        EXPECT_EQ(LoadAdsSettings(text), nullptr) << text;
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "ads: ads.json"), 1) << text;
    }
    auto good = LoadAdsSettings(R"({"rewardedId": "r", "interstitialId": "i", "testDevices": ["a", "b"]})");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->TestDevices, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
