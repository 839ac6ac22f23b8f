// Offers paid by watching an advert, in the whole game over the scripted ad client: the reward
// comes only after the advert was watched to its end and the ad manager paid it, a tenth of a
// second later still; an advert closed early, or none to show, pays nothing.

#include <gtest/gtest.h>

#include "core/dialogs/dialogs_manager.h"
#include "progression/offers/offer_kinds.h"
#include "progression/offers/offers_system.h"
#include "tests/services/service_game.h"
#include "tests/support/temp_dir.h"

namespace {

using services_test::ServiceGame;

// The first permanent coin offer paid with an advert.
BasicOffer& CoinsForAnAd() {
    OffersSystem& offers = *OffersSystem::Instance();
    for (BasicOffer* offer : offers.OffersCollectionCoins->OfferCollection) {
        if (dynamic_cast<OfferPaymentAd*>(offer->Payment.get())) return *offer;
    }
    ADD_FAILURE() << "no coin offer for an advert";
    return *offers.OffersCollectionCoins->OfferCollection.front();
}

int RewardOf(const BasicOffer& offer) { return offer.Reward->GetRewardValue(); }

TEST(OfferAds, AnAdvertOfferPaysOnlyOnceTheAdvertWasWatchedAndATenthOfASecondLater) {
    testing_support::TempDir folder;
    ServiceGame game(folder.path());
    game.AdsReady();
    BasicOffer& offer = CoinsForAnAd();
    const int coins = game.Data().CoinsProperty().GetValue();
    offer.OnClick();
    auto ad = game.ads.rewarded(0);
    ASSERT_TRUE(ad && ad->showing());
    game.Seconds(1.0f);
    EXPECT_EQ(game.Data().CoinsProperty().GetValue(), coins) << "not while the advert plays";
    ad->AnswerEarned({"coins", 1.0});
    ad->AnswerClosed();
    // The ad manager pays a quarter second after, the offer a tenth after that.
    game.Seconds(0.3f);
    EXPECT_EQ(game.Data().CoinsProperty().GetValue(), coins);
    game.Seconds(0.15f);
    EXPECT_EQ(game.Data().CoinsProperty().GetValue(), coins + RewardOf(offer));
    game.Seconds(1.0f);
    EXPECT_EQ(game.Data().CoinsProperty().GetValue(), coins + RewardOf(offer)) << "once per advert";
}

TEST(OfferAds, AnAdvertClosedEarlyOrNoneToShowPaysNothing) {
    testing_support::TempDir folder;
    ServiceGame game(folder.path());
    BasicOffer& offer = CoinsForAnAd();
    const int coins = game.Data().CoinsProperty().GetValue();
    // Before the network is up there is no advert: the toast says so.
    offer.OnClick();
    Toast* toast = UIDialogsManager::Instance()->toast.Get();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->visible);
    game.Seconds(1.0f);
    EXPECT_EQ(game.Data().CoinsProperty().GetValue(), coins);

    game.AdsReady();
    auto ad = game.ads.rewarded(game.ads.rewardedCount() - 1);
    ASSERT_NE(ad, nullptr);
    if (!ad->IsLoaded()) ad->AnswerLoaded();
    game.Frame();
    offer.OnClick();
    ASSERT_TRUE(ad && ad->showing());
    ad->AnswerClosed();
    game.Seconds(1.0f);
    EXPECT_EQ(game.Data().CoinsProperty().GetValue(), coins);
    EXPECT_FALSE(offer.PurchaseUnderWay());
}

}  // namespace
