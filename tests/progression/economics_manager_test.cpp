// The economy over the game's own car table: prices at the edges of their lists, refusals that
// change nothing, the change events, keys, rewards and the stunt bonus.

#include "progression/economics_manager.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "tests/progression/progression_world.h"
#include "vehicle/game_manager.h"
#include "vehicle/stunt_detector.h"

namespace {

using Security::SafeInt;

// The data and economy references point into world, so world must stay declared before them:
// members are initialised in the order of declaration. Every test gets a world of its own,
// starting from a fresh save with the tractor active.
struct Economy : ::testing::Test {
    progression_test::World world;
    DataController& data = *world.data;
    EconomicsManager& economy = *world.economy;
    int notEnoughCoins = 0;
    int notEnoughNuts = 0;
    int notEnoughKeys = 0;

    // The three counters record how often each kind of refusal is announced. They start at zero
    // for each test, but a test that loops over cases has to reset them itself.
    void SetUp() override {
        ASSERT_TRUE(world.cars && world.tracks);
        economy.DelegateNotEnoughCoins.Add([this] { ++notEnoughCoins; });
        economy.NotEnoughHardCurrencyDelegate.Add([this] { ++notEnoughNuts; });
        economy.DelegateNotEnoughKeys.Add([this] { ++notEnoughKeys; });
    }
    void Coins(int n) { data.SetCoinsProperty(SafeInt(int32_t(n))); }
    int Coins() const { return data.CoinsProperty().GetValue(); }
    const CarProperties& Tractor() const { return *data.GetCarProperties(CarsEnum::Tractor); }
    // The kind must be one the tractor has, because the result of FindEquipment is dereferenced
    // unchecked.
    const std::vector<int>& TractorEquipment(EquipmentEnum kind) const { return Tractor().FindEquipment(kind)->Prices; }
    // This reads the expected price straight from the car table, independently of the economy. A
    // grade past the list throws from at(), and a component that is not listed fails the test and
    // returns 0.
    int TractorComponentPrice(CarComponentsEnum c, int grade) const {
        for (const auto& e : Tractor().ComponentsPrices) {
            if (e.CarComponent == c) return e.Prices.at(size_t(grade)).Price;
        }
        ADD_FAILURE() << "no component";
        return 0;
    }
};

TEST_F(Economy, ComponentPricesAreReadFromTheTableAtEveryGradeAndNeverPastItsEnd) {
    struct Case {
        int grade;
        bool sold;
    };
    // The tractor's list holds twenty grades, so 19 is the last that can be sold and 20 the first
    // past the end.
    for (const Case c :
         {Case{0, true}, Case{1, true}, Case{19, true}, Case{20, false}, Case{21, false}, Case{-1, false}}) {
        // The balance and the counter are reset for each case, so a purchase in one case cannot
        // affect the next.
        Coins(1'000'000);
        notEnoughCoins = 0;
        const bool can = economy.CanBuyUpgrade(c.grade, CarComponentsEnum::Engine);
        // The grade argument alone selects the price: grade 19 is sold right after grade 1 in the
        // same save, without the grades between.
        const bool bought = economy.BuyUpgrade(c.grade, CarComponentsEnum::Engine);
        EXPECT_EQ(can, c.sold) << "grade " << c.grade;
        EXPECT_EQ(bought, c.sold) << "grade " << c.grade;
        const int expected = c.sold ? TractorComponentPrice(CarComponentsEnum::Engine, c.grade) : 0;
        EXPECT_EQ(Coins(), 1'000'000 - expected) << "grade " << c.grade;
        // A fully upgraded component is not a lack of coins.
        EXPECT_EQ(notEnoughCoins, 0) << "grade " << c.grade;
    }
    // The tractor has no all-wheel drive to sell.
    EXPECT_FALSE(economy.BuyUpgrade(0, CarComponentsEnum::Awd));
    // A component with no price list does announce a lack of coins, unlike a grade past the end of
    // a list, which is refused silently. The last loop case left the counter at 0, so this 1 comes
    // from the Awd attempt.
    EXPECT_EQ(notEnoughCoins, 1);
}

TEST_F(Economy, EquipmentPricesClampForDisplayAndSellNothingAtOrPastTheLastLevel) {
    const std::vector<int>& prices = TractorEquipment(EquipmentEnum::Spikes);
    ASSERT_EQ(prices.size(), 11u);  // levels 0 to 10
    EXPECT_EQ(economy.GetEquipmentPrice(EquipmentEnum::Spikes, 0), float(prices[0]));
    EXPECT_EQ(economy.GetEquipmentPrice(EquipmentEnum::Spikes, 10), float(prices[10]));
    // Levels outside the list show the nearest price, so 11 shows the price of level 10 and -3
    // that of level 0.
    EXPECT_EQ(economy.GetEquipmentPrice(EquipmentEnum::Spikes, 11), float(prices[10]));
    EXPECT_EQ(economy.GetEquipmentPrice(EquipmentEnum::Spikes, -3), float(prices[0]));
    EXPECT_EQ(economy.GetEquipmentPrice(EquipmentEnum::Nitro, 0), 0.0f);  // not on the tractor

    // This points at the saved record itself, so writing through it sets up the state that the
    // economy reads.
    EquipmentData* spikes = data.GetCurrentCarEquipmentData(EquipmentEnum::Spikes);
    ASSERT_TRUE(spikes);
    struct Case {
        int level;
        bool sold;
    };
    // Level 10 has a price to display but is the last level, so nothing is sold there; level 9 is
    // the last that sells.
    for (const Case c : {Case{0, true}, Case{9, true}, Case{10, false}, Case{12, false}, Case{-1, false}}) {
        spikes->level = SafeInt(int32_t(c.level));
        // Plenty of parts and coins leave the level as the only possible reason for a refusal.
        spikes->Stuck = SafeInt(int32_t{1000});
        Coins(1'000'000);
        EXPECT_EQ(economy.IsEnoughMoneyToBuyEquipment(EquipmentEnum::Spikes), c.sold) << "level " << c.level;
        // For a refused level this must be false too, which also requires that no other equipment
        // of the tractor is buyable in the fresh save.
        EXPECT_EQ(economy.IsEnoughMoneyToBuyAnyEquipment(), c.sold) << "level " << c.level;
        EXPECT_EQ(economy.BuyCurrentCarEquipment(EquipmentEnum::Spikes), c.sold) << "level " << c.level;
        // The price is looked up only when a sale is expected, since levels 12 and -1 would index
        // outside the list.
        EXPECT_EQ(Coins(), 1'000'000 - (c.sold ? prices[size_t(c.level)] : 0)) << "level " << c.level;
    }
}

TEST_F(Economy, AnyEquipmentNeedsTheBlueprintPartsOfItsLevel) {
    // All four kinds are put on the same level, and only the magnet is then given parts, so the
    // result turns on the magnet alone.
    for (EquipmentEnum kind :
         {EquipmentEnum::Spikes, EquipmentEnum::FlipForce, EquipmentEnum::LowFuelBoost, EquipmentEnum::Magnet}) {
        data.GetCurrentCarEquipmentData(kind)->level = SafeInt(int32_t{3});
    }
    Coins(1'000'000);
    const int needed = data.GetEquipmentScriptableObj(EquipmentEnum::Magnet)->EquipmentLevelsList.at(3).StuckToUpgrade;
    // With coins to spare, being one part short must be enough to refuse.
    data.GetCurrentCarEquipmentData(EquipmentEnum::Magnet)->Stuck = SafeInt(int32_t(needed - 1));
    EXPECT_FALSE(economy.IsEnoughMoneyToBuyAnyEquipment());
    data.GetCurrentCarEquipmentData(EquipmentEnum::Magnet)->Stuck = SafeInt(int32_t(needed));
    EXPECT_TRUE(economy.IsEnoughMoneyToBuyAnyEquipment());
    // Now the parts suffice and the balance is one coin under the level 3 price, so the two
    // conditions are tested apart.
    Coins(TractorEquipment(EquipmentEnum::Magnet)[3] - 1);
    EXPECT_FALSE(economy.IsEnoughMoneyToBuyAnyEquipment());
}

TEST_F(Economy, AnyComponentSkipsFullyUpgradedOnes) {
    Coins(1'000'000);
    for (const auto& entry : Tractor().ComponentsPrices) {
        // A purchased level equal to the length of the price list means that no next grade is left
        // to buy.
        data.GetCarComponentGrade(entry.CarComponent)->PurchasedLevel = SafeInt(int32_t(entry.Prices.size()));
    }
    EXPECT_FALSE(economy.IsEnoughMoneyToBuyAnyComponent());
    // The purchased level is also the index of the next price, so level 12 is charged Prices[12].
    // Every other component is still full, which makes fuel the only candidate.
    data.GetCarComponentGrade(CarComponentsEnum::Fuel)->PurchasedLevel = SafeInt(int32_t{12});
    EXPECT_TRUE(economy.IsEnoughMoneyToBuyAnyComponent());
    Coins(TractorComponentPrice(CarComponentsEnum::Fuel, 12) - 1);
    EXPECT_FALSE(economy.IsEnoughMoneyToBuyAnyComponent());
}

// Every purchase path, one coin (or nut, or key) short: false, and nothing changes.
TEST_F(Economy, APurchaseOneShortChangesNothingAndNoBalanceGoesNegative) {
    // The checks below need a car that starts locked and offers wings, a second paint, a rent
    // price and a key price.
    data.SetActiveVehicle(CarsEnum::SmartFortwo);
    const CarProperties& smart = *data.GetCurrentCarProperties();
    // Each path pairs a purchase with its expected price and the counter it should raise. A null
    // event means that the counter is not checked for that path.
    struct Path {
        std::string name;
        int price;
        std::function<bool()> buy;
        int* event;
    };
    // Grade 0 and level 0 prices are the right ones because the fresh save has nothing bought for
    // this car.
    const int engine0 = smart.ComponentsPrices[0].Prices[0].Price;
    const int wings0 = smart.FindEquipment(EquipmentEnum::Wings)->Prices[0];
    const std::vector<Path> paths = {
        {"upgrade", engine0, [&] { return economy.BuyUpgrade(0, smart.ComponentsPrices[0].CarComponent); },
         &notEnoughCoins},
        {"equipment", wings0, [&] { return economy.BuyCurrentCarEquipment(EquipmentEnum::Wings); }, &notEnoughCoins},
        {"equipment of a car", wings0,
         [&] { return economy.BuyEquipment(CarsEnum::SmartFortwo, EquipmentEnum::Wings); }, &notEnoughCoins},
        {"paint", smart.colors[1].price, [&] { return economy.BuyColor(1); }, &notEnoughCoins},
        {"rent", smart.RentPrice, [&] { return economy.RentCurrentVehicle(); }, &notEnoughCoins},
        {"car", smart.Price, [&] { return economy.BuyCurrentVehicle(); }, &notEnoughCoins},
        {"coins", 250, [&] { return economy.BuyWithCoins(250); }, nullptr},
    };
    for (const Path& p : paths) {
        ASSERT_GT(p.price, 0) << p.name;
        // The balances tried are one coin short, empty and below zero; the last must be stored as
        // 0 before the purchase is even attempted.
        for (int have : {p.price - 1, 0, -5}) {
            Coins(have);
            notEnoughCoins = 0;
            EXPECT_FALSE(p.buy()) << p.name << " with " << have;
            EXPECT_EQ(Coins(), std::max(have, 0)) << p.name;  // a balance is never below zero
            EXPECT_EQ(data.GetCurrentCarData()->Access, VehicleAccess::Locked) << p.name;
            // The level is expected to be 0 in the second equipment path as well, after the first
            // has already sold the wings. Paying for equipment therefore does not raise its level
            // by itself.
            EXPECT_EQ(data.GetCurrentCarEquipmentData(EquipmentEnum::Wings)->level.GetValue(), 0) << p.name;
            if (p.event) {
                // A refusal is announced exactly once, so a purchase method that calls another
                // must not raise the event twice.
                EXPECT_EQ(*p.event, 1) << p.name;
            }
        }
        // Exactly the price must be enough and leave nothing over, which fixes the comparison at
        // the boundary.
        Coins(p.price);
        EXPECT_TRUE(p.buy()) << p.name;
        EXPECT_EQ(Coins(), 0) << p.name;
        // Renting and buying change the access, so the car is locked again before the next path,
        // whose refusals expect to find it locked.
        data.GetCurrentCarData()->Access = VehicleAccess::Locked;
    }

    data.SetHardCurrency(SafeInt(int32_t{29}));
    EXPECT_FALSE(economy.BuyWithNuts(30));
    EXPECT_EQ(notEnoughNuts, 1);
    EXPECT_EQ(data.HardCurrency().GetValue(), 29);
    EXPECT_TRUE(economy.BuyWithNuts(29));
    EXPECT_EQ(data.HardCurrency().GetValue(), 0);

    data.SetCurrentCarKeysNum(SafeInt(int32_t(smart.Keys.KeysNum - 1)));
    EXPECT_FALSE(economy.BuyCurrentVehicleForKeys());
    EXPECT_FALSE(economy.BuyVehicleForKeys(CarsEnum::SmartFortwo));
    // Both key purchases were refused, and each announced it once.
    EXPECT_EQ(notEnoughKeys, 2);
    EXPECT_EQ(data.CurrentCarKeysNum().GetValue(), smart.Keys.KeysNum - 1);
    EXPECT_EQ(data.GetCurrentCarData()->Access, VehicleAccess::Locked);
}

// A negative price would pass a plain balance check, and subtracting it would add coins: 100 minus
// -50 is 150. Both currencies must refuse it and keep their 100.
TEST_F(Economy, ANegativePriceIsNeverPaidOut) {
    Coins(100);
    data.SetHardCurrency(SafeInt(int32_t{100}));
    EXPECT_FALSE(economy.BuyWithCoins(-50));
    EXPECT_FALSE(economy.BuyWithNuts(-50));
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(data.HardCurrency().GetValue(), 100);
}

TEST_F(Economy, RentingNeverTakesAwayACarThePlayerOwns) {
    Coins(100'000);
    EXPECT_EQ(data.GetCurrentCarData()->Access, VehicleAccess::Unlocked);  // the tractor
    EXPECT_FALSE(economy.RentCurrentVehicle());
    EXPECT_EQ(data.GetCurrentCarData()->Access, VehicleAccess::Unlocked);
    data.SetActiveVehicle(CarsEnum::VWBeetle);
    EXPECT_TRUE(economy.RentCurrentVehicle());
    EXPECT_EQ(data.GetCurrentCarData()->Access, VehicleAccess::Rented);
    EXPECT_FALSE(economy.RentCurrentVehicle());  // not paid twice
    // One rent price in total is gone, so neither the refused tractor rental nor the second
    // attempt on this car cost anything.
    EXPECT_EQ(Coins(), 100'000 - data.GetCurrentCarProperties()->RentPrice);
}

TEST_F(Economy, ChangeEventsCarryTheNewValueTheChangeAndWhetherItWasIncome) {
    struct Change {
        int value, change;
        bool income;
        // The defaulted comparison lets the recorded lists be checked against the expected ones as
        // whole vectors, in order and length as well as content.
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> coins, nuts;
    economy.CoinsAmountChangedEvent.Add([&](int v, int c, bool i) { coins.push_back({v, c, i}); });
    economy.NutsAmountChangedEvent.Add([&](int v, int c, bool i) { nuts.push_back({v, c, i}); });
    economy.SetCoinsCount(SafeInt(int32_t{500}));
    // Setting the same value again still raises the event, with a change of 0 that does not count
    // as income.
    economy.SetCoinsCount(SafeInt(int32_t{500}));
    ASSERT_TRUE(economy.BuyWithCoins(120));
    ASSERT_TRUE(economy.BuyWithNuts(40));  // from the fresh save's 100
    // From 0 to 500 is a change of 500, then comes the repeat with 0, and the purchase of 120
    // leaves 380.
    EXPECT_EQ(coins, (std::vector<Change>{{500, 500, true}, {500, 0, false}, {380, -120, false}}));
    EXPECT_EQ(nuts, (std::vector<Change>{{60, -40, false}}));
}

TEST_F(Economy, KeysUnlockCars) {
    data.SetActiveVehicle(CarsEnum::VWT1);
    const int keys = data.GetCurrentCarProperties()->Keys.KeysNum;
    // Two keys more than needed make it visible whether a purchase takes the price, the whole
    // stock or nothing.
    data.SetCurrentCarKeysNum(SafeInt(int32_t(keys + 2)));
    EXPECT_TRUE(economy.IsEnoughKeysToBuyAnyCar());
    EXPECT_TRUE(economy.BuyVehicleForKeys(CarsEnum::VWT1));
    EXPECT_EQ(data.CurrentCarKeysNum().GetValue(), keys + 2);  // the offer's unlock keeps the keys
    // The offer has just unlocked the car, so it is locked again to try the second way of buying
    // it.
    data.GetCurrentCarData()->Access = VehicleAccess::Locked;
    EXPECT_TRUE(economy.BuyCurrentVehicleForKeys());
    // This way does charge the key price, which leaves the two spare keys.
    EXPECT_EQ(data.CurrentCarKeysNum().GetValue(), 2);
    EXPECT_EQ(data.GetCurrentCarData()->Access, VehicleAccess::Unlocked);
    EXPECT_FALSE(economy.IsEnoughKeysToBuyAnyCar());  // only locked cars count
}

TEST_F(Economy, RewardsPayEveryPayableEntryInOrderAndSaveOnce) {
    int saves = 0;
    data.OnAfterSave.Add([&] { ++saves; });
    // LootBox and Ads entries stand between the payable ones, so skipping them must not end the
    // payment. The soft entries add up to 305, and 15 hard on top of the fresh save's 100 makes
    // 115.
    const std::vector<TaskReward> rewards = {{CurrencyType::Soft, 300},      {CurrencyType::LootBox, 1},
                                             {CurrencyType::Hard, 15},       {CurrencyType::Ads, 1},
                                             {CurrencyType::Experience, 40}, {CurrencyType::Soft, 5}};
    economy.PayRewards(rewards);
    EXPECT_EQ(Coins(), 305);
    EXPECT_EQ(data.HardCurrency().GetValue(), 115);
    EXPECT_EQ(data.ExperienceNum().GetValue(), 40);
    // The pending save has to finish before the counter and the file on disk are looked at.
    data.WaitForPendingSave();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(std::filesystem::exists(data.GetFilePath()));
}

TEST_F(Economy, TracksUnlockByExperience) {
    const auto& tracks = world.tracks->tracksProps;
    ASSERT_GE(tracks.size(), 3u);
    const int need = tracks[2].ExpToUnlock;
    data.SetExperienceNum(SafeInt(int32_t(need - 1)));
    EXPECT_FALSE(economy.UnlockMap(2));
    // After the refusal the track still has the state that the track table gives it.
    EXPECT_EQ(data.GetTrackSave(2)->State, tracks[2].TrackState);
    data.SetExperienceNum(SafeInt(int32_t(need)));
    EXPECT_TRUE(economy.UnlockMap(2));
    EXPECT_EQ(data.GetTrackSave(2)->State, TrackState::Unlocked);
    // The first index past the end and -1 must both be refused by the range check, before any
    // track is read.
    EXPECT_FALSE(economy.UnlockMap(int(tracks.size())));
    EXPECT_FALSE(economy.UnlockMap(-1));
}

TEST_F(Economy, BlueprintsGoToTheCarsOwnEquipmentOnly) {
    int rebuilt = 0;
    // The hook runs for every blueprint handed in, also for the one the tractor cannot use, hence
    // the count of 2 below.
    economy.rebuildInventory = [&] { ++rebuilt; };
    economy.AddBlueprint({CarsEnum::Tractor, EquipmentEnum::Magnet, RarityEnum::Uncommon, 7});
    economy.AddBlueprint({CarsEnum::Tractor, EquipmentEnum::Nitro, RarityEnum::Elite, 3});  // not on the tractor
    EXPECT_EQ(data.GetCarEquipmentData(EquipmentEnum::Magnet, CarsEnum::Tractor)->Stuck.GetValue(), 7);
    // A blueprint for equipment the car lacks is dropped and does not create a record for it.
    EXPECT_EQ(data.GetCarEquipmentData(EquipmentEnum::Nitro, CarsEnum::Tractor), nullptr);
    EXPECT_EQ(rebuilt, 2);
    economy.AddBlueprintToDictionary(EquipmentEnum::Magnet, 2);
    economy.AddBlueprintToDictionary(EquipmentEnum::Magnet, 3);
    economy.AddBlueprintToDictionary(EquipmentEnum::Wings, 1);
    // Repeated entries of one kind add up, 2 + 3 + 1 = 6. The 7 parts added to the magnet above
    // are not included, so the two stores are separate.
    EXPECT_EQ(economy.BlueprintsAvailable(), 6);
}

struct StuntCase {
    std::vector<Flip> landed;  // one record per flight
    int jumpMetres;
    int bonus;
};

// Count is set after construction, because only the kind is passed when the Flip is built.
Flip Landed(StuntEnum kind, int count) {
    Flip f{kind};
    f.Count = count;
    return f;
}

TEST_F(Economy, StuntBonusPaysEveryLandedFlipAndTheJumpDistance) {
    StuntDetector* detector = nullptr;
    {
        engine::Engine::ConstructionScope scope(*world.engine);
        engine::GameObject& level = engine::GameObject::Create("GameManager");
        GameManager& manager = level.AddComponent<GameManager>();
        detector = &level.AddComponent<StuntDetector>();
        // The link from manager to detector is made by hand, before the first step runs.
        manager.StuntsDetector = detector;
    }
    world.engine->Step(1.0f / 60.0f);  // the detector starts and clears its records
    // Every flip pays 100 whatever its kind, and a metre pays 0.5 with the fraction dropped. In
    // the first case three flips give 300 and 37 m give 18.5, cut to 18, so 318; a single metre
    // gives 0.5 and pays nothing.
    const std::vector<StuntCase> cases = {
        {{Landed(StuntEnum::BackFlip, 2), Landed(StuntEnum::FrontFlip, 1)}, 37, 318},
        {{}, 0, 0},
        {{}, 1, 0},
        // Three flights of one back flip each: all three are paid.
        {{Landed(StuntEnum::BackFlip, 1), Landed(StuntEnum::BackFlip, 1), Landed(StuntEnum::BackFlip, 1)}, 12, 306},
    };
    for (const StuntCase& c : cases) {
        detector->SavedFlips = c.landed;
        detector->JumpProps.TotalDistance = c.jumpMetres;
        EXPECT_EQ(economy.GetStuntsBonus(), c.bonus) << c.landed.size() << " flights, " << c.jumpMetres << " m";
    }
    // With changed rates three flips at 50 give 150, and 10 m at 0.75 give 7.5, cut to 7, so 157.
    // The bonus therefore follows the economy's current settings and not fixed numbers.
    economy.Stunts = {0.75f, 50};
    detector->SavedFlips = {Landed(StuntEnum::FrontFlip, 3)};
    detector->JumpProps.TotalDistance = 10;
    EXPECT_EQ(economy.GetStuntsBonus(), 157);
}

// No game manager or detector is created in this world, and the bonus must then be 0.
TEST_F(Economy, WithoutARunThereIsNoStuntBonus) { EXPECT_EQ(economy.GetStuntsBonus(), 0); }

}  // namespace
