/*
 * Exercises the localization table from loading to the text on a label. The fixture builds an
 * engine and a UI system and loads kTable into the object behind Localization::Current(), so its
 * tests start from the same small table with its planted gaps. From there they switch languages,
 * reload good and bad tables, restore a language from the prefs and watch a label follow. Warnings
 * and errors are counted through a LogCapture, which has to be open before the call under test.
 * The last two tests do without the fixture: one calls Format directly, the other loads the
 * shipped table.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"
#include "platform/localization/localization.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

using namespace localization;

namespace {

// Four entries are faulty on purpose, and the tests count on it: "hi" has no native name, "UI
// Meter Letter" has no Hindi text, "UI Best" has different placeholders in German and Hindi, and
// "UI Broken" is a string where a table belongs. Another gap here changes the count of four
// warnings below.
constexpr const char* kTable = R"({
  "languages": [ { "code": "en", "name": "English", "native": "English" },
                 { "code": "de", "name": "German", "native": "Deutsch" },
                 { "code": "hi", "name": "Hindi" } ],
  "default": "en",
  "texts": {
    "UI Free": { "en": "Free", "de": "Gratis", "hi": "\u092e\u0941\u092b\u093c\u094d\u0924" },
    "UI Meter Letter": { "en": "{0}m", "de": "{0} m" },
    "UI Best": { "en": "Best: {0} m", "de": "Rekord", "hi": "{0} {1}" },
    "UI Broken": "not a table"
  }
})";

class LocalizationTest : public testing::Test {
protected:
    // The capture ends with the constructor, so the warnings of this first load stay out of the
    // captures that tests open later.
    LocalizationTest() : system(engine) {
        engine::LogCapture quiet;
        EXPECT_TRUE(loc().LoadFromJson(kTable));
    }
    // Dereferences Current() unchecked, so it may be called only while the engine is alive.
    Localization& loc() { return *Localization::Current(); }

    // Declared before system, because system is constructed from it and must be destroyed first.
    engine::Engine engine;
    ui::UISystem system;
};

TEST_F(LocalizationTest, TextsFollowTheCurrentLanguageWithFallBacksLoggedOnce) {
    EXPECT_EQ(loc().languages().size(), 3u);
    EXPECT_EQ(loc().languages()[1].nativeName, "Deutsch");
    EXPECT_EQ(loc().currentLanguage().code, "en");
    EXPECT_EQ(LocalizedString("UI Free").Value(), "Free");
    int changes = 0;
    // The handler holds a reference to a local variable, so no language change may be raised after
    // this test body ends.
    loc().LanguageChanged.Add([&] { ++changes; });
    EXPECT_TRUE(loc().SetCurrentLanguage("de"));
    EXPECT_TRUE(loc().SetCurrentLanguage("de"));  // already current: no second change
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(LocalizedString("UI Meter Letter").Format({"250"}), "250 m");

    engine::LogCapture log;
    // An unlisted code is refused with false and German stays current, rather than falling back to
    // the default.
    EXPECT_FALSE(loc().SetCurrentLanguage("xx"));
    EXPECT_EQ(loc().currentLanguage().code, "de");
    EXPECT_TRUE(loc().SetCurrentLanguage("hi"));
    // No Hindi text: the English one, and no line: the gap was named when the table was read.
    EXPECT_EQ(loc().Get("UI Meter Letter"), "{0}m");
    EXPECT_EQ(loc().Get("UI Meter Letter"), "{0}m");
    // A missing key shows itself, with one warning however often it is asked for.
    EXPECT_EQ(loc().Get("UI Nowhere"), "UI Nowhere");
    EXPECT_EQ(loc().Get("UI Nowhere"), "UI Nowhere");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "UI Meter Letter"), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "UI Nowhere"), 1);
    EXPECT_FALSE(loc().HasKey("UI Broken"));
}

// The constructor's load went to another capture, so the table is loaded a second time here, with
// the counting capture already open.
TEST_F(LocalizationTest, GapsAreNamedOnceWhenTheTableIsReadAndTheGameRunsOn) {
    engine::LogCapture log;
    ASSERT_TRUE(loc().LoadFromJson(kTable));
    // A key without a language, a language without its native name, placeholders that differ.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"UI Meter Letter\" has no text in hi"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"hi\" has no native name"), 1);
    // German drops {0} and Hindi adds {1} to the English "Best: {0} m"; both languages share one
    // warning for the key.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"UI Best\" in de, hi has other placeholders"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 4);  // and the key that is not a table
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    loc().SetCurrentLanguage("hi");
    EXPECT_EQ(LocalizedString("UI Meter Letter").Format({"7"}), "7m");
}

TEST_F(LocalizationTest, TheLanguageAtStartIsTheKeptOneElseTheDevicesElseTheDefault) {
    struct Case {
        const char* kept;  // empty: nothing kept
        std::optional<std::string> device;
        const char* expected;
        int warnings;
    };
    // "ja" is a device language the table lacks: the default is taken without a warning. The
    // unlisted kept code "xx" costs one warning, and the search then goes on to the device's
    // language.
    const Case cases[] = {
        {"", std::nullopt, "en", 0}, {"", "de", "de", 0},   {"", "ja", "en", 0},
        {"hi", "de", "hi", 0},       {"xx", "de", "de", 1}, {"xx", std::nullopt, "en", 1},
    };
    engine::Prefs& prefs = engine.prefs();  // the table keeps a link to it: the engine's outlives it
    for (const Case& c : cases) {
        // Comes before DeleteAll on purpose: from the second round on the table is linked to the
        // prefs, so this switch can write the key that the next line clears.
        loc().SetCurrentLanguage("en");
        prefs.DeleteAll();
        if (*c.kept) prefs.SetString(Localization::kPrefsKey, c.kept);
        engine::LogCapture log;
        loc().RestoreLanguage(prefs, c.device);
        EXPECT_EQ(loc().currentLanguage().code, c.expected) << c.kept;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), c.warnings) << c.kept;
        // The device's language is followed, not kept; an unlisted kept code is dropped.
        const bool keptGood = std::string(c.kept) == "hi";
        EXPECT_EQ(prefs.HasKey(Localization::kPrefsKey), keptGood) << c.kept;
        // The player's own choice is kept.
        loc().SetCurrentLanguage(c.expected == std::string("de") ? "en" : "de");
        // The language set above always differs from the expected one, so it is a real change. In
        // the round that kept "hi", for example, "de" is chosen and must be in the prefs.
        EXPECT_EQ(prefs.GetString(Localization::kPrefsKey), loc().currentLanguage().code);
        // The device now says "hi", yet the choice just stored wins.
        loc().RestoreLanguage(prefs, "hi");
        EXPECT_EQ(loc().currentLanguage().code, prefs.GetString(Localization::kPrefsKey));
    }
}

TEST_F(LocalizationTest, BadTablesAreRefusedAndLoseNothing) {
    const char* bad[] = {
        "{ not json",
        "[]",
        R"({ "texts": {} })",
        R"({ "languages": [ { "name": "no code" } ], "texts": {} })",
    };
    // German is set first so that "Gratis" below proves two things at once: the old texts and the
    // current language both survived the refused load.
    loc().SetCurrentLanguage("de");
    for (const char* text : bad) {
        engine::LogCapture log;
        EXPECT_FALSE(loc().LoadFromJson(text)) << text;
        // One error per refused table, whether it fails to parse, is not an object, lacks the
        // languages or has a language without a code.
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1) << text;
        EXPECT_EQ(loc().Get("UI Free"), "Gratis") << text;
    }
    // Reloading keeps the player's language when the new table still has it.
    EXPECT_TRUE(loc().LoadFromJson(kTable));
    EXPECT_EQ(loc().currentLanguage().code, "de");
}

// LocalizedText writes its result into the Text on the same object. The pattern "{0}m" with the
// argument "42" gives "42m", and a change to German renders "{0} m" with the stored argument,
// without a new call to SetArguments.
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
    // While the label is inactive the change to English does not reach it, so the German text is
    // still there.
    EXPECT_EQ(text.text(), "42 m");
    label.SetActive(true);
    EXPECT_EQ(text.text(), "42m");
}

// The arguments are "3" and "10", so "{1}{0}" gives "10" followed by "3". What cannot be filled
// stays as written: an index past the arguments, a name that is no number, a brace that is never
// closed. Doubled braces come out single and their content is not replaced.
TEST(LocalizationFormat, PlaceholdersAndBraces) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"{0}/{1}", "3/10"}, {"{1}{0}", "103"}, {"{2} left", "{2} left"}, {"{{0}}", "{0}"}, {"{x}", "{x}"},
        {"{0", "{0"},        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.pattern, {"3", "10"}), c.expected) << c.pattern;
}

TEST(LocalizationAssets, EveryKeyOfTheShippedTableHasEveryLanguage) {
    engine::Engine engine;
    engine.assets().SetRoot(TW_ASSETS_DIR);
    Localization& loc = *Localization::Current();
    // Opened before the load, since the gaps are reported while the table is read.
    engine::LogCapture log;
    ASSERT_TRUE(loc.LoadFromAssets(engine.assets()));
    // Any gap (a missing text or native name, placeholders that differ) is a warning at load.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
    std::vector<std::string> codes;
    for (const Language& l : loc.languages()) {
        codes.push_back(l.code);
        EXPECT_FALSE(l.nativeName.empty()) << l.code;
    }
    // The comparison includes the order, so adding, removing or moving a language in the shipped
    // table means changing this list as well.
    EXPECT_EQ(codes, (std::vector<std::string>{"en", "de", "fr", "es", "pt", "ru", "tr", "hi"}));
    for (const char* key :
         {"UI Enabled", "UI Disabled", "UI Connected", "UI Disconnected", "UI Timer Hours", "UI Timer Minutes",
          "UI Timer Seconds", "UI Toast No Ads Available", "UI Skip Tutorial Intro", "UI Meter Letter", "UI Free"}) {
        EXPECT_TRUE(loc.HasKey(key)) << key;
    }
    EXPECT_EQ(Format(loc.Get("UI Meter Letter"), {"120"}), "120m");
    // Asking for a language by its code reads that text without changing the current language.
    EXPECT_EQ(Format(loc.Get("UI Meter Letter", "ru"), {"120"}), "120 \u043c");
}

}  // namespace
