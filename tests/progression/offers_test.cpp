// The offers system over small offers files and a scripted clock: the store's merge order, the
// state rules of Init, the start-up and daily builds, expiry on the clock's tick, a hard offer
// leaving the store once bought, the save pass; the conditions at their edges, the purchase
// sequence with its timing and balance events, the price texts, the pity box order and the card
// application of a box reward; and what a bad offers file or a tampered record does.

#include <gtest/gtest.h>

#include <ostream>

#include "core/data/car_properties.h"
#include "core/save/save_json.h"
#include "platform/engine/log.h"
#include "progression/economics_manager.h"
#include "progression/offers/offer_kinds.h"
#include "tests/progression/offers_world.h"

namespace {

using namespace std::chrono;
using namespace progression_test;

// Each test writes an offers file as JSON and starts a game on it with StartGame, whose first
// frame already builds the lists. It then moves the device date, steps engine frames or calls an
// offer directly, and compares the offer with its record in the save. The two times are
// independent: frames drive the purchase wait and the clock's tick, while device->now changes only
// when a test writes it. Restart destroys the engine and the offers and reads the save again, so
// references to offers and records must be fetched anew after it. The derived fixtures add a state
// table, bare conditions and box cards; the merge and file tests need no running game.
struct Offers : ::testing::Test, OffersWorld {
    // Soft offers 1..soft, hard offers 101..100+hard, all free coins.
    static Json Lists(int soft, int hard) {
        // Both arrays exist even for a count of zero, so Lists(0, 0) is a file without offers and
        // a caller can append to either list.
        Json file = {{"Soft", Json::array()}, {"Hard", Json::array()}};
        // The reward grows with the number, so a payout tells which offer paid: soft offer 1 gives
        // 10 coins, soft offer 3 gives 30.
        for (int i = 1; i <= soft; ++i)
            file["Soft"].push_back(OfferJson("soft" + std::to_string(i), i, Free(), CoinsReward(10 * i)));
        // The offset of 100 keeps the hashes apart: a hash must be unique across all lists, or the
        // loader leaves the second offer out.
        for (int i = 1; i <= hard; ++i) {
            file["Hard"].push_back(OfferJson("hard" + std::to_string(i), 100 + i, Free(), NutsReward(i)));
        }
        return file;
    }
    // Restart does not clear this. A test that ticks in the new process has to set it back to
    // false, or Tick skips the clock's start-up wait.
    bool clockStarted = false;
    // Dereferences without a check, so it is only for offers that have a record; GetOfferData
    // returns null for a hash without one.
    OfferData& Record(int hash) { return *data->GetOfferData(hash); }
    // Only the date moves. No frame runs, so the game notices the change at its next frame or at a
    // direct call. The cast is needed because a duration in doubles does not convert implicitly to
    // the clock's whole ticks.
    void Later(duration<double> d) { device->now += duration_cast<system_clock::duration>(d); }
    // One tick of the clock (a second of game time). The clock starts ticking two seconds after
    // the game, with the next daily boundary the save holds (set far ahead unless the test moved it).
    void Tick() {
        // The start-up wait is done once per process; later calls go straight to the loop.
        if (!clockStarted) {
            clockStarted = true;
            if (data->GetSessionsData().NextDayString.empty())
                data->GetSessionsData().SetNextDayDate(device->now + hours(12));
            Seconds(2.0f);
        }
        const int before = clock->TotalSecondsPlayed;
        // Steps frame by frame and stops right after the tick, so a test sees the state that one
        // tick left. The limit of 120 frames, two seconds at 60 frames a second, ends the loop if
        // the clock never ticks.
        for (int i = 0; i < 120 && clock->TotalSecondsPlayed == before; ++i) Frame();
    }
};

// ---- The store's order ----

TEST(OffersMerge, HardOffersFollowTheFirstOfThreeSoftOffersAndLeadFewer) {
    // The merge only arranges pointers, so default offers without an engine or a save are enough,
    // and the comparison is by address.
    BasicOffer s1, s2, s3, h1, h2;
    using List = std::vector<BasicOffer*>;
    struct Case {
        List soft, hard, merged;
    };
    // The first two rows sit on both sides of the switch at three soft offers; the last two check
    // that an empty list on either side adds nothing.
    const Case cases[] = {
        {{&s1, &s2, &s3}, {&h1, &h2}, {&s1, &h1, &h2, &s2, &s3}},
        {{&s1, &s2}, {&h1, &h2}, {&h1, &h2, &s1, &s2}},
        {{&s1}, {&h1}, {&h1, &s1}},
        {{}, {&h1, &h2}, {&h1, &h2}},
        {{&s1, &s2, &s3}, {}, {&s1, &s2, &s3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OffersSystem::Merge(c.soft, c.hard), c.merged)
            << c.soft.size() << " soft, " << c.hard.size() << " hard";
    }
}

// ---- Init ----

struct InitCase {
    // Authored into the offer itself, unlike reset, which is the argument of Init.
    bool permanent;
    bool reset;
    // Written into the save record before Init runs.
    OfferStateEnum before;
    // Chooses the session count: 3 satisfies the offer's condition, 1 does not.
    bool conditionsHold;
    OfferStateEnum after;  // as the offer reads
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InitCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const InitCase& c, std::ostream* out) {
    *out << (c.permanent ? "permanent, " : "") << (c.reset ? "reset, " : "") << "before " << int(c.before)
         << (c.conditionsHold ? ", conditions hold" : ", conditions fail") << ": after " << int(c.after);
}

// Takes WithParamInterface and not TestWithParam, because Offers already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
class OfferInit : public Offers, public ::testing::WithParamInterface<InitCase> {};

TEST_P(OfferInit, DerivesTheStateFromTheRecordAndTheConditions) {
    const InitCase c = GetParam();
    // Three sessions pass a sessions condition of (3, 3); one fails it.
    Json extra = {{"Permanent", c.permanent},
                  {"Conditions", Json::array({{{"type", "OfferConditionSessions"}, {"SessionsCount", {3, 3}}}})}};
    Json file = {{"Soft", Json::array()}, {"Hard", Json::array()}};
    file["Hard"].push_back(OfferJson("probe", 7, Free(), CoinsReward(5), extra));
    StartGame(file);
    // The count and the record are set after the first frame, whose own build has already run, so
    // the direct Init call below is what acts on them.
    data->GetSessionsData().SessionsCount = c.conditionsHold ? 3 : 1;
    BasicOffer& offer = Offer(7);
    // Goes into the record and not through SetState, so Init has to take the state from the save
    // and cannot lean on what the offer last held.
    Record(7).State = c.before;
    offer.Init(c.reset);
    EXPECT_EQ(offer.State(), c.after);
    EXPECT_EQ(Record(7).State, c.permanent ? OfferStateEnum::Active : c.after) << "the record follows";
}

using S = OfferStateEnum;
// Without a reset, Active survives only while the conditions hold. A reset judges Active and
// Purchased afresh: Eligible if the conditions hold, Inactive for a purchased offer if they fail.
// Expired stays Expired even through a reset, and a permanent offer reads Active whatever its
// record and conditions say.
INSTANTIATE_TEST_SUITE_P(
    Offers, OfferInit,
    ::testing::Values(
        InitCase{false, false, S::Inactive, true, S::Eligible}, InitCase{false, false, S::Inactive, false, S::Inactive},
        InitCase{false, false, S::Eligible, true, S::Eligible}, InitCase{false, false, S::Eligible, false, S::Inactive},
        InitCase{false, false, S::Active, true, S::Active}, InitCase{false, false, S::Active, false, S::Inactive},
        InitCase{false, true, S::Active, true, S::Eligible}, InitCase{false, false, S::Purchased, true, S::Purchased},
        InitCase{false, true, S::Purchased, true, S::Eligible}, InitCase{false, true, S::Purchased, false, S::Inactive},
        InitCase{false, true, S::Expired, true, S::Expired}, InitCase{true, false, S::Inactive, false, S::Active},
        InitCase{true, true, S::Purchased, true, S::Active}));

// If the second write restarted the 30-minute lifetime, the expiry would move to 35 minutes after
// the first activation, and the offer could be kept alive by repeated writes.
TEST_F(Offers, WritingActiveTwiceKeepsTheFirstExpiryAndAPermanentOfferIgnoresWrites) {
    Json file = Lists(0, 1);
    file["LootBoxes"] = Json::array({OfferJson("forever", 50, Free(), CoinsReward(1), {{"Permanent", true}})});
    StartGame(file);
    BasicOffer& hard = Offer(101);
    // The start-up build may already have activated the offer; going through Inactive makes the
    // next write a real change and not a repeat.
    hard.SetState(S::Inactive);
    hard.SetState(S::Active);
    const DateTime first = hard.GetTimeToExpired();
    // The LifeTime of 30 that OfferJson writes counts in minutes.
    EXPECT_EQ(first, device->now + minutes(30));
    Later(minutes(5));
    hard.SetState(S::Active);
    EXPECT_EQ(hard.GetTimeToExpired(), first);

    BasicOffer& forever = Offer(50);
    int calls = 0;
    // The listener shows that an ignored write is also silent: none of the three states is
    // announced.
    forever.BindStateUpdated([&] { ++calls; }, this);
    for (S state : {S::Expired, S::Purchased, S::Inactive}) forever.SetState(state);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(forever.State(), S::Active);
}

// ---- The builds ----

TEST_F(Offers, NoSoftOfferAtStartUpDrawsTheDayWithExpiriesOneLifetimeOn) {
    // One offer more than fits is authored on each side: three of the four soft offers are drawn
    // at random, and the first two of the three hard ones are taken in the order of the file.
    StartGame(Lists(4, 3));
    ASSERT_EQ(system->ActiveSoftOffersList.size(), 3u);
    ASSERT_EQ(Hashes(system->ActiveHardOffersList), (std::vector<int>{101, 102})) << "authored order";
    ASSERT_EQ(system->ActiveOffersList.size(), 5u);
    // With three soft offers listed, the hard ones follow the first, so they hold indexes 1 and 2
    // of the five.
    EXPECT_EQ(system->ActiveOffersList[1]->Hash, 101);
    EXPECT_EQ(system->ActiveOffersList[2]->Hash, 102);
    for (BasicOffer* offer : system->ActiveOffersList) {
        EXPECT_EQ(offer->State(), S::Active) << offer->name;
        EXPECT_EQ(Record(offer->Hash).TimeToBeExpired(), device->now + minutes(30)) << offer->name;
    }
    // StartGame adds its listener before the first frame, so this counts the start-up build too:
    // the whole build is announced once, not once per offer.
    EXPECT_EQ(listUpdates, 1);
    // The third hard offer was not chosen: it never had an expiry and turns Expired at once.
    Tick();
    EXPECT_EQ(Offer(103).State(), S::Expired);
    EXPECT_EQ(Offer(101).State(), S::Active);
}

TEST_F(Offers, TheListenersSeeNewOffersEligibleFirstAndHearTheirChangeToActive) {
    Json file = Lists(1, 0);
    asset = nullptr;
    // Bound before the first frame, as a store built before the offers system starts would be.
    std::vector<S> seen;
    StartGame(file);
    BasicOffer& offer = Offer(1);
    // Both listeners write into one vector, so the order of its entries is the order of the two
    // events.
    offer.BindStateUpdated([&] { seen.push_back(offer.State()); }, this);
    system->OnOffersListUpdated.Add([&] { seen.push_back(system->ActiveOffersList.front()->State()); });
    // A day is far beyond the 30-minute lifetime, so the build below has to renew the offer.
    Later(hours(24));
    system->BuildNewOffersList();
    // The list event finds the offer still Eligible, and only then does the state event report
    // Active. A view built on the list event can therefore bind to the offer and still hear its
    // activation. The reset to Eligible before the announcement adds no entry.
    EXPECT_EQ(seen, (std::vector<S>{S::Eligible, S::Active}));
}

TEST_F(Offers, ASoftOfferBoughtTodayIsListedAfterARestartAndDrawnAgainTheNextDay) {
    StartGame(Lists(3, 0));
    BasicOffer& bought = *system->ActiveSoftOffersList[1];
    // Copied because Restart destroys the offers: after it the reference is dangling and only the
    // hash still finds the offer.
    const int hash = bought.Hash;
    bought.OnClick();
    // Longer than the tenth of a second between the click and the payout, so the purchase is
    // complete and saved before the restart.
    Seconds(0.2f);
    ASSERT_EQ(bought.State(), S::Purchased);

    Restart();
    // Start-up found soft offers in the save and listed them without a new draw, the purchased one
    // included, so their order is that of the file and not the order drawn before.
    EXPECT_EQ(Hashes(system->ActiveSoftOffersList), (std::vector<int>{1, 2, 3})) << "collection order at start-up";
    EXPECT_EQ(Offer(hash).State(), S::Purchased);

    system->BuildNewOffersList();
    EXPECT_EQ(Offer(hash).State(), S::Active) << "reset, eligible again and drawn";
}

TEST_F(Offers, TheDrawFollowsTheEnginesSeedAndShowsEveryCandidateEquallyOften) {
    std::map<int, int> firsts;
    StartGame(Lists(3, 0));
    std::vector<std::vector<int>> orders;
    // Seed 1 comes first and last, with other draws in between, so equal results can only come
    // from the seed.
    for (uint64_t seed : {1u, 2u, 3u, 1u}) {
        // Seeded directly before the build, because every build takes numbers from the engine's
        // generator and moves it on.
        engine->random().Seed(seed);
        system->BuildNewOffersList();
        orders.push_back(Hashes(system->ActiveSoftOffersList));
    }
    EXPECT_EQ(orders[0], orders[3]) << "one seed, one draw";
    for (const auto& order : orders) {
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3})) << "three candidates: all shown";
    }
    engine->random().Seed(11);
    // Each of the three offers should lead in about 1000 of 3000 draws. The standard deviation is
    // about 26, so the margin of 120 is more than four of them, and the fixed seed gives the same
    // counts on every run.
    for (int i = 0; i < 3000; ++i) {
        system->BuildNewOffersList();
        ++firsts[system->ActiveSoftOffersList.front()->Hash];
    }
    // An offer that never came first would be absent from the map, but the test would still fail:
    // the other two would share 3000, so one of them would have at least 1500.
    for (const auto& [hash, count] : firsts) EXPECT_NEAR(count, 1000, 120) << hash;
}

// ---- Expiry ----

TEST_F(Offers, AHardOfferExpiresOneSecondAfterItsStoredDate) {
    StartGame(Lists(1, 1));
    BasicOffer& hard = Offer(101);
    ASSERT_EQ(hard.State(), S::Active);
    const DateTime expiry = Record(101).TimeToBeExpired();
    device->now = expiry + milliseconds(980);
    // Called directly and not through a frame, so the check happens at exactly the date set above.
    hard.UpdateTimer();
    EXPECT_EQ(hard.State(), S::Active) << "0.98 s past: 0.02 s remain";
    // At 0.995 s past the stored date 0.005 s remain, and that already counts as over. The limit
    // therefore lies between 0.02 and 0.005 s remaining, not at exactly zero.
    device->now = expiry + milliseconds(995);
    hard.UpdateTimer();
    EXPECT_EQ(hard.State(), S::Expired);
    EXPECT_EQ(Record(101).State, S::Expired);
    // Expired is final: the next day's build does not bring it back.
    system->BuildNewOffersList();
    EXPECT_EQ(hard.State(), S::Expired);
    EXPECT_TRUE(system->ActiveHardOffersList.empty());
}

TEST_F(Offers, TheTickThatPassesTheDailyBoundaryActivatesTheHardChoicesBeforeTestingThem) {
    Json file = Lists(1, 1);
    StartGame(file);
    // Yesterday's hard offer expired; a fresh one is authored for today.
    Offer(101).SetState(S::Expired);
    file["Hard"].push_back(OfferJson("fresh", 102, Free(), NutsReward(1)));
    // Restart loads this text again, so the added offer exists only in the new process.
    offersText = file.dump();
    // The new process knows only what the save holds. Without this, offer 101 could come back as
    // something other than Expired and be chosen again.
    ASSERT_TRUE(data->SaveGameData());
    Restart();
    // The new process has a new clock, so Tick must go through the start-up wait again.
    clockStarted = false;
    // The soft offer is still active in the save, so start-up does not draw the day, and the new
    // hard offer waits for the next daily build.
    ASSERT_EQ(Offer(102).State(), S::Eligible) << "not chosen yet";
    // Without the day's build first, an offer never activated would turn Expired on this tick.
    data->GetSessionsData().SetNextDayDate(device->now);
    // The boundary is already set, so Tick leaves it alone and the clock finds it reached.
    Tick();
    EXPECT_EQ(Offer(102).State(), S::Active) << "chosen by the day's build on the same tick";
    EXPECT_EQ(Hashes(system->ActiveHardOffersList), std::vector<int>{102});
}

// ---- Purchase ----

TEST_F(Offers, ABoughtHardOfferLeavesTheStoreAtOnceWhileASoftOneStays) {
    StartGame(Lists(3, 2));
    BasicOffer& hard = Offer(102);
    BasicOffer& soft = *system->ActiveSoftOffersList[0];
    std::vector<int> purchased;
    system->OfferPurchased.Add([&](BasicOffer& o) { purchased.push_back(o.Hash); });
    // Taken after start-up, whose build has already raised the counter.
    const int updates = listUpdates;
    hard.OnClick();
    Seconds(0.2f);
    // Removing the hard offer is one announcement; the purchase adds no second one.
    EXPECT_EQ(listUpdates, updates + 1);
    EXPECT_EQ(Hashes(system->ActiveHardOffersList), std::vector<int>{101});
    EXPECT_EQ(std::count(system->ActiveOffersList.begin(), system->ActiveOffersList.end(), &hard), 0);
    EXPECT_EQ(hard.State(), S::Purchased);
    soft.OnClick();
    Seconds(0.2f);
    EXPECT_EQ(listUpdates, updates + 1) << "a soft offer stays listed";
    // Five were listed, three soft and two hard, and only the bought hard offer has gone.
    EXPECT_EQ(system->ActiveOffersList.size(), 4u);
    EXPECT_EQ(purchased, (std::vector<int>{102, soft.Hash}));
    // Bought, it turns Expired once its lifetime is over.
    device->now = Record(102).TimeToBeExpired() + seconds(1);
    // Tick sets the daily boundary twelve hours after the date just moved, so no daily build runs
    // here and the change comes from the expiry check alone.
    Tick();
    EXPECT_EQ(hard.State(), S::Expired);
}

TEST_F(Offers, AFreeOfferPaysATenthOfASecondAfterTheClickAndSavesOnce) {
    StartGame(Lists(1, 0));
    int saves = 0;
    data->OnAfterSave.Add([&] { ++saves; });
    std::vector<std::pair<int, bool>> coinEvents;
    economy->CoinsAmountChangedEvent.Add(
        [&](int, int change, bool income) { coinEvents.emplace_back(change, income); });
    BasicOffer& offer = Offer(1);
    int payHeard = 0;
    // The pay signal is raised inside the click, while the reward and the state change come only
    // after the wait.
    offer.BindPayReward([&] { ++payHeard; }, this);
    offer.OnClick();
    EXPECT_EQ(payHeard, 1) << "before the wait";
    // Three frames, half of the wait; the next step brings the total to 0.15 s, safely past it.
    Seconds(0.05f);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(offer.State(), S::Active);
    Seconds(0.1f);
    EXPECT_EQ(Coins(), 10);
    EXPECT_EQ(offer.State(), S::Purchased);
    // A save is reported once it is on disk.
    data->WaitForPendingSave();
    // The reward and the new state go into one save, not one each.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(coinEvents, (std::vector<std::pair<int, bool>>{{10, true}}));
}

TEST_F(Offers, AnOfferThePlayerCannotAffordChangesNothing) {
    Json file = {{"Soft", Json::array({OfferJson("coins", 1, CoinsPrice(500), NutsReward(5)),
                                       OfferJson("nuts", 2, NutsPrice(500), CoinsReward(5))})}};
    StartGame(file);
    // One coin short of the price of 500, so the comparison is tested at its edge.
    data->SetCoinsProperty(499);
    int shakes = 0;
    economy->NotEnoughHardCurrencyDelegate.Add([&] { ++shakes; });
    int saves = 0;
    data->OnAfterSave.Add([&] { ++saves; });
    // The starting nuts must be below 500 for the second offer to be refused.
    const int nuts = Nuts();
    Offer(1).OnClick();
    Offer(2).OnClick();
    // Three times the purchase wait, so a payment or reward merely delayed would show by now.
    Seconds(0.3f);
    EXPECT_EQ(Coins(), 499);
    EXPECT_EQ(Nuts(), nuts);
    EXPECT_EQ(Offer(1).State(), S::Active);
    EXPECT_EQ(Offer(2).State(), S::Active);
    EXPECT_EQ(shakes, 1) << "only the hard-currency display shakes";
    EXPECT_EQ(saves, 0);
    // With 500 the coin offer goes through, taking exactly the price.
    data->SetCoinsProperty(500);
    Offer(1).OnClick();
    Seconds(0.2f);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(Nuts(), nuts + 5);
}

TEST_F(Offers, ASecondClickDuringThePurchaseIsRefusedAndAConsumableOfferStaysBuyable) {
    Json consumable = CoinsPrice(100);
    consumable["IsConsumable"] = true;
    Json file = {{"Soft", Json::array({OfferJson("once", 1, CoinsPrice(100), NutsReward(5)),
                                       OfferJson("again", 2, consumable, NutsReward(1))})}};
    StartGame(file);
    data->SetCoinsProperty(1000);
    const int nuts = Nuts();
    Offer(1).OnClick();
    // Half of the tenth-of-a-second wait, so the second click falls inside the running purchase.
    Seconds(0.05f);
    Offer(1).OnClick();
    Seconds(0.3f);
    EXPECT_EQ(Coins(), 900) << "charged once";
    EXPECT_EQ(Nuts(), nuts + 5) << "rewarded once";
    EXPECT_EQ(Offer(1).State(), S::Purchased);

    for (int i = 0; i < 2; ++i) {
        Offer(2).OnClick();
        // Each purchase is allowed to finish; a click during the wait would be refused, and only
        // one of the two would count.
        Seconds(0.2f);
    }
    // From the 900 left after the first offer, two purchases at 100 each.
    EXPECT_EQ(Coins(), 700);
    EXPECT_EQ(Offer(2).State(), S::Active);
}

TEST_F(Offers, ABoxOfferIsRefusedBeforePaymentWhileABoxOpensOrIsAboutTo) {
    Json file = {{"Soft", Json::array({OfferJson("boxA", 1, NutsPrice(10), BoxReward("Common")),
                                       OfferJson("boxB", 2, NutsPrice(10), BoxReward("Rare"))})}};
    StartGame(file);
    const int nuts = Nuts();
    // A box of the slots is being shown.
    lootBoxes->UnboxingInProgress = true;
    Offer(1).OnClick();
    Seconds(0.3f);
    EXPECT_EQ(Nuts(), nuts);
    // The pity counter rises with each offer box opened, so zero shows that no box was opened.
    EXPECT_EQ(data->PityCounter(), 0);
    lootBoxes->UnboxingInProgress = false;

    // One box offer paid and waiting: the other is refused until its box has opened.
    Offer(1).OnClick();
    Offer(2).OnClick();
    // Read before any frame runs: the first offer was charged in the click itself, and the refused
    // one cost nothing.
    EXPECT_EQ(Nuts(), nuts - 10);
    Seconds(0.5f);
    EXPECT_EQ(data->PityCounter(), 1);
    EXPECT_EQ(data->LootBoxesOpenedCount().GetValue(), 0) << "an offer box opens outside the slots";
    EXPECT_FALSE(lootBoxes->UnboxingInProgress) << "no stage: the queue finished the opening";
    // The opening has finished, so the same offer that was refused before now goes through.
    Offer(2).OnClick();
    Seconds(0.5f);
    EXPECT_EQ(Nuts(), nuts - 20);
    EXPECT_EQ(data->PityCounter(), 2);
}

TEST_F(Offers, PriceTextsCarryTheirSpriteAndTheFreeTextNone) {
    Json file = {{"Soft", Json::array({OfferJson("coins", 1, CoinsPrice(150), NutsReward(5)),
                                       OfferJson("nuts", 2, NutsPrice(30), CoinsReward(5)),
                                       OfferJson("free", 3, Free(), CoinsReward(5)),
                                       OfferJson("ad", 4, {{"type", "OfferPaymentAd"}}, CoinsReward(5))})}};
    StartGame(file);
    EXPECT_EQ(Offer(1).Payment->GetPaymentCost(), "150<sprite name=\"ui_garage_coin\">");
    EXPECT_EQ(Offer(2).Payment->GetPaymentCost(), "30<sprite name=\"ui_garage_currency_hard\">");
    EXPECT_EQ(Offer(3).Payment->GetPaymentCost(), "UI Free") << "no text table here: the key";
    // Unlike a price, the free text is followed by a space before the sprite.
    EXPECT_EQ(Offer(4).Payment->GetPaymentCost(), "UI Free <sprite name=\"ui_garage_advertisment\">");
    EXPECT_EQ(Offer(1).Payment->GetCurrency(), "coins");
    EXPECT_EQ(Offer(4).Payment->GetPrice(), 0.0f);
}

// ---- The save ----

TEST_F(Offers, EverySaveWritesTheSoftAndHardRecordsAndNeverAPastExpiry) {
    Json file = Lists(1, 1);
    file["Coins"] = Json::array({OfferJson("fixed", 60, Free(), CoinsReward(1), {{"Permanent", true}})});
    StartGame(file);
    const DateTime expiry = Record(1).TimeToBeExpired();
    // Behind the save's back the records say otherwise; the save pass puts the offers' state back.
    Record(1).State = S::Inactive;
    Record(101).State = S::Inactive;
    // No frame runs after this, so the offers are overdue but still Active when the save asks
    // them.
    device->now = expiry + hours(1);
    ASSERT_TRUE(data->SaveGameData());
    EXPECT_EQ(Record(1).State, S::Active);
    EXPECT_EQ(Record(101).State, S::Active);
    // A permanent offer ignores state writes, so nothing has ever created a record for it.
    EXPECT_EQ(data->GetOfferData(60), nullptr) << "fixed lists write only on their own changes";
    EXPECT_EQ(Record(1).TimeToBeExpired(), expiry) << "a past expiry is not written over the stored one";
}

TEST_F(Offers, TamperedRecordsReadAsInactiveOrTheZeroDateAndUnknownOnesStay) {
    DataContainer saved;
    saved.OffersData.emplace();
    // The numbers here serve as landmarks for the text search below: Active is written as 2 and
    // the date as 5 ticks, and the other record has a different state.
    saved.OffersData->Set(1, OfferData{"soft1", S::Active, JsonDateTime(int64_t{5}), 0});
    saved.OffersData->Set(999, OfferData{"gone", S::Purchased, {}, 0});
    std::string text = SaveToJsonText(saved);
    // State 9 does not exist, and -7 ticks are no date.
    const std::string state = "\"State\":2";
    // Replaces the first match. If the save were written in another form, find would return npos
    // and replace would throw, so the test fails here and does not pass on an untouched text.
    text.replace(text.find(state), state.size(), "\"State\":9");
    const std::string ticks = "\"value\":5";
    text.replace(text.find(ticks), ticks.size(), "\"value\":-7");
    engine::LogCapture log;
    std::string error;
    const std::unique_ptr<DataContainer> read = SaveFromJsonText(text, error);
    ASSERT_TRUE(read) << error;
    // A bad field costs only that field: the record and the rest of the save are still read, with
    // one warning for each value replaced.
    EXPECT_EQ(read->OffersData->Find(1)->State, S::Inactive);
    EXPECT_EQ(read->OffersData->Find(1)->timeToBeExpired.value, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "offer state 9"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is not a date"), 1);
    EXPECT_EQ(read->OffersData->Find(999)->State, S::Purchased);
}

TEST_F(Offers, RecordsOfOffersNoLongerAuthoredStayInTheSave) {
    StartGame(Lists(1, 0));
    data->SetOfferData(999, OfferData{"retired", S::Purchased, {}, 0});
    ASSERT_TRUE(data->SaveGameData());
    Restart();
    // The first round shows that the record is read back; this second one shows that saving a game
    // that has no such offer does not drop it.
    ASSERT_TRUE(data->SaveGameData());
    Restart();
    ASSERT_NE(data->GetOfferData(999), nullptr);
    EXPECT_EQ(data->GetOfferData(999)->State, S::Purchased);
}

// ---- Conditions ----

struct ConditionOffers : Offers {
    // A condition is asked about an offer, but the ones tested here depend on the save or the
    // system, so an empty offer will do.
    BasicOffer probe;
    void SetUp() override { StartGame(Lists(0, 0)); }
};

TEST_F(ConditionOffers, DaysInGameHoldFromTheFirstDayToTheLastInclusive) {
    const DateTime first = device->now;
    data->GetSessionsData().SetFirstSessionDate(first);
    OfferConditionDaysInGame days;
    days.DaysInGame = {3, 7};
    struct Case {
        duration<int64_t> after;
        bool holds;
    };
    // Three days are 72 hours and seven are 168. Both ends hold to the second: the range closes at
    // exactly 168 hours, not at the end of a day that has begun.
    for (const Case& c : {Case{hours(72) - seconds(1), false}, Case{hours(72), true}, Case{hours(168), true},
                          Case{hours(168) + seconds(1), false}}) {
        device->now = first + c.after;
        EXPECT_EQ(days.IsConditionSatisfied(probe), c.holds) << c.after.count() << " s after the first session";
    }
}

TEST_F(ConditionOffers, CountsHoldInsideTheirInclusiveRanges) {
    OfferConditionSessions sessions;
    sessions.SessionsCount = {3, 5};
    OfferConditionLootboxUnlockedCount opened;
    opened.LootboxBounds = {3, 5};
    // Each bound and its nearest neighbour outside, for both conditions with the same numbers.
    for (int n : {2, 3, 5, 6}) {
        data->GetSessionsData().SessionsCount = n;
        data->SetLootBoxesOpenedCount(n);
        EXPECT_EQ(sessions.IsConditionSatisfied(probe), n >= 3 && n <= 5) << n << " sessions";
        EXPECT_EQ(opened.IsConditionSatisfied(probe), n >= 3 && n <= 5) << n << " boxes";
    }
}

TEST_F(ConditionOffers, TheMindsetMustCoverTheSystemsAndACarCountsAsLockedWhileRented) {
    OfferConditionMindset mindset;
    mindset.Value = MindSetEnum(int(MindSetEnum::NonPayer) | int(MindSetEnum::Fry));
    struct Case {
        MindSetEnum system;
        bool holds;
    };
    // All bits of the system's mindset must be in the offer's value. None has no bits and holds.
    // Since 3 holds, bits 1 and 2 are covered; 6 shares bit 2 but adds 4 and fails, so an overlap
    // is not enough.
    for (const Case& c : {Case{MindSetEnum::Fry, true}, Case{MindSetEnum::Dolphins, false},
                          Case{MindSetEnum::None, true}, Case{MindSetEnum(3), true}, Case{MindSetEnum(6), false}}) {
        system->MindSet = c.system;
        EXPECT_EQ(mindset.IsConditionSatisfied(probe), c.holds) << int(c.system);
    }

    OfferConditionCarLocked locked;
    locked.vehicle = CarsEnum::TukTuk;
    for (auto [access, holds] : {std::pair{VehicleAccess::Locked, true}, std::pair{VehicleAccess::Rented, true},
                                 std::pair{VehicleAccess::Unlocked, false}}) {
        data->GetCarData(CarsEnum::TukTuk)->Access = access;
        EXPECT_EQ(locked.IsConditionSatisfied(probe), holds) << int(access);
    }
}

TEST_F(Offers, TheExpiryConditionExpiresAnOfferNeverActivatedEvenBesideAFailingCondition) {
    // A new game is far from 50 sessions, so this condition fails. Alone it would leave the offer
    // Inactive; the expiry condition beside it decides for Expired.
    Json extra = {{"Conditions", Json::array({{{"type", "OfferConditionSessions"}, {"SessionsCount", {50, 60}}},
                                              {{"type", "OfferConditionExpired"}}})}};
    Json file = {{"Soft", Json::array({OfferJson("gated", 1, Free(), CoinsReward(1), extra)})}};
    StartGame(file);
    EXPECT_EQ(Offer(1).State(), S::Expired);
    EXPECT_TRUE(system->ActiveOffersList.empty());
}

// ---- Box rewards ----

TEST_F(Offers, ThePityBoxComesOnTheFirstFifthAndNinthBoxBought) {
    const LootBoxScriptableObj* rare = boxes->GetLootBoxSObjByType(LootBoxSubtype::None, RarityEnum::Rare);
    const LootBoxScriptableObj* pity = boxes->GetLootBoxSObjByType(LootBoxSubtype::Pity, RarityEnum::Rare);
    OfferRewardLootBox reward;
    reward.Value = rare;
    reward.PityLootBox = pity;
    std::vector<int> pityAt;
    // The counter is the number of boxes opened before, so the box being bought is counter + 1:
    // the pity box comes at counters 0, 4 and 8.
    for (int counter = 0; counter < 10; ++counter) {
        if (reward.ChooseBox(counter) == pity) pityAt.push_back(counter + 1);
    }
    EXPECT_EQ(pityAt, (std::vector<int>{1, 5, 9}));
    // Without a pity box the counter has no influence, and the authored box comes each time.
    reward.PityLootBox = nullptr;
    for (int counter = 0; counter < 10; ++counter) EXPECT_EQ(reward.ChooseBox(counter), rare);

    // Through purchases the counter rises, whichever box comes.
    Json file = {{"Soft", Json::array({OfferJson("box", 1, Free(), BoxReward("Rare"), {{"LifeTime", 30}})})}};
    // Lets the offer stay Active after a purchase, so that one offer can be bought three times.
    file["Soft"][0]["Payment"]["IsConsumable"] = true;
    StartGame(file);
    for (int i = 0; i < 3; ++i) {
        Offer(1).OnClick();
        Seconds(0.5f);
    }
    EXPECT_EQ(data->PityCounter(), 3);
}

struct CardOffers : Offers {
    OfferRewardLootBox reward;
    std::vector<CarsEnum> shown;
    void SetUp() override {
        StartGame(Lists(0, 0));
        // Switches on the step these tests are about: using the cards at once and showing the car.
        reward.ApplyReward = true;
        system->showCar = [this](CarsEnum car) { shown.push_back(car); };
    }
    // Hands over ready cards and calls the end of the opening directly, so no box is drawn. The
    // cards are not credited here: a test sets the parts and keys itself, and a blueprint's 2
    // pieces are not added to them.
    void Apply(std::vector<LootCardReward> cards) {
        reward.reward = LootBoxReward{std::move(cards)};
        reward.OnLootBoxOpenDone();
    }
    static LootCardReward Blueprint(CarsEnum car, EquipmentEnum kind) {
        return {LootType::Blueprint, 2, RarityEnum::Common, car, int(kind)};
    }
};

TEST_F(CardOffers, ABlueprintBuysTheNextLevelWithPartsAndCoinsOrNothing) {
    const CarsEnum car = CarsEnum::Tractor;
    const CarProperties* props = data->GetCarProperties(car);
    ASSERT_TRUE(props && !props->InventoryEquipment.empty());
    const EquipmentInfo& info = props->InventoryEquipment.front();
    const EquipmentEnum kind = info.InventoryEquipment->TypeName;
    // Index 0 of the level list and of the prices is the step from level 0 to level 1.
    const int need = info.InventoryEquipment->EquipmentLevelsList[0].StuckToUpgrade;
    const int price = info.Prices[0];
    EquipmentData& item = *data->GetCarEquipmentData(kind, car);

    // Too few parts: no coins taken, no level, not equipped.
    item.Stuck = need - 1;
    data->SetCoinsProperty(price);
    Apply({Blueprint(car, kind)});
    EXPECT_EQ(item.level.GetValue(), 0);
    EXPECT_EQ(Coins(), price);
    EXPECT_FALSE(item.Equipped);

    // Enough parts but too few coins: nothing.
    item.Stuck = need;
    // The reverse: enough parts and one coin short.
    data->SetCoinsProperty(price - 1);
    Apply({Blueprint(car, kind)});
    EXPECT_EQ(item.level.GetValue(), 0);
    EXPECT_FALSE(item.Equipped);

    int upgrades = 0;
    hub->EquipmentUpgradedEvent.Add([&](EquipmentEnum, const EquipmentData&) { ++upgrades; });
    data->SetCoinsProperty(price);
    Apply({Blueprint(car, kind)});
    EXPECT_EQ(item.level.GetValue(), 1);
    // Exactly the needed parts and the exact price were set, so both ending at zero shows that
    // neither was charged twice or in part.
    EXPECT_EQ(item.Stuck.GetValue(), 0);
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(item.Equipped) << "owned now, and a place is free";
    EXPECT_EQ(upgrades, 1);
    // The car is shown after each of the three applications, including the two that bought
    // nothing.
    EXPECT_EQ(shown, (std::vector<CarsEnum>{car, car, car}));
}

TEST_F(CardOffers, AnOwnedItemIsEquippedOnlyWhileAPlaceIsFree) {
    const CarsEnum car = CarsEnum::Tractor;
    for (const EquipmentInfo& info : data->GetCarProperties(car)->InventoryEquipment) {
        // Called for its effect and not for the result: it gives each authored item a record,
        // which the list below must contain.
        data->GetCarEquipmentData(info.InventoryEquipment->TypeName, car);
    }
    std::deque<EquipmentData>& items = *data->GetCarEquipmentData(car);
    ASSERT_GT(items.size(), size_t(kEquipmentPlaces));
    // An item must be owned to be equipped, so level 1 leaves the free place as the one thing that
    // decides.
    for (EquipmentData& e : items) e.level = 1;
    for (int i = 0; i < kEquipmentPlaces; ++i) items[size_t(i)].Equipped = true;
    // The first item beyond the occupied places.
    EquipmentData& spare = items[size_t(kEquipmentPlaces)];
    // Without coins the blueprint cannot raise the level, so equipping is seen on its own, without
    // a purchase.
    data->SetCoinsProperty(0);  // no upgrade bought
    Apply({Blueprint(car, spare.TypeName)});
    EXPECT_FALSE(spare.Equipped);
    items[0].Equipped = false;
    Apply({Blueprint(car, spare.TypeName)});
    EXPECT_TRUE(spare.Equipped);
}

TEST_F(CardOffers, AKeyCardUnlocksItsCarAsTheUnlockPanelDoesAndTheLastCarCardIsShown) {
    const CarsEnum car = CarsEnum::TukTuk;
    const CarProperties* props = data->GetCarProperties(car);
    ASSERT_TRUE(props);
    CarsData& record = *data->GetCarData(car);
    record.Access = VehicleAccess::Locked;
    // Exactly the number needed. Unlocking compares the keys but does not spend them.
    record.CarKeysNum = props->Keys.KeysNum;
    std::vector<CarsEnum> bought;
    hub->BuyCarDelegate.Add([&](CarsEnum c) { bought.push_back(c); });
    // The coin card comes last on purpose: the car shown is that of the last card that names a
    // car, not of the last card.
    Apply({{LootType::CarKey, 1, RarityEnum::Common, car, std::nullopt}, {LootType::Coins, 100}});
    EXPECT_EQ(record.Access, VehicleAccess::Unlocked);
    EXPECT_EQ(record.CarKeysNum.GetValue(), props->Keys.KeysNum) << "the keys stay";
    EXPECT_EQ(bought, std::vector<CarsEnum>{car});
    EXPECT_EQ(shown, std::vector<CarsEnum>{car}) << "a coin card names no car";
    // Already unlocked: no second purchase announced.
    Apply({{LootType::CarKey, 1, RarityEnum::Common, car, std::nullopt}});
    EXPECT_EQ(bought.size(), 1u);
}

TEST_F(CardOffers, WithApplyRewardOffTheCardsAreOnlyCredited) {
    reward.ApplyReward = false;
    CarsData& record = *data->GetCarData(CarsEnum::TukTuk);
    record.CarKeysNum = 1000;
    Apply({{LootType::CarKey, 1, RarityEnum::Common, CarsEnum::TukTuk, std::nullopt}});
    EXPECT_EQ(record.Access, VehicleAccess::Locked);
    EXPECT_TRUE(shown.empty());
}

// ---- The offers file ----

TEST(OffersFile, AnOfferWrongOnItsOwnIsLeftOutWithOneLineNamingIt) {
    // The loader looks up box names in this table, which is why an offer with an unknown box can
    // be refused.
    auto boxes = LoadLootBoxTables(AssetText("loot_boxes.json"));
    Json pityZero = BoxReward("Rare");
    pityZero["PityLootBox"] = "PityRare";
    pityZero["PityValue"] = 0;
    struct Case {
        // The list the bad offer goes into; some rules depend on it, such as the fixed lists
        // taking permanent offers only.
        const char* list;
        Json offer;
        // A part of the warning that tells this reason from the others.
        const char* why;
    };
    const Case cases[] = {
        {"Soft", OfferJson("oddPay", 2, {{"type", "OfferPaymentGold"}}, CoinsReward(1)), "unknown payment"},
        {"Soft", OfferJson("oddReward", 3, Free(), {{"type", "OfferRewardCake"}}), "unknown reward"},
        {"Soft",
         OfferJson("oddCondition", 4, Free(), CoinsReward(1), {{"Conditions", Json::array({{{"type", "Moon"}}})}}),
         "unknown condition"},
        {"Hard", OfferJson("twin", 1, Free(), CoinsReward(1)), "is taken by another offer"},
        {"Hard", OfferJson("negative", 5, CoinsPrice(-5), CoinsReward(1)), "is negative"},
        {"Hard", OfferJson("noBox", 6, Free(), BoxReward("Golden")), "no loot box \"Golden\""},
        {"Hard", OfferJson("pityZero", 7, Free(), pityZero), "below 1"},
        {"Coins", OfferJson("notFixed", 8, Free(), CoinsReward(1)), "permanent offers only"},
    };
    for (const Case& c : cases) {
        // The good offer comes first with hash 1, which the "twin" case then repeats from another
        // list. That it survives each time shows that one bad entry does not cost the rest of the
        // file.
        Json file = {{"Soft", Json::array({OfferJson("good", 1, Free(), CoinsReward(1))})}};
        // A list missing from the file is created here: indexing adds a null value and push_back
        // turns it into an array.
        file[c.list].push_back(c.offer);
        // A new capture for each case, so the counts start from zero.
        engine::LogCapture log;
        const auto asset = LoadOffersTable(file.dump(), boxes.get());
        ASSERT_TRUE(asset) << c.why;
        EXPECT_EQ(asset->offers.size(), 1u) << c.why;
        EXPECT_EQ(asset->offers.front()->name, "good");
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1) << c.why;
        // With just one warning in the log, this and the next check prove that the same line
        // carries both the name and the reason.
        EXPECT_EQ(log.Count(std::string("\"") + c.offer["name"].get<std::string>() + "\""), 1) << c.why;
        EXPECT_EQ(log.Count(c.why), 1) << c.why;
    }
    engine::LogCapture log;
    // A list of the wrong kind or a text that is not JSON refuses the whole file: a null result
    // and one error each, in contrast to the single offers above.
    EXPECT_EQ(LoadOffersTable("{\"Soft\": 5}", boxes.get()), nullptr);
    EXPECT_EQ(LoadOffersTable("not json", boxes.get()), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);
}

TEST(OffersFile, TheGamesOffersAllLoad) {
    auto boxes = LoadLootBoxTables(AssetText("loot_boxes.json"));
    engine::LogCapture log;
    const auto asset = LoadOffersTable(AssetText("offers.json"), boxes.get());
    ASSERT_TRUE(asset);
    // An offer that is left out logs a warning, so none means that every authored offer was
    // loaded.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
    EXPECT_EQ(asset->MindSet, MindSetEnum::None);
    // Three is the number of soft offers a day shows, so the draw can fill all its places if their
    // conditions hold.
    EXPECT_GE(asset->Soft.OfferCollection.size(), 3u);
    EXPECT_EQ(asset->Hard.OfferCollection.size(), 2u);
    for (const OffersCollection* fixed : {&asset->LootBoxes, &asset->Nuts, &asset->Coins}) {
        EXPECT_FALSE(fixed->OfferCollection.empty());
    }
    for (const auto& offer : asset->offers) {
        // The cast gives null for the other reward kinds, which skips them. Every box offer in the
        // game's own file must leave its cards credited but not applied.
        if (const auto* box = dynamic_cast<const OfferRewardLootBox*>(offer->Reward.get())) {
            EXPECT_FALSE(box->ApplyReward) << offer->name;
        }
    }
}

}  // namespace
