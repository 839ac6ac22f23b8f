#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

using namespace localization;

namespace {

constexpr const char* kTable = R"({
  "languages": [ { "code": "en", "name": "English" }, { "code": "de", "name": "German" },
                 { "code": "hi", "name": "Hindi" } ],
  "default": "en",
  "texts": {
    "UI Free": { "en": "Free", "de": "Gratis", "hi": "\u092e\u0941\u092b\u093c\u094d\u0924" },
    "UI Meter Letter": { "en": "{0}m", "de": "{0} m" },
    "UI Broken": "not a table"
  }
})";

class LocalizationTest : public testing::Test {
protected:
    LocalizationTest() : system(engine) {
        engine::LogCapture quiet;
        EXPECT_TRUE(loc().LoadFromJson(kTable));
    }
    Localization& loc() { return *Localization::Current(); }

    engine::Engine engine;
    ui::UISystem system;
};

TEST_F(LocalizationTest, TextsFollowTheCurrentLanguageWithFallBacksLoggedOnce) {
    EXPECT_EQ(loc().languages().size(), 3u);
    EXPECT_EQ(loc().currentLanguage().code, "en");
    EXPECT_EQ(LocalizedString("UI Free").Value(), "Free");
    int changes = 0;
    loc().LanguageChanged.Add([&] { ++changes; });
    EXPECT_TRUE(loc().SetCurrentLanguage("de"));
    EXPECT_TRUE(loc().SetCurrentLanguage("de"));  // already current: no second change
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(LocalizedString("UI Meter Letter").Format({"250"}), "250 m");

    engine::LogCapture log;
    EXPECT_FALSE(loc().SetCurrentLanguage("xx"));
    EXPECT_EQ(loc().currentLanguage().code, "de");
    EXPECT_TRUE(loc().SetCurrentLanguage("hi"));
    // No Hindi text: the English one, with one warning however often it is asked for.
    EXPECT_EQ(loc().Get("UI Meter Letter"), "{0}m");
    EXPECT_EQ(loc().Get("UI Meter Letter"), "{0}m");
    // A missing key shows itself, also with one warning.
    EXPECT_EQ(loc().Get("UI Nowhere"), "UI Nowhere");
    EXPECT_EQ(loc().Get("UI Nowhere"), "UI Nowhere");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "UI Meter Letter"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "UI Nowhere"), 1);
    EXPECT_FALSE(loc().HasKey("UI Broken"));
}

TEST_F(LocalizationTest, BadTablesAreRefusedAndLoseNothing) {
    const char* bad[] = {
        "{ not json",
        "[]",
        R"({ "texts": {} })",
        R"({ "languages": [ { "name": "no code" } ], "texts": {} })",
    };
    loc().SetCurrentLanguage("de");
    for (const char* text : bad) {
        engine::LogCapture log;
        EXPECT_FALSE(loc().LoadFromJson(text)) << text;
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1) << text;
        EXPECT_EQ(loc().Get("UI Free"), "Gratis") << text;
    }
    // Reloading keeps the player's language when the new table still has it.
    EXPECT_TRUE(loc().LoadFromJson(kTable));
    EXPECT_EQ(loc().currentLanguage().code, "de");
}

TEST_F(LocalizationTest, LocalizedTextRendersAndReRendersOnLanguageChange) {
    engine::GameObject& label = ui::CreateUIObject("Price");
    auto& text = label.AddComponent<ui::Text>();
    auto& localized = label.AddComponent<LocalizedText>();
    localized.SetText(LocalizedString("UI Meter Letter"));
    localized.SetArguments({"42"});
    EXPECT_EQ(text.text(), "42m");
    loc().SetCurrentLanguage("de");
    EXPECT_EQ(text.text(), "42 m");

    // A switched-off label catches up when it is switched on again.
    label.SetActive(false);
    loc().SetCurrentLanguage("en");
    EXPECT_EQ(text.text(), "42 m");
    label.SetActive(true);
    EXPECT_EQ(text.text(), "42m");
}

TEST(LocalizationFormat, PlaceholdersAndBraces) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"{0}/{1}", "3/10"}, {"{1}{0}", "103"}, {"{2} left", "{2} left"}, {"{{0}}", "{0}"},
        {"{x}", "{x}"},      {"{0", "{0"},      {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.pattern, {"3", "10"}), c.expected) << c.pattern;
}

TEST(LocalizationAssets, TheShippedEnglishTableHoldsTheKeysCodeAsksFor) {
    engine::Engine engine;
    engine.assets().SetRoot(TW_ASSETS_DIR);
    Localization& loc = *Localization::Current();
    engine::LogCapture log;
    ASSERT_TRUE(loc.LoadFromAssets(engine.assets()));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
    for (const char* key : {"UI Enabled", "UI Disabled", "UI Connected", "UI Disconnected", "UI Timer Hours",
                            "UI Timer Minutes", "UI Timer Seconds", "UI Toast No Ads Available",
                            "UI Skip Tutorial Intro", "UI Meter Letter", "UI Free"}) {
        EXPECT_TRUE(loc.HasKey(key)) << key;
    }
    EXPECT_EQ(Format(loc.Get("UI Meter Letter"), {"120"}), "120m");
}

}  // namespace
