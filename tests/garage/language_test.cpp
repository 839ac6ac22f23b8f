// The garage in every language: the language list, the texts that follow a change and the room
// each text has in its element.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialogs/dialogs_manager.h"
#include "core/events/event_trigger_creator.h"
#include "core/localization/language_select_dialog.h"
#include "core/localization/localization_dic.h"
#include "core/style/style.h"
#include "core/screens/ui_screen.h"
#include "platform/anim/animator.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/services/device.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "content/garage/garage_store_ui.h"
#include "content/garage/garage_tasks_ui.h"
#include "tests/garage/garage_game.h"
#include "tests/support/screen_texts.h"
#include "tests/support/temp_dir.h"

namespace {

using garage_test::GarageGame;
namespace names = content::garage_names;

// Dereferences the current localization unchecked, so a game must be open before this is called.
localization::Localization& Texts() { return *localization::Localization::Current(); }

// A missing object, an object without a dialog and a hidden dialog all give false, so a loop can
// poll this before the dialog has appeared.
bool Visible(GarageGame& game, const char* dialogName) {
    engine::GameObject* o = game.Object(dialogName);
    const AbstractDialog* dialog = o ? o->GetComponent<AbstractDialog>() : nullptr;
    return dialog && dialog->visible;
}

LanguageSelectDialog& LanguageDialog(GarageGame& game) {
    engine::GameObject* o = game.Object(names::kLanguageDialog);
    // The ASSERT macros need a function returning void, so a missing dialog is reported with
    // EXPECT here.
    EXPECT_NE(o, nullptr);
    return *o->GetComponent<LanguageSelectDialog>();
}

// Entries come in the order of the list's children, which is the order of the languages: index 1
// is Deutsch. Without a container the result is empty.
std::vector<LanguageUIItem*> Items(LanguageSelectDialog& dialog) {
    std::vector<LanguageUIItem*> items;
    engine::Transform* list = dialog.containerToPopulate.Get();
    for (int i = 0; list && i < list->childCount(); ++i)
        items.push_back(list->GetChild(i)->gameObject().GetComponent<LanguageUIItem>());
    return items;
}

// The codes whose entries wear the positive colour.
std::vector<std::string> Marked(LanguageSelectDialog& dialog) {
    // Returns every marked code rather than the first, so two marks at once or none at all fail
    // the comparison as well.
    std::vector<std::string> marked;
    for (LanguageUIItem* item : Items(dialog)) {
        if (item->image->color == Style::Instance()->colors.buttonColorPositive) marked.push_back(item->language.code);
    }
    return marked;
}

// A mouse click at the centre of this very object (the list's entries share one name).
void ClickOn(GarageGame& game, engine::GameObject& o) {
    const glm::vec2 at = o.GetComponent<ui::RectTransform>()->ScreenRect().center();
    // A pointer press goes to whatever lies on top at that point, so the entry must be what the
    // raycast hits. The null case is handled so that a miss is reported as a failure.
    EXPECT_EQ(game.interface.Raycast(at) ? &game.interface.Raycast(at)->transform() : nullptr, &o.transform());
    // Press and release come with no frame between them; the two frames after them let the
    // interface act on the click.
    game.interface.InjectPointerDown(at);
    game.interface.InjectPointerUp(at);
    game.Frames(2);
}

// The game with its real fonts measuring, as the window has them.
class GarageInLanguages : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test measures texts without
        // fonts.
        if (!fonts_.LoadDefaults()) GTEST_SKIP() << "no system fonts";
    }
    // The metrics are set through the game's own setup hook, so text is measured with real glyph
    // widths. An empty prepare leaves the data as it is.
    std::unique_ptr<GarageGame> Open(const std::function<void(DataController&)>& prepare = {}) {
        return std::make_unique<GarageGame>(folder_.path(), prepare,
                                            [this](GarageGame& g) { g.interface.SetTextMetrics(&metrics_); });
    }

    // The fixture is made anew for each test, so a language or save left here by one test is not
    // seen by the next.
    testing_support::TempDir folder_;
    text::FontLibrary fonts_;
    // Holds on to fonts_, which therefore has to be declared above it. Both outlive the game,
    // which is a local of the test body.
    text::FreeTypeTextMetrics metrics_{fonts_};
};

TEST_F(GarageInLanguages, TheListShowsEveryLanguageMarksTheCurrentOneAndAClickChoosesAndClosesOnce) {
    auto game = Open();
    LanguageSelectDialog& dialog = LanguageDialog(*game);
    UIDialogsManager& dialogs = *UIDialogsManager::Instance();
    int closes = 0;
    // Adds 1 for this dialog's name and 0 for another's, so other dialogs closing do not disturb
    // the count.
    dialogs.OnClose.Add([&](const std::string& name) { closes += name == names::kLanguageDialog; });

    dialogs.PostDialog(dialog);
    game->Frames(30);
    const std::vector<LanguageUIItem*> items = Items(dialog);
    // Fatal, because the entries are taken by index and from the back below.
    ASSERT_EQ(items.size(), Texts().languages().size());
    std::vector<std::string> labels;
    for (LanguageUIItem* item : items) labels.push_back(item->text->text());
    EXPECT_EQ(labels, (std::vector<std::string>{"English", "Deutsch", "Français", "Español", "Português", "Русский",
                                                "Türkçe", "हिन्दी"}));
    EXPECT_EQ(Marked(dialog), std::vector<std::string>{"en"});
    // Hindi in the Devanagari font, every other entry in the template's.
    for (LanguageUIItem* item : items) {
        // An empty font name stands for the template's own font; only the entry with code "hi"
        // names another.
        EXPECT_EQ(item->text->font, item->language.code == "hi" ? std::string(text::kDevanagariFont) : std::string())
            << item->language.code;
    }
    // Goes by code points and not bytes, as a Devanagari letter takes three bytes in UTF-8. One
    // letter missing from the font would spoil the name.
    for (char32_t c : items.back()->text->codePoints()) EXPECT_TRUE(fonts_.HasGlyph(c, items.back()->text->font));

    ClickOn(*game, items[1]->gameObject());
    game->Frames(30);
    EXPECT_EQ(Texts().currentLanguage().code, "de");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(dialogs.Head(), nullptr);
    // The choice is written to the preferences, and the label behind the dialog is already in
    // German.
    EXPECT_EQ(game->engine.prefs().GetString(localization::Localization::kPrefsKey), "de");
    EXPECT_EQ(game->Object("PlayButtonLabel")->GetComponent<ui::Text>()->text(), "LOS");

    // The next showing marks only the new language; the current one chosen again still closes.
    dialogs.PostDialog(dialog);
    game->Frames(30);
    EXPECT_EQ(Marked(dialog), std::vector<std::string>{"de"});
    // Calls the handler directly, without the raycast. The language stays "de", yet the dialog
    // still closes, which brings the count to 2.
    dialog.OnLanguageItemClick(*Items(dialog)[1]);
    game->Frames(30);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(Texts().currentLanguage().code, "de");
}

TEST_F(GarageInLanguages, AListMadeForFewerLanguagesIsMadeAgainAndAMissingNativeNameShowsTheCode) {
    auto game = Open();
    LanguageSelectDialog& dialog = LanguageDialog(*game);
    ASSERT_EQ(Items(dialog).size(), 8u);
    // The capture starts after the game has opened, so only lines from the new table and the new
    // list are counted.
    engine::LogCapture log;
    // A third language, without its native name.
    const std::string table =
        R"({"languages": [{"code": "en", "native": "English"}, {"code": "de", "native": "Deutsch"},
                                         {"code": "zz"}], "texts": {"UI Language": {"en": "Language", "de": "Sprache", "zz": "#"}}})";
    // The table replaces the one with eight languages, so the old entries no longer match and the
    // list has to be rebuilt when it is next shown.
    ASSERT_TRUE(Texts().LoadFromJson(table));
    UIDialogsManager::Instance()->PostDialog(dialog);
    game->Frames(30);
    const std::vector<LanguageUIItem*> items = Items(dialog);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->text->text(), "zz");
    // The search includes the quotes, so it finds the code as a quoted word. One warning is wanted
    // for the one missing name.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"zz\""), 1);
}

TEST_F(GarageInLanguages, WithoutADevanagariFontHindiKeepsTheListsFontWithOneLine) {
    auto game = Open();
    LanguageSelectDialog& dialog = LanguageDialog(*game);
    LocalizationDic::Instance()->KrutiDevFont.clear();
    // A list made anew (its entries gone), now without the font.
    engine::Transform* list = dialog.containerToPopulate.Get();
    while (list->childCount() > 0) game->engine.DestroyImmediate(&list->GetChild(0)->gameObject());
    engine::LogCapture log;
    // Shown twice with one warning expected in all: the second showing must not repeat it.
    for (int i = 0; i < 2; ++i) {
        UIDialogsManager::Instance()->PostDialog(dialog);
        game->Frames(20);
        UIDialogsManager::Instance()->CloseDialog(&dialog);
        game->Frames(20);
    }
    const LanguageUIItem* hindi = Items(dialog).back();
    ASSERT_EQ(hindi->language.code, "hi");
    // The same word as the Hindi label in the first test, spelled out by code points; the name
    // stays native even without its font.
    EXPECT_EQ(hindi->text->text(), "\u0939\u093f\u0928\u094d\u0926\u0940");
    EXPECT_EQ(hindi->text->font, "");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no Devanagari font"), 1);
}

TEST_F(GarageInLanguages, ALanguageChangeWritesEveryShownTextAgain) {
    auto game = Open([](DataController& data) { data.SetCoinsProperty(100000); });
    ASSERT_TRUE(game->OpenGarageView());
    ASSERT_TRUE(game->Click(names::UpgradeButtonName(0)));  // the upgrade dialog's texts too
    // Posted as an overlay, so the upgrade dialog stays open beneath it and the texts of both are
    // checked.
    UIDialogsManager::Instance()->PostOverlayDialog(LanguageDialog(*game));
    game->Frames(30);
    testing_support::AddMarkedLanguage();
    ASSERT_TRUE(Texts().SetCurrentLanguage("zz"));
    // No frame runs between the change and this check, so the texts have to be rewritten within
    // the call that sets the language. A text without the mark was not rewritten.
    const std::vector<std::string> stale = testing_support::TextsWithoutTheMark(game->engine);
    EXPECT_TRUE(stale.empty()) << testing::PrintToString(stale);
}

TEST_F(GarageInLanguages, EveryTextFitsItsElementInEveryLanguage) {
    auto game = Open([](DataController& data) { data.SetCoinsProperty(100000); });
    // Every language is tried at each stop, so the walk through the screens is made once. The
    // failure is not fatal, so one text that is too wide does not hide those on later screens.
    auto check = [&](const char* where) {
        const std::vector<std::string> over = testing_support::TextsOutsideTheirElementsInEveryLanguage(game->engine);
        EXPECT_TRUE(over.empty()) << where << ": " << testing::PrintToString(over);
    };
    check("the garage");
    // A new player's first day brings the daily gift; taking it clears the way.
    for (int i = 0; i < 200 && !Visible(*game, names::kDailyRewardsDialog); ++i) game->Frame();
    ASSERT_TRUE(Visible(*game, names::kDailyRewardsDialog));
    game->AwaitAnimations();
    check("the daily gift");
    ASSERT_TRUE(game->Click(names::kDailyCollect));
    game->AwaitAnimations();
    EventTriggerCreator::Instance()->AchieveDistanceTrigger(520);  // the first task done: its toast
    game->AwaitAnimations();
    check("the task toast");
    ASSERT_TRUE(game->Click(names::kTasksButton));
    game->AwaitAnimations();
    check("the tasks tab");
    ASSERT_TRUE(game->Click(names::kAchievementsTab));
    game->Frames(2);
    check("the achievements tab");
    ASSERT_TRUE(game->Click(names::kTasksDialogClose));
    game->AwaitAnimations();
    ASSERT_TRUE(game->Click(names::kShopButton));
    game->AwaitAnimations();
    check("the store's deals");
    // The tab's object name serves both for the click and as the place named in a failure.
    for (const char* tab : {names::kStoreBoxesTab, names::kStoreHardTab, names::kStoreCoinsTab}) {
        ASSERT_TRUE(game->Click(tab));
        game->Frames(2);
        check(tab);
    }
    ASSERT_TRUE(game->Click(names::kStoreClose));
    game->AwaitAnimations();
    ASSERT_TRUE(game->Click(names::kNext));  // a locked car: the unlock panel
    game->Settle();
    check("the unlock panel");
    // Goes back to the car shown before, leaving the locked one, and only then opens the garage
    // view.
    ASSERT_TRUE(game->Click(names::kPrev));
    game->Settle();
    ASSERT_TRUE(game->OpenGarageView());
    check("the garage view");
    ASSERT_TRUE(game->Click(names::UpgradeButtonName(0)));
    game->Frames(30);
    check("the upgrade dialog");
    UIDialogsManager::Instance()->PostOverlayDialog(LanguageDialog(*game));
    game->Frames(30);
    check("the language list");
    // The overlay is closed by name first; the upgrade dialog beneath it is then the active one.
    UIDialogsManager::Instance()->CloseDialog(&LanguageDialog(*game));
    UIDialogsManager::Instance()->CloseActiveDialog();
    game->Frames(30);
    ASSERT_TRUE(game->Click(names::kSettings));
    game->Frames(30);
    ASSERT_TRUE(game->Click("GraphicsMoreButton"));
    game->Frames(30);
    check("the settings window");
}

// The diagnostic label: the device's language code, or "Error" when it cannot tell.
TEST(LocalizationCheck, ShowsTheDevicesLanguageOrError) {
    // The flag tells whether there is a device service at all. A service that gives no code and no
    // service both have to end in "Error".
    struct Case {
        bool device;
        std::optional<std::string> language;
        const char* shown;
    };
    const Case cases[] = {{true, "pt", "pt"}, {true, std::nullopt, "Error"}, {false, std::nullopt, "Error"}};
    for (const Case& c : cases) {
        // A new engine and scene for each case, so no label or device carries over from the one
        // before.
        engine::Engine engine;
        engine.SetActiveScene(&engine.CreateScene("Check"));
        services::FakeDevice device;
        device.language = c.language;
        engine::GameObject& o = ui::CreateUIObject("Check");
        auto& label = o.AddComponent<ui::Text>();
        o.AddComponent<LocalizationCheckUI>().device = c.device ? &device : nullptr;
        // One step is enough for the component to fill the label.
        engine.Step(0.02f);
        EXPECT_EQ(label.text(), c.shown);
    }
}

}  // namespace
