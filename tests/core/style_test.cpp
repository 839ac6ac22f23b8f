/*
 * Checks that a Style is built from JSON whole or not at all, and how its look-ups behave between
 * and below their entries. The shipped file is the reference: it has to load, and each refusal
 * case spoils one member of a copy of it and expects a null result and a log line naming that
 * member. The last test needs an engine, as it watches a component copy the active state of other
 * objects.
 */
#include "core/style/style.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace {

// A file that cannot be opened gives an empty string rather than an error here; LoadStyle or the
// JSON parser then fails on it.
std::string ShippedStyle() {
    std::ifstream in(std::string(TW_ASSETS_DIR) + "/style.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StyleTest, ShippedStyleLoadsWhole) {
    const std::unique_ptr<Style> style = LoadStyle(ShippedStyle());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->equipmentRarityStyle.size(), 6u);
    EXPECT_EQ(style->carKeyRarityStyle.size(), 5u);
    EXPECT_GT(style->collectablePickupDuration, 0.0f);
    EXPECT_EQ(style->currencySprites.at(CurrencyType::Soft), "coins");
    EXPECT_FLOAT_EQ(style->colors.transparent.a, 0.0f);
}

TEST(StyleTest, LevelLookUpsTakeTheNearestLowerEntry) {
    Style style;
    const engine::Color c0{1, 0, 0, 1}, c5{0, 1, 0, 1}, c10{0, 0, 1, 1};
    style.upgradesColors = {{0, c0}, {5, c5}, {10, c10}};
    style.carLevelsBadgeStyle = {{0, {c0, "a", "b"}}, {10, {c10, "c", "d"}}};
    // The entry with the greatest key not above the level wins: 9 takes 5, and 400 takes 10. The
    // badges have no entry at 5, so level 5 changes the colour but keeps badge "a".
    const struct {
        int level;
        engine::Color color;
        std::string badge;
    } cases[] = {{0, c0, "a"}, {4, c0, "a"}, {5, c5, "a"}, {9, c5, "a"}, {10, c10, "c"}, {400, c10, "c"}};
    for (const auto& c : cases) {
        EXPECT_EQ(style.GetColorForCarLevel(c.level), c.color) << c.level;
        EXPECT_EQ(style.GetBadgeStyleForCarLevel(c.level).background, c.badge) << c.level;
    }
    // Below the lowest entry the search stops rather than running off the map.
    EXPECT_EQ(style.GetColorForCarLevel(-1), style.colors.transparent);
    // The badge's counterpart of transparent: a style with an empty background.
    EXPECT_EQ(style.GetBadgeStyleForCarLevel(-3).background, "");
}

TEST(StyleTest, BrokenStylesAreRefusedWithTheMemberNamed) {
    const nlohmann::json good = nlohmann::json::parse(ShippedStyle());
    const struct {
        const char* what;
        std::function<void(nlohmann::json&)> spoil;
        const char* message;
    } cases[] = {
        {"missing colour", [](nlohmann::json& j) { j["colors"].erase("mainText"); }, "colors"},
        {"bad colour", [](nlohmann::json& j) { j["colors"]["mainText"] = "white"; }, "colors.mainText"},
        {"no level 0", [](nlohmann::json& j) { j["upgradesColors"].erase("0"); }, "upgradesColors"},
        {"bad level", [](nlohmann::json& j) { j["upgradesColors"]["five"] = "#FFFFFF"; }, "upgradesColors.five"},
        {"zero flight", [](nlohmann::json& j) { j["collectablePickupDuration"] = 0; }, "collectablePickupDuration"},
        {"unknown rarity", [](nlohmann::json& j) { j["lootBoxColors"]["Mythic"] = "#FFFFFF"; }, "Mythic"},
        {"short rarity list", [](nlohmann::json& j) { j["carKeyRarityStyle"].erase(0); }, "carKeyRarityStyle"},
        {"curve out of order",
         [](nlohmann::json& j) {
             // The second point goes back from 1 to 0. Pairs that start with a number become
             // arrays in nlohmann's JSON, not an object.
             j["collectablePickupAnimation"] = {{1, 0}, {0, 1}};
         },
         "collectablePickupAnimation"},
    };
    for (const auto& c : cases) {
        // A new copy for each case, so that the faults do not pile up.
        nlohmann::json spoilt = good;
        c.spoil(spoilt);
        // A new capture as well: "colors" also occurs in "colors.mainText", so a line left from
        // another case could satisfy the check.
        engine::LogCapture log;
        EXPECT_EQ(LoadStyle(spoilt.dump()), nullptr) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what;
    }
    engine::LogCapture log;
    EXPECT_EQ(LoadStyle("{ not json"), nullptr);
    EXPECT_TRUE(log.Contains("style: not valid JSON"));
}

TEST(StyleTest, StateDopplerMirrorsItsObjects) {
    // Has to exist first, since objects are created in the running engine.
    engine::Engine engine;
    engine::GameObject& a = engine::GameObject::Create("a");
    engine::GameObject& b = engine::GameObject::Create("b");
    engine::GameObject& mirror = engine::GameObject::Create("mirror");
    auto& doppler = mirror.AddComponent<StateDoppler>();
    doppler.UpdateState();  // an empty list keeps the mirror as it is
    EXPECT_TRUE(mirror.activeSelf());
    doppler.duplicateStateOf = {a, b};
    a.SetActive(false);
    b.SetActive(false);
    doppler.UpdateState();
    EXPECT_FALSE(mirror.activeSelf());
    // One active object is enough to show the mirror, though a is still off.
    b.SetActive(true);
    doppler.UpdateState();
    EXPECT_TRUE(mirror.activeSelf());
}

}  // namespace
