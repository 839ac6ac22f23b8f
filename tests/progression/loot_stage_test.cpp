// The opening stage's preferences as the game ships them and as a tampered file would have them,
// and the cards' progress bars filling towards a level or an unlock.

#include "progression/loot_stage/loot_box_card_progress_bar.h"
#include "progression/loot_stage/loot_box_open_stage_preferences.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "core/style/style.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "tests/progression/progression_world.h"

namespace {

using nlohmann::json;

TEST(LootBoxStagePreferences, TheGamesFileGivesEveryTypeATemplateAndEveryCountItsOwnPlaces) {
    const auto prefs = LoadLootBoxStagePreferences(progression_test::AssetText("loot_box_stage.json"));
    ASSERT_TRUE(prefs);
    // Types are cast from the numbers 0 up to the count, so a type added to the enum and its count
    // without a card template fails here, with its number in the message.
    for (int t = 0; t < kLootTypesCount; ++t) EXPECT_NE(prefs->CardTemplate(LootType(t)), nullptr) << t;
    for (int n = 1; n <= LootBoxOpenStagePreferences::kMaxCards; ++n) {
        // The unchecked lookups here lean on the loader, which returns null for a file without the
        // layout for five or without the even places, as the tampered cases below show.
        const std::vector<int>& remap = *prefs->CardsFinalPosRemap.Find(n);
        // The parity of the count picks the set of places: a box of 5 indexes into the odd set, a
        // box of 4 into the even one.
        const auto& places = *prefs->cardsFinalPos.Find(n % 2 ? EvenOdd::Odd : EvenOdd::Even);
        // Coordinates are compared, not indexes, so two different entries that lie on the same
        // spot also count as one place and leave the set smaller than n.
        std::set<std::pair<float, float>> seen;
        for (int p : remap) seen.insert({places[size_t(p)].position.x, places[size_t(p)].position.y});
        EXPECT_EQ(seen.size(), size_t(n)) << "cards of a box of " << n << " share a place";
    }
    EXPECT_EQ(*prefs->CarKeyValue.Find(RarityEnum::Common), LootCardReward(LootType::Coins, 25));
    EXPECT_EQ(*prefs->CarKeyValue.Find(RarityEnum::Legendary), LootCardReward(LootType::HardCurrency, 2));
}

// One edit to the parsed stage file. The label in what also becomes the test's name, so labels
// must stay distinct once spaces and punctuation turn into underscores.
struct Tamper {
    const char* what;
    std::function<void(json&)> change;
    const char* field;  // the log line names it
};

class TamperedStagePreferences : public testing::TestWithParam<Tamper> {};

// Each case starts from the game's own file, which loads, so the single edit is the sole cause of
// the refusal. The loader must return null and log exactly one error, without partial preferences
// or follow-up errors.
TEST_P(TamperedStagePreferences, AreRefusedWholeWithOneLineNamingTheField) {
    json j = json::parse(progression_test::AssetText("loot_box_stage.json"));
    GetParam().change(j);
    engine::LogCapture log;
    EXPECT_EQ(LoadLootBoxStagePreferences(j.dump()), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    // The guard on an empty log keeps the failure message from indexing a line that was never
    // written.
    EXPECT_TRUE(log.Contains(GetParam().field)) << (log.Lines().empty() ? "" : log.Lines()[0].text);
}

INSTANTIATE_TEST_SUITE_P(
    Stage, TamperedStagePreferences,
    testing::Values(
        Tamper{"no paint card", [](json& j) { j["LootCardPrefabs"].erase("CarPaint"); }, "LootCardPrefabs"},
        Tamper{"no layout for five", [](json& j) { j["CardsFinalPosRemap"].erase("5"); }, "CardsFinalPosRemap"},
        Tamper{"a place outside its set",
               [](json& j) {
                   // Entry 0 lies in the even set and 40 does not, so the expected path ends in
                   // [1], the zero-based position of the second card.
                   j["CardsFinalPosRemap"]["2"] = {0, 40};
               },
               "CardsFinalPosRemap.2[1]"},
        Tamper{"two cards on one place",
               [](json& j) {
                   // The length is right for three cards, so the repeat is the one thing wrong; it
                   // is reported at the second 1, not the first.
                   j["CardsFinalPosRemap"]["3"] = {1, 1, 2};
               },
               "CardsFinalPosRemap.3[1]"},
        Tamper{"a layout one card short",
               [](json& j) {
                   // Three entries for a box of four: no single entry is at fault, so the path
                   // stops at the count.
                   j["CardsFinalPosRemap"]["4"] = {2, 3, 4};
               },
               "CardsFinalPosRemap.4"},
        Tamper{"no even places", [](json& j) { j["cardsFinalPos"].erase("Even"); }, "cardsFinalPos"},
        Tamper{"keys worth keys", [](json& j) { j["CarKeyValue"]["Rare"]["Type"] = "CarKey"; },
               "CarKeyValue.Rare.Type"},
        Tamper{"no key value", [](json& j) { j["CarKeyValue"].erase("Elite"); }, "CarKeyValue"},
        Tamper{"a move of no time", [](json& j) { j["lootCardAnimationDuration"] = 0; }, "lootCardAnimationDuration"}),
    [](const testing::TestParamInfo<Tamper>& info) {
        // GoogleTest takes no spaces in test names: "no paint card" becomes no_paint_card. The
        // cast matters because isalnum is undefined for negative char values.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The card adds append to a stack that needs total; fills are the bar's x scale, where 1 is full.
struct BarCase {
    int stack, total, append;
    float startFill;
    const char* startText;
    float endFill;
    const char* endText;
    bool filledFromStart, filledAtEnd;
};

class CardProgressBar : public testing::TestWithParam<BarCase> {
protected:
    void SetUp() override {
        // The style is reached through a global instance, so it is loaded only when none exists
        // yet; Filled() and the bar's colours need it.
        if (!Style::Instance()) world_.engine->assets().Add(LoadStyle(progression_test::AssetText("style.json")));
        // Create is given no engine, so the scope has to be open while the objects below are
        // built.
        engine::Engine::ConstructionScope scope(*world_.engine);
        engine::GameObject& root = engine::GameObject::Create("Bar");
        bar_ = &root.AddComponent<LootBoxCardProgressBar>();
        engine::GameObject& fill = engine::GameObject::Create("Fill", &root.transform());
        // The bar's parts are wired by hand, and this must be done before InitProgressBar, whose
        // results the helpers below read back through the same pointers.
        bar_->progressFill = &fill.transform();
        bar_->progressFillRenderer = &fill.AddComponent<render::MeshRenderer>();
        bar_->arrowColoredRenderer =
            &engine::GameObject::Create("Arrow", &root.transform()).AddComponent<render::SpriteRenderer>();
        bar_->progressCounter =
            &engine::GameObject::Create("Counter", &root.transform()).AddComponent<render::TextMesh>();
    }
    float Fill() const { return bar_->progressFill->localScale().x; }
    std::string Text() const { return bar_->progressCounter->text(); }
    // Both the arrow and the fill must have the filled colour; a bar with just one of them
    // coloured counts as not filled.
    bool Filled() const {
        const engine::Color filled = Style::Instance()->colors.progressBarFilled;
        return bar_->arrowColoredRenderer->color == filled &&
               bar_->progressFillRenderer->propertyBlock().properties().GetColor(
                   render::Shader::PropertyToID("_Color")) == filled;
    }

    progression_test::World world_;
    LootBoxCardProgressBar* bar_ = nullptr;
};

TEST_P(CardProgressBar, StartsAtWhatIsHeldAndFillsByTheCardInHalfASecond) {
    const BarCase c = GetParam();
    bar_->InitProgressBar(c.stack, c.total, c.append);
    EXPECT_NEAR(Fill(), c.startFill, 1e-4f);
    EXPECT_EQ(Text(), c.startText);
    EXPECT_EQ(Filled(), c.filledFromStart);
    bar_->FillProgressBar();
    world_.engine->StepSeconds(0.25f);
    // Halfway, the bar must merely not have shrunk. The tolerance is needed for bars that start
    // full, where the fill stays at 1.
    EXPECT_GT(Fill(), c.startFill - 1e-4f);
    // The two steps add up to 0.6 seconds, past the half second the fill takes, so the end values
    // are settled.
    world_.engine->StepSeconds(0.35f);
    EXPECT_NEAR(Fill(), c.endFill, 1e-4f);
    EXPECT_EQ(Text(), c.endText);
    EXPECT_EQ(Filled(), c.filledAtEnd);
}

// Expected fills sit 0.01 above the ratio and stop at 1: 3 of 10 gives 0.31, and 3 + 4 = 7 gives
// 0.71. With 8 + 5 = 13 the bar stops at 1 while the counter still shows 13/10.
INSTANTIATE_TEST_SUITE_P(Stage, CardProgressBar,
                         testing::Values(BarCase{3, 10, 4, 0.31f, "3/10", 0.71f, "7/10", false, false},
                                         BarCase{8, 10, 5, 0.81f, "8/10", 1.0f, "13/10", false, true},
                                         BarCase{10, 10, 2, 1.0f, "10/10", 1.0f, "12/10", true, true},
                                         // An item at its last level has nothing left to collect.
                                         BarCase{0, 0, 3, 1.0f, "0/0", 1.0f, "3/0", true, true}));

}  // namespace
