// The economy's data file: the game's own file is complete and its numbers make a game; a bad or
// missing file is refused whole with a line naming the fault.

#include "progression/economics_assets.h"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "core/data/car_properties.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "tests/progression/progression_world.h"
#include "tests/support/temp_dir.h"

namespace {

using progression_test::AssetText;

// Both files are loaded afresh for each test. SetUp stops a test whose files failed to load, so
// the bodies may dereference tables and cars without checking them again.
struct GameFiles : ::testing::Test {
    std::optional<EconomicsTables> tables = LoadEconomicsTables(AssetText("economics.json"));
    std::unique_ptr<CarsPropertiesScriptableObject> cars = LoadCarsTable(AssetText("cars.json"));

    // The pointer is borrowed from tables and is null when no container has that name, so callers
    // assert on it before use.
    const EconomicsContainerScriptableObj* Table(const std::string& name) const {
        for (const auto& c : tables->containers) {
            if (c->name == name) return c.get();
        }
        return nullptr;
    }
    void SetUp() override { ASSERT_TRUE(tables && cars); }
};

TEST_F(GameFiles, EveryRarityHasTwentyGradePricesPerComponentAndElevenLevelPricesPerKind) {
    for (const char* rarity : {"Common", "Uncommon", "Rare", "Elite", "Legendary"}) {
        const EconomicsContainerScriptableObj* table = Table(std::string("Economics") + rarity);
        ASSERT_TRUE(table) << rarity;
        // The sizes are asserted before the prices are compared, so a short or missing list is
        // reported as such and not hidden by loops that run fewer times.
        ASSERT_EQ(table->BaseComponentsPrices.size(), size_t(kCarComponentsCount)) << rarity;
        for (const auto& entry : table->BaseComponentsPrices) {
            ASSERT_EQ(entry.Prices.size(), 20u) << rarity << " " << ToString(entry.CarComponent);
            // Starting at 1 gives every price a predecessor. The rise is strict, so two equal
            // neighbouring grades fail.
            for (size_t i = 1; i < entry.Prices.size(); ++i)
                EXPECT_GT(entry.Prices[i].Price, entry.Prices[i - 1].Price);
        }
        ASSERT_EQ(table->BaseEquipmentPrices.size(), size_t(kEquipmentKindsCount)) << rarity;
        for (const auto& entry : table->BaseEquipmentPrices) {
            // Eleven prices stand for levels 0 to 10.
            ASSERT_EQ(entry.Prices.size(), 11u) << rarity << " " << ToString(entry.Type);
            for (size_t i = 1; i < entry.Prices.size(); ++i) EXPECT_GT(entry.Prices[i], entry.Prices[i - 1]);
        }
    }
    EXPECT_EQ(tables->settings->Stunts.FlipValue, 100);
    EXPECT_EQ(tables->settings->Stunts.JumpValue, 0.5f);
    EXPECT_FALSE(tables->settings->DenominationList.empty());
}

// What scripts/make_car_prices writes: the table of the car's rarity times its multiplier, to
// the nearest 10 coins.
// The multiplier is taken as the decimal the file writes, as the script reads it.
int Derived(int base, float multiplier) {
    // A float widened to double carries its error along: 1.15f becomes about 1.14999998. Rounding
    // to four decimals gives back 1.15. For a base of 500 that makes 575 and so 580 coins, where
    // the unrounded value would fall just under the half and give 570.
    const double written = std::round(double(multiplier) * 10000.0) / 10000.0;
    // Adding 0.5 before floor rounds halves up to the next 10. The lower bound keeps cheap items
    // from becoming free: 20 times 0.2 is 4, which rounds to 0 and is raised to 10.
    return std::max(10, int(std::floor(double(base) * written / 10.0 + 0.5)) * 10);
}

TEST_F(GameFiles, EveryCarsPricesFollowFromTheTableOfItsRarity) {
    // The rarity's integer value indexes this array, so the names must stay in the order of
    // RarityEnum.
    const char* names[] = {"Common", "Uncommon", "Rare", "Elite", "Legendary"};
    for (const CarProperties& car : cars->carProperties) {
        const std::string at = std::string(ToString(car.type));
        ASSERT_EQ(car.EconomicsContaierSO, std::string("Economics") + names[int(car.Rarity)]) << at;
        const EconomicsContainerScriptableObj* table = Table(car.EconomicsContaierSO);
        ASSERT_TRUE(table) << at;
        // Without this check a car with no component prices would pass, since the loop below would
        // have nothing to compare.
        ASSERT_FALSE(car.ComponentsPrices.empty()) << at;
        for (const auto& entry : car.ComponentsPrices) {
            const VehicleUpgradePrices* base = nullptr;
            // Entries are matched by component and not by position, so a car may list them in
            // another order than its rarity's table, or only some of them.
            for (const auto& b : table->BaseComponentsPrices) {
                if (b.CarComponent == entry.CarComponent) base = &b;
            }
            // A missing base entry and a differing length both stop here, because the loop below
            // uses one index for both lists.
            ASSERT_TRUE(base && base->Prices.size() == entry.Prices.size()) << at;
            for (size_t g = 0; g < entry.Prices.size(); ++g) {
                EXPECT_EQ(entry.Prices[g].Price, Derived(base->Prices[g].Price, car.ComponentPriceMultiplier))
                    << at << " " << ToString(entry.CarComponent) << " grade " << g;
            }
        }
        // Equipment is not required to be present: a car that lists none passes this loop.
        for (const EquipmentInfo& info : car.InventoryEquipment) {
            const EquipmentPrice* base = nullptr;
            for (const auto& b : table->BaseEquipmentPrices) {
                if (b.Type == info.InventoryEquipment->TypeName) base = &b;
            }
            ASSERT_TRUE(base && base->Prices.size() == info.Prices.size()) << at;
            for (size_t l = 0; l < info.Prices.size(); ++l) {
                EXPECT_EQ(info.Prices[l], Derived(base->Prices[l], car.EquipmentPriceMultiplier))
                    << at << " level " << l;
            }
            // One part count per level, so no level is left without its requirement.
            EXPECT_EQ(info.InventoryEquipment->EquipmentLevelsList.size(), info.Prices.size()) << at;
        }
    }
}

TEST_F(GameFiles, ANewPlayerUpgradesAfterTwoOrThreeRunsAndALegendaryCarTakesLong) {
    constexpr int kFirstTrackRun = 250;  // coins of a typical run on the first track
    const CarProperties* tractor = cars->Find(CarsEnum::Tractor);
    ASSERT_TRUE(tractor);
    // Starting from the largest integer means that an empty price list fails the upper bound
    // below. Only grade 0 is looked at, since a new player buys that one first.
    int cheapest = INT32_MAX;
    for (const auto& entry : tractor->ComponentsPrices) cheapest = std::min(cheapest, entry.Prices[0].Price);
    // With 250 coins a run, the cheapest first grade must cost more than 250 and at most 750: out
    // of reach after one run, affordable after three.
    EXPECT_GT(cheapest, kFirstTrackRun);
    EXPECT_LE(cheapest, 3 * kFirstTrackRun);
    for (const CarProperties& car : cars->carProperties) {
        if (car.Rarity != RarityEnum::Legendary) continue;
        // This bound is 50,000 coins, or 200 typical runs. The key count is bounded as well
        // because keys are another way to get a car.
        EXPECT_GE(car.Price, 200 * kFirstTrackRun) << ToString(car.type);
        EXPECT_GE(car.Keys.KeysNum, 25) << ToString(car.type);
    }
}

TEST(EconomicsFile, ABadFileIsRefusedWithTheFaultNamed) {
    const std::string good = AssetText("economics.json");
    // The unchanged file must load first, so that each refusal below can be put down to the one
    // edit made to it.
    ASSERT_TRUE(LoadEconomicsTables(good));
    struct Case {
        std::string text;
        std::string fault;
    };
    // Only the first occurrence is replaced, in a copy of the good text. If the file no longer
    // contains the searched text, the test fails here by name instead of quietly loading an
    // unedited file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const std::vector<Case> cases = {
        {"{\"containers\": [", "not a JSON object"},
        {"[]", "not a JSON object"},
        {"{}", "containers: expected at least one price table"},
        {replaced(" 500,", " -500,"), "containers[0].BaseComponentsPrices[0].Prices[0]"},
        {replaced("\"CarComponent\": \"Engine\"", "\"CarComponent\": \"Rocket\""), "unknown component \"Rocket\""},
        {replaced("\"JumpValue\": 0.5", "\"JumpValue\": -0.5"), "Stunts.JumpValue"},
        {replaced("\"FlipValue\": 100", "\"FlipValue\": \"many\""), "Stunts.FlipValue: expected an integer"},
        {replaced("\"denomination\": \"CoinNickel\"", "\"denomination\": \"Button\""), "unknown item \"Button\""},
        {replaced("\"name\": \"EconomicsUncommon\"", "\"name\": \"EconomicsCommon\""), "listed twice"},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        EXPECT_FALSE(LoadEconomicsTables(c.text)) << c.fault;
        // Exactly one line is allowed for each bad file, so a single fault must not set off a row
        // of follow-up errors.
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "economics: "), 1) << c.fault;
        EXPECT_TRUE(log.Contains(c.fault)) << c.fault;
    }
}

TEST(EconomicsFile, AMissingOrBadFileAddsNothingToTheAssets) {
    testing_support::TempDir dir;
    engine::AssetDatabase assets;
    assets.SetRoot(dir.path());
    {
        engine::LogCapture log;
        EXPECT_FALSE(LoadEconomicsAssets(assets));
        EXPECT_TRUE(log.Contains("economics.json is missing"));
    }
    // This text is valid JSON with the wrong type inside, so the refusal comes from checking the
    // contents and not from parsing.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "economics.json", "{\"containers\": 3}"));
    {
        engine::LogCapture log;
        EXPECT_FALSE(LoadEconomicsAssets(assets));
        EXPECT_TRUE(log.Contains("containers: expected an array"));
    }
    // Neither failed load may leave a partial set of assets behind.
    EXPECT_EQ(assets.Count(), 0u);
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "economics.json", AssetText("economics.json")));
    // The same database is used again, so the earlier failures must not prevent a later load from
    // succeeding.
    EXPECT_TRUE(LoadEconomicsAssets(assets));
    EXPECT_EQ(assets.FindAll<EconomicsContainerScriptableObj>().size(), 5u);
    EXPECT_TRUE(assets.Find<EconomicsSettingsScriptableObj>());
}

}  // namespace
