// The shop in the whole game on a fresh save: the shop button's badge and the store it opens, the
// tiles' state parts, clicks and their gating, the permanent tile's lock, the price font, the
// expiry and daily-deals timers, and the store made again on every list update.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/garage/garage_store_ui.h"
#include "core/clock/time_manager.h"
#include "core/localization/localization_dic.h"
#include "platform/localization/localization.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "progression/loot_box_system.h"
#include "progression/offers/offer_kinds.h"
#include "progression/offers/offer_ui.h"
#include "progression/offers/offers_system.h"
#include "tests/garage/garage_game.h"
#include "tests/support/temp_dir.h"

namespace {

using garage_test::GarageGame;
using Quoravel::UI::Garage::OfferAdapter;
namespace names = content::garage_names;

class Store : public testing::Test {
protected:
    void SetUp() override {
        // The coins pay for the soft deals and the coin-priced offers bought below.
        game_ =
            std::make_unique<GarageGame>(folder_.path(), [](DataController& data) { data.SetCoinsProperty(20000); });
        ASSERT_TRUE(game_->InGarage());
    }
    GarageGame& game() { return *game_; }
    OffersSystem& offers() { return *OffersSystem::Instance(); }
    StoreDialog& dialog() { return *game().Object(names::kStoreDialog)->GetComponent<StoreDialog>(); }
    // Returns plain pointers to the tiles of the moment. A rebuilt store destroys them, so a test
    // calls this again after a purchase or an update that makes the store anew.
    std::vector<OfferAdapter*> Tiles() {
        std::vector<OfferAdapter*> out;
        for (const auto& tile : dialog().tiles()) {
            if (tile) out.push_back(tile.Get());
        }
        return out;
    }
    // A part that is not found counts as not shown, the same as one that is switched off.
    bool Shows(OfferAdapter& tile, const std::string& part) {
        engine::Transform* found = tile.transform().Find(part);
        return found && found->gameObject().activeSelf();
    }
    // The click alone is not enough: the dialog must also be visible once its animation is over.
    bool OpenStore() {
        const bool clicked = game().Click(names::kShopButton);
        game().AwaitAnimations();
        return clicked && dialog().visible;
    }
    // A tile's click as the player gives it, through its button.
    void Tap(OfferAdapter& tile) {
        // Calls the button's handler directly, past the pointer and the raycast, so a refused
        // click in these tests is refused by the tile's own handling.
        tile._button->onClick.Invoke();
        game().Frames(1);
    }
    // Looks through the five fixed collections, not the list of active offers. An unknown name is
    // recorded as a failure and returns null, so callers assert the result before using it.
    BasicOffer* Find(const std::string& name) {
        for (OffersCollection* list :
             {offers().OffersCollectionSoft, offers().OffersCollectionHard, offers().OffersCollectionLootBoxes,
              offers().OffersCollectionNuts, offers().OffersCollectionCoins}) {
            for (BasicOffer* offer : list->OfferCollection) {
                if (offer->name == name) return offer;
            }
        }
        ADD_FAILURE() << "no offer " << name;
        return nullptr;
    }
    // A fixed list's grid, made when its tab is first shown.
    OffersGridUIAdapter& Grid(const char* tab, const char* page) {
        if (!dialog().visible) {
            // These checks do not stop the helper, since gtest's fatal assertions can only be used
            // in functions that return void.
            EXPECT_TRUE(OpenStore());
        }
        EXPECT_TRUE(game().Click(tab));
        OffersGridUIAdapter& grid = *game().Object(page)->GetComponent<OffersGridUIAdapter>();
        EXPECT_FALSE(grid.tiles().empty()) << page;
        return grid;
    }

    // Declared before the game so that the save folder outlives it.
    testing_support::TempDir folder_;
    std::unique_ptr<GarageGame> game_;
};

TEST_F(Store, TheShopButtonsBadgeShowsTheDaysDealsUntilTappedAndTheStoreListsThemInOrder) {
    engine::GameObject* badge = game().Object(names::kShopBadge);
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->activeSelf()) << "a fresh player's first day has soft deals waiting";
    ASSERT_TRUE(OpenStore());
    EXPECT_FALSE(badge->activeSelf());
    std::vector<BasicOffer*> shown;
    for (OfferAdapter* tile : Tiles()) shown.push_back(tile->offerObject);
    // Comparing the two lists of pointers checks the offers and their order at once.
    EXPECT_EQ(shown, offers().ActiveOffersList);
    EXPECT_EQ(shown.size(), 5u) << "three soft deals and the two first-days offers";
    for (OfferAdapter* tile : Tiles()) {
        EXPECT_TRUE(Shows(*tile, "OfferPricePart")) << tile->offerObject->name;
        EXPECT_FALSE(Shows(*tile, "OfferSoldPart")) << tile->offerObject->name;
        EXPECT_FALSE(tile->timer->timerText->text().empty()) << "the expiry counts down";
    }
    // The badge is worked out once per garage: it stays out.
    game().Frames(60);
    EXPECT_FALSE(badge->activeSelf());
}

TEST_F(Store, StatePartsShowForTheirFlagsAndNeverForAnInactiveOffer) {
    engine::Engine::ConstructionScope scope(game().engine);
    engine::GameObject& object = engine::GameObject::Create("Part");
    auto& part = object.AddComponent<OfferUIComponent>();
    using S = OfferStateEnum;
    struct Case {
        OfferUIStateEnum flags;
        S state;
        bool shown;
    };
    const OfferUIStateEnum activeOrBought = OfferUIStateEnum::Active | OfferUIStateEnum::Purchased;
    // A part shows when its flags include the offer's state, so Active or Purchased covers two
    // rows. Inactive is the exception: the part stays hidden even when that very flag is set.
    const Case cases[] = {
        {activeOrBought, S::Active, true},       {activeOrBought, S::Purchased, true},
        {activeOrBought, S::Eligible, false},    {activeOrBought, S::Expired, false},
        {activeOrBought, S::Inactive, false},    {OfferUIStateEnum::Inactive, S::Inactive, false},
        {OfferUIStateEnum::Done, S::Done, true}, {OfferUIStateEnum::Cooldown, S::Done, false},
    };
    for (const Case& c : cases) {
        part.turnOnAtSlotState = c.flags;
        part.UpdateState(c.state);
        EXPECT_EQ(object.activeSelf(), c.shown) << int(c.flags) << " in state " << int(c.state);
    }
}

TEST_F(Store, ABoughtDealTurnsSoldOnItsTileAndABoughtHardOfferLeavesTheStore) {
    ASSERT_TRUE(OpenStore());
    OfferAdapter* soft = nullptr;
    OfferAdapter* hard = nullptr;
    for (OfferAdapter* tile : Tiles()) {
        const auto& soft_ = offers().ActiveSoftOffersList;
        const bool isSoft = std::find(soft_.begin(), soft_.end(), tile->offerObject) != soft_.end();
        // A deal paid for by watching an ad takes no coins, so it is passed over. If no other soft
        // deal is on offer, soft stays null and the sold-tile checks are skipped.
        const bool adPaid = dynamic_cast<OfferPaymentAd*>(tile->offerObject->Payment.get()) != nullptr;
        if (isSoft && !adPaid && !soft) soft = tile;
        if (!isSoft && !hard) hard = tile;
    }
    if (soft) {
        BasicOffer* offer = soft->offerObject;
        Tap(*soft);
        game().Frames(12);
        EXPECT_EQ(offer->State(), OfferStateEnum::Purchased);
        EXPECT_TRUE(Shows(*soft, "OfferSoldPart")) << "through the offer's own callback";
        EXPECT_FALSE(Shows(*soft, "OfferPricePart"));
        // Read after the first purchase, so an unchanged balance shows that the second tap bought
        // nothing.
        const int coins = game().Data().CoinsProperty().GetValue();
        Tap(*soft);
        game().Frames(12);
        EXPECT_EQ(game().Data().CoinsProperty().GetValue(), coins) << "a sold tile takes no click";
    }
    ASSERT_NE(hard, nullptr);
    // The offer is noted before the tap because the purchase makes the store again and the tile
    // does not survive it; the offer does.
    BasicOffer* bought = hard->offerObject;
    Tap(*hard);
    game().Frames(12);
    EXPECT_EQ(bought->State(), OfferStateEnum::Purchased);
    std::vector<BasicOffer*> shown;
    for (OfferAdapter* tile : Tiles()) shown.push_back(tile->offerObject);
    EXPECT_EQ(shown, offers().ActiveOffersList) << "made again from the list";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), bought), 0);
    // One fewer than the five of a fresh store. Only the hard offer leaves, while a sold soft deal
    // keeps its tile.
    EXPECT_EQ(shown.size(), 4u);
}

TEST_F(Store, ARebuiltStoresNewTilesKeepHearingTheirOffers) {
    ASSERT_TRUE(OpenStore());
    // New tiles bind to the same offers while the old ones are still waiting to be destroyed. An
    // old tile must give up only its own binding when it goes, or the new tile would hear nothing
    // more from its offer.
    dialog().UpdateStore();
    game().Frames(2);  // the old tiles are gone now
    ASSERT_FALSE(Tiles().empty());
    for (OfferAdapter* tile : Tiles()) {
        BasicOffer& offer = *tile->offerObject;
        EXPECT_EQ(offer.StateUpdatedOwner(), tile) << offer.name << ": a destroyed tile took the binding with it";
    }
    // A state change still reaches the new tile.
    OfferAdapter& tile = *Tiles().front();
    // Sets the state on the offer, not on the tile, so the part can change only through the
    // callback.
    tile.offerObject->SetState(OfferStateEnum::Expired);
    EXPECT_TRUE(Shows(tile, "OfferExpiredPart"));
}

TEST_F(Store, APermanentTileRefusesASecondClickForTwoSecondsAfterAPurchase) {
    OffersGridUIAdapter& grid = Grid(names::kStoreHardTab, "StoreHardCurrencyPage");
    BasicOffer* offer = Find("NutsForCoinsSmall");
    ASSERT_NE(offer, nullptr);
    OfferAdapter* tile = nullptr;
    for (const auto& t : grid.tiles()) {
        if (t && t->offerObject == offer) tile = t.Get();
    }
    ASSERT_NE(tile, nullptr);
    game().Frames(1);  // the tile has started
    const int nuts = game().Data().HardCurrency().GetValue();
    Tap(*tile);
    game().Frames(12);
    EXPECT_EQ(game().Data().HardCurrency().GetValue(), nuts + 20);
    EXPECT_FALSE(tile->_buttonEnabled);
    // This tap falls inside the lock. Counting 60 frames a second, the 13 frames since the
    // purchase, this tap's frame and the 1.5 s make about 1.7 s, still short of two. The 0.6 s
    // that follow bring it to about 2.3 s, and the tile is open again.
    Tap(*tile);
    game().engine.StepSeconds(1.5f);
    EXPECT_EQ(game().Data().HardCurrency().GetValue(), nuts + 20) << "locked";
    game().engine.StepSeconds(0.6f);
    EXPECT_TRUE(tile->_buttonEnabled);
    Tap(*tile);
    game().Frames(12);
    EXPECT_EQ(game().Data().HardCurrency().GetValue(), nuts + 40) << "a permanent offer stays buyable";
    // Unlike a daily deal, which turns to Purchased, this offer is still Active after two
    // purchases; the pause comes from the tile, not from the offer's state.
    EXPECT_EQ(offer->State(), OfferStateEnum::Active);
}

TEST_F(Store, ABoxTileIgnoresClicksWhileABoxIsBeingUnboxed) {
    OffersGridUIAdapter& grid = Grid(names::kStoreBoxesTab, "StoreBoxesPage");
    BasicOffer* offer = Find("BoxCommonForNuts");
    ASSERT_NE(offer, nullptr);
    OfferAdapter* tile = nullptr;
    for (const auto& t : grid.tiles()) {
        if (t && t->offerObject == offer) tile = t.Get();
    }
    ASSERT_NE(tile, nullptr);
    // Makes sure the grid built the box kind of tile, the one whose clicks depend on the unboxing
    // flag.
    ASSERT_NE(dynamic_cast<Quoravel::UI::Garage::LootboxOfferAdapter*>(tile), nullptr);
    game().Frames(1);
    const int nuts = game().Data().HardCurrency().GetValue();
    // Set by hand, standing for an unboxing under way, so no box has to be opened first.
    LootBoxSystem::Instance()->UnboxingInProgress = true;
    int bought = 0;
    // Counts purchases by their event, so the refusal is checked in two ways: no nuts are spent
    // and no purchase is announced.
    offers().OfferPurchased.Add([&](BasicOffer&) { ++bought; });
    Tap(*tile);
    game().Frames(12);
    EXPECT_EQ(game().Data().HardCurrency().GetValue(), nuts);
    EXPECT_EQ(bought, 0);
    LootBoxSystem::Instance()->UnboxingInProgress = false;
    Tap(*tile);
    game().Frames(30);
    EXPECT_EQ(bought, 1);
    // The pity counter shows that the second tap led to a counted box and not just to a payment.
    EXPECT_EQ(game().Data().PityCounter(), 1);
}

TEST_F(Store, APriceWithDigitsTakesTheEnglishFontAndTheFreeTextTheLanguages) {
    ASSERT_TRUE(localization::Localization::Current()->SetCurrentLanguage("hi"));
    const LocalizationDic& dic = *LocalizationDic::Instance();
    OffersGridUIAdapter& grid = Grid(names::kStoreCoinsTab, "StoreCoinsPage");
    for (const auto& t : grid.tiles()) {
        OfferAdapter& tile = *t.Get();
        // Redraws the tile by hand after the change of language, so the font is chosen under
        // Hindi.
        tile.UpdateOffer();
        // An ad payment has words for a price, which follow the language and its font. Any other
        // price here has digits and keeps the default font even in Hindi.
        const bool ad = dynamic_cast<OfferPaymentAd*>(tile.offerObject->Payment.get()) != nullptr;
        EXPECT_EQ(tile.priceFollowsLanguage(), ad) << tile.price->text();
        EXPECT_EQ(tile.price->font, ad ? dic.KrutiDevFont : dic.DefaultFont) << tile.price->text();
    }
}

TEST_F(Store, AnOfferTimerCountsFromItsRecordAndLeavesItsTextWithoutOneOrOffline) {
    engine::Engine::ConstructionScope scope(game().engine);
    engine::GameObject& object = engine::GameObject::Create("Timer");
    auto& label = object.AddComponent<ui::Text>();
    auto& timer = object.AddComponent<OfferTimer>();
    timer.timerText = &label;
    label.SetText("unchanged");
    // No offer has this hash, so the timer finds nothing to count to and leaves the label alone.
    timer.UpdateTimer(987654);
    EXPECT_EQ(label.text(), "unchanged") << "no record";

    BasicOffer& hard = *offers().ActiveHardOffersList.front();
    TimeManager& clock = *TimeManager::Instance();
    clock.UseInternetTime = true;
    // Replaces the connection check, so the offline case does not depend on the machine running
    // the test.
    clock.isConnected = [] { return false; };
    timer.UpdateTimer(hard.Hash);
    EXPECT_EQ(label.text(), "unchanged") << "offline while network time is required";
    clock.UseInternetTime = false;
    timer.UpdateTimer(hard.Hash);
    // The timer's value is expected about a second above the time left, with a second's tolerance
    // either way: with 100 s left, anything from 100 to 102 passes.
    const double expected = std::chrono::duration<double>(hard.GetTimeToExpired() - clock.Now()).count() + 1.0;
    EXPECT_NEAR(timer.timespan, expected, 1.0);
    EXPECT_EQ(label.text(), TimerFormatter::BuildString(timer.timespan, false));
}

TEST_F(Store, TheDailyDealsTimerShowsTheTimeToTheNextDeals) {
    ASSERT_TRUE(OpenStore());
    ui::Text& label = *game().Object(names::kDailyDealsTimer)->GetComponent<ui::Text>();
    // Lets the timer run through several seconds, so the label is compared after it has been
    // counting and not just when the store opened.
    game().engine.StepSeconds(3.5f);
    TimeManager& clock = *TimeManager::Instance();
    const double left = std::chrono::duration<double>(clock.NextDayDate() - clock.Now()).count();
    ASSERT_GT(left, 0.0);
    // The fraction is dropped before formatting, so 3661.7 s left is shown as 3661 s.
    EXPECT_EQ(label.text(), TimerFormatter::BuildString(std::floor(left), true));
}

}  // namespace
