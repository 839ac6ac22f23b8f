// The garage's settings window, driven by mouse clicks at its rows through the interface: what
// each row shows when the window opens, what a click on it changes, the folding graphics panel,
// the links it opens, the cloud sign-in, the language row and the exit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialogs/dialogs_manager.h"
#include "core/localization/language_select_dialog.h"
#include "core/localization/localization_dic.h"
#include "core/save/cloud_sign_in.h"
#include "core/settings/settings_dialog.h"
#include "core/settings/settings_manager.h"
#include "core/style/style.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/render/downsampling.h"
#include "platform/render/render_settings.h"
#include "platform/ui/canvas.h"
#include "platform/services/device.h"
#include "platform/services/fake_games_service.h"
#include "platform/services/service_queue.h"
#include "platform/ui/graphic.h"
#include "services/cloud/play_cloud_data_manager.h"
#include "tests/garage/garage_game.h"
#include "tests/support/temp_dir.h"

namespace {

using garage_test::GarageGame;
using MainScene::SettingsManager;
namespace names = content::garage_names;

// The garage with the sound bank, a device and a games service, and the stored settings of the
// highest tier with the cloud off.
class SettingsWindow : public testing::Test {
protected:
    void SetUp() override {
        // No save is seeded; the third argument prepares the engine, so the sound bank and the
        // stored settings are in place before the window is opened below.
        game_ = std::make_unique<GarageGame>(folder_.path(), nullptr, [this](GarageGame& g) {
            g.engine.AddSubsystem(&audio_);
            g.engine.AddSubsystem(&queue_);
            g.engine.assets().SetRoot(TW_ASSETS_DIR);
            EXPECT_TRUE(audio_.LoadBankAsset(g.engine.assets()));
            engine::Prefs& prefs = g.engine.prefs();
            for (const char* key :
                 {"settingMAXFPS", "settingShadows", "settingDetails", "settingHighRes", "settingMusic"})
                prefs.SetInt(key, 1);
            // Effects start off while music starts on, so the two sound rows begin in opposite
            // states and a swapped pair would be noticed.
            prefs.SetInt("settingSFX", 0);
            // Tier 2 agrees with the four graphics flags set above, and the window shows it as
            // High.
            prefs.SetInt("settingQualityTier", 2);
            prefs.SetInt("settingPersonalizedAds", 0);
            prefs.SetInt("settingGoogleCloud", 0);
        });
        // The managers are handed the addresses of fixture members, which have to be set before a
        // click can reach the device or the games service.
        SettingsManager::Instance()->Device = &device_;
        PlayCloudDataManager::Instance()->Service = &games_;
        ASSERT_TRUE(game_->Click(names::kSettings));
        game_->AwaitAnimations();
        ASSERT_EQ(UIDialogsManager::Instance()->Head(), &Dialog());
    }
    void TearDown() override {
        // The subsystems belong to the fixture, not to the engine, so they are taken out in the
        // reverse of the order they were added while the game still exists.
        game_->engine.RemoveSubsystem(&queue_);
        game_->engine.RemoveSubsystem(&audio_);
    }

    SettingsDialog& Dialog() { return *game_->Object(names::kSettingsDialog)->GetComponent<SettingsDialog>(); }
    // A row's words live in an object named after the row with State added, such as
    // MusicSettingState for MusicSetting.
    std::string StateOf(const std::string& row) {
        return game_->Object(row + "State")->GetComponent<ui::Text>()->text();
    }
    bool Positive(const std::string& row) {
        const engine::Color color = game_->Object(row)->GetComponent<ui::Image>()->color;
        const auto& c = Style::Instance()->colors;
        // A colour that is neither of the two fails the test here, instead of passing silently as
        // a negative row.
        EXPECT_TRUE(color == c.buttonColorPositive || color == c.buttonColorNegative) << row;
        return color == c.buttonColorPositive;
    }
    bool Muted(const char* bus) { return audio_.GetBus(bus).GetMute(); }
    bool GrassShown() { return game_->Object("Grass")->activeSelf(); }
    void Seconds(float s) { game_->engine.StepSeconds(s); }

    testing_support::TempDir folder_;
    audio::AudioSystem audio_{std::make_unique<audio::NullAudioBackend>()};
    // Declared before the games service, which is built on it.
    services::ServiceQueue queue_;
    // The desktop's device with its opener recording what it was asked to start.
    std::vector<std::string> opened_;
    services::DesktopDevice device_{services::DesktopDeviceConfig{}, engine::ProcessEnvironment,
                                    [this](const std::vector<std::string>& argv) {
                                        // The last argument is the link itself. Returning true
                                        // reports that it was opened, though nothing is started.
                                        opened_.push_back(argv.back());
                                        return true;
                                    }};
    services::FakeGamesService games_{queue_};
    // Declared last so that it is destroyed first, while the folder, the audio, the queue and the
    // two services it was given are still alive.
    std::unique_ptr<GarageGame> game_;
};

TEST_F(SettingsWindow, EveryRowShowsItsStoredSettingWhenTheWindowOpens) {
    struct Row {
        const char* name;
        bool positive;
        const char* words;
    };
    // The words and the colour are checked separately, because rows differ in their wording: the
    // frame rate shows 60 where a plain switch shows Enabled.
    for (const Row& r : {Row{"MusicSetting", true, "Enabled"}, Row{"SfxSetting", false, "Disabled"},
                         Row{"GraphicsQualitySetting", true, "High"}, Row{"FpsSetting", true, "60"},
                         Row{"ShadowsSetting", true, "Enabled"}, Row{"HighResSetting", true, "Enabled"},
                         Row{"DetailsSetting", true, "Enabled"}, Row{"PlayServicesSetting", false, "Disconnected"},
                         Row{"PersonalizedAdsSetting", false, "Disabled"}}) {
        EXPECT_EQ(Positive(r.name), r.positive) << r.name;
        EXPECT_EQ(StateOf(r.name), r.words) << r.name;
    }
    EXPECT_EQ(StateOf("LanguageSetting"), "English");
    // These three look past the rows at what the settings do: the grass is drawn, and the bus
    // whose stored value is 0 is muted while the other is not.
    EXPECT_TRUE(GrassShown());
    EXPECT_TRUE(Muted("bus:/SFX"));
    EXPECT_FALSE(Muted("bus:/Music"));
}

TEST_F(SettingsWindow, EachClickChangesItsSettingAndItsRow) {
    ASSERT_TRUE(game_->Click("MusicSetting"));
    EXPECT_FALSE(Positive("MusicSetting"));
    EXPECT_EQ(StateOf("MusicSetting"), "Disabled");
    EXPECT_TRUE(Muted("bus:/Music"));
    // The preference is read straight after the click, so the row must store its value then and
    // not when the window closes.
    EXPECT_EQ(game_->engine.prefs().GetInt("settingMusic"), 0);
    ASSERT_TRUE(game_->Click("SfxSetting"));
    EXPECT_TRUE(Positive("SfxSetting"));
    EXPECT_FALSE(Muted("bus:/SFX"));
    ASSERT_TRUE(game_->Click("PersonalizedAdsSetting"));
    EXPECT_EQ(StateOf("PersonalizedAdsSetting"), "Enabled");
    EXPECT_EQ(game_->engine.prefs().GetInt("settingPersonalizedAds"), 1);

    // The four flags wait on the folded panel, out of the pointer's reach.
    EXPECT_EQ(game_->interface.Raycast(game_->CentreOf("FpsSetting")), nullptr);
    // Opens the panel; the wait lets it finish unfolding, since a row still out of the pointer's
    // reach would take no click.
    ASSERT_TRUE(game_->Click("GraphicsMoreButton"));
    game_->AwaitAnimations();
    ASSERT_TRUE(game_->Click("FpsSetting"));
    EXPECT_EQ(StateOf("FpsSetting"), "30");
    EXPECT_FALSE(Positive("FpsSetting"));
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    // The flags no longer match a tier: the tier row names the middle one.
    EXPECT_EQ(StateOf("GraphicsQualitySetting"), "Medium");
    // The rest of the flags go off one by one, each checked by its effect: no grass, quad
    // downsampling, no shadows. The tier's name follows from the flags: all four on is High, one
    // off is already Medium, and all four off is Low.
    ASSERT_TRUE(game_->Click("DetailsSetting"));
    EXPECT_FALSE(GrassShown());
    EXPECT_EQ(StateOf("DetailsSetting"), "Disabled");
    ASSERT_TRUE(game_->Click("HighResSetting"));
    EXPECT_EQ(SettingsManager::Instance()->downsampling->method, render::DownsamplingMethod::QuadDownsampling);
    ASSERT_TRUE(game_->Click("ShadowsSetting"));
    EXPECT_EQ(render::QualitySettings::Current().shadows, render::ShadowQuality::Disable);
    EXPECT_EQ(StateOf("GraphicsQualitySetting"), "Low") << "every flag off is the lowest tier";

    // The tier row steps on to the next tier and sets its four flags.
    ASSERT_TRUE(game_->Click("GraphicsQualitySetting"));
    // From Low the click leads to Medium, which brings back 60 frames and the grass but leaves
    // shadows off. Medium is therefore both a preset of its own and the name shown for a mixed set
    // of flags.
    EXPECT_EQ(StateOf("GraphicsQualitySetting"), "Medium");
    EXPECT_EQ(StateOf("FpsSetting"), "60");
    EXPECT_TRUE(GrassShown());
    EXPECT_EQ(StateOf("ShadowsSetting"), "Disabled");
    EXPECT_TRUE(Positive("GraphicsQualitySetting"));

    // Folded again, the flags take no clicks.
    ASSERT_TRUE(game_->Click("GraphicsMoreButton"));
    game_->AwaitAnimations();
    EXPECT_EQ(game_->interface.Raycast(game_->CentreOf("FpsSetting")), nullptr);
}

// Percent-decodes a link's query value.
std::string Decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the percent sign, which are read as hex digits; a percent
        // sign too near the end is copied as it stands. In "a%20b" the sign is at 1, "20" gives
        // the byte 0x20, a space, and the index moves past both digits to b. A plus sign stays a
        // plus. Bytes are decoded singly, so a multi-byte UTF-8 character comes back whole.
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(char(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

TEST_F(SettingsWindow, TheLinksOpenThroughTheDevicesOpenerAndABadOneIsRefused) {
    ASSERT_TRUE(game_->Click("PrivacyButton"));
    ASSERT_TRUE(game_->Click("SupportButton"));
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[0], "https://tarnwick.example/privacy");
    const std::string mail = opened_[1];
    const std::string start = "mailto:support@tarnwick.example?subject=";
    // rfind with position 0 can match only at the start, so this asks whether the link begins with
    // the expected address and subject key.
    ASSERT_EQ(mail.rfind(start, 0), 0u) << mail;
    // The search cannot stop inside the subject, because an ampersand there is written as %26.
    const size_t body = mail.find("&body=");
    ASSERT_NE(body, std::string::npos);
    // A mail client takes a plus in a mailto link literally, so spaces have to be written as %20.
    EXPECT_EQ(mail.find('+'), std::string::npos);
    EXPECT_EQ(Decoded(mail.substr(start.size(), body - start.size())), Dialog().SupportTitle);
    // Skips the six characters of "&body=".
    EXPECT_EQ(Decoded(mail.substr(body + 6)), Dialog().SupportMailBody);

    // Captured from here on, so the single warning counted below belongs to the refused link and
    // not to the two good ones.
    engine::LogCapture log;
    Dialog().PrivacyLink = "file:///etc/passwd";
    ASSERT_TRUE(game_->Click("PrivacyButton"));
    EXPECT_EQ(opened_.size(), 2u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("refused to open a link"));
    EXPECT_EQ(UIDialogsManager::Instance()->Head(), &Dialog()) << "the window stays open";
    EXPECT_TRUE(Dialog().visible);
}

TEST(SettingsEscape, KeepsUnreservedCharactersAndEncodesTheRestInUpperCaseHex) {
    EXPECT_EQ(SettingsDialog::EscapeURL("Az09-_.~"), "Az09-_.~");
    // Characters that are legal in a URL are encoded too, since this text goes into a query value
    // where & or = would split it. The space becomes %20, not a plus.
    EXPECT_EQ(SettingsDialog::EscapeURL("a b+c/d?e&f=g"), "a%20b%2Bc%2Fd%3Fe%26f%3Dg");
    // Encoding works on UTF-8 bytes, not characters: ü is the two bytes C3 BC, and each of the two
    // Hindi code points takes three.
    EXPECT_EQ(SettingsDialog::EscapeURL("Grüße, हि"), "Gr%C3%BC%C3%9Fe%2C%20%E0%A4%B9%E0%A4%BF");
    EXPECT_EQ(SettingsDialog::EscapeURL(""), "");
}

TEST_F(SettingsWindow, TheCloudRowSignsInWithThePromptAndOutAgainRefreshingAfterItsDelays) {
    ASSERT_TRUE(game_->Click("PlayServicesSetting"));
    EXPECT_EQ(games_.log().Count("SignIn interactive"), 1);
    ASSERT_TRUE(games_.AnswerSignIn(services::SignInStatus::Success));
    // The two steps straddle the row's one-second delay: at 0.9 s it still has the old words, at
    // 1.1 s the new ones. The stored flag does not wait.
    Seconds(0.9f);
    EXPECT_TRUE(ICloudSignIn::IsCloudServicesEnabled()) << "stored on the answer";
    EXPECT_EQ(StateOf("PlayServicesSetting"), "Disconnected") << "the row waits a second";
    Seconds(0.2f);
    EXPECT_EQ(StateOf("PlayServicesSetting"), "Connected");
    EXPECT_TRUE(Positive("PlayServicesSetting"));

    // The same row signs out while the cloud is on, with no answer to wait for. Its refresh has a
    // shorter delay, somewhere between the 0.1 s and the 0.25 s at which the row is read.
    ASSERT_TRUE(game_->Click("PlayServicesSetting"));
    EXPECT_EQ(games_.log().Count("SignOut"), 1);
    EXPECT_FALSE(ICloudSignIn::IsCloudServicesEnabled());
    Seconds(0.1f);
    EXPECT_EQ(StateOf("PlayServicesSetting"), "Connected");
    Seconds(0.15f);
    EXPECT_EQ(StateOf("PlayServicesSetting"), "Disconnected");

    // A failed prompt changes nothing.
    ASSERT_TRUE(game_->Click("PlayServicesSetting"));
    ASSERT_TRUE(games_.AnswerSignIn(services::SignInStatus::NetworkError));
    // Longer than the one-second delay after a successful sign-in, so a late refresh would have
    // shown by now.
    Seconds(1.5f);
    EXPECT_EQ(StateOf("PlayServicesSetting"), "Disconnected");
    EXPECT_FALSE(ICloudSignIn::IsCloudServicesEnabled());
}

TEST_F(SettingsWindow, TheLanguageRowOpensTheListAndRefreshesOnceWhenItCloses) {
    ASSERT_TRUE(game_->Click("LanguageSetting"));
    game_->AwaitAnimations();
    LanguageSelectDialog& languages = *game_->Object(names::kLanguageDialog)->GetComponent<LanguageSelectDialog>();
    ASSERT_TRUE(languages.visible);
    EXPECT_TRUE(Dialog().visible) << "an overlay above the settings";
    engine::Transform* list = languages.containerToPopulate.Get();
    ASSERT_NE(list, nullptr);
    // Hindi is taken to be the last item of the list; the next line checks that before the item is
    // used.
    LanguageUIItem* hindi = list->GetChild(list->childCount() - 1)->gameObject().GetComponent<LanguageUIItem>();
    ASSERT_EQ(hindi->language.code, "hi");
    languages.OnLanguageItemClick(*hindi);
    game_->AwaitAnimations();
    // The reference is kept for the whole test, so the later checks read the same row object.
    const ui::Text& row = *game_->Object("LanguageSettingState")->GetComponent<ui::Text>();
    EXPECT_EQ(row.text(), "हिन्दी");
    EXPECT_EQ(row.font, LocalizationDic::Instance()->KrutiDevFont);

    // The list shown and closed again by someone else leaves the row alone.
    localization::Localization::Current()->SetCurrentLanguage("de");
    UIDialogsManager::Instance()->PostOverlayDialog(languages);
    game_->AwaitAnimations();
    UIDialogsManager::Instance()->CloseDialog(&languages);
    game_->AwaitAnimations();
    EXPECT_EQ(row.text(), "हिन्दी");
    // Opened from the row this time and closed without a choice. The refresh belongs to the click
    // on the row, not to picking a language, so the row now catches up with the German set above.
    ASSERT_TRUE(game_->Click("LanguageSetting"));
    game_->AwaitAnimations();
    UIDialogsManager::Instance()->CloseDialog(&languages);
    game_->AwaitAnimations();
    EXPECT_EQ(row.text(), "Deutsch");
    EXPECT_EQ(row.font, LocalizationDic::Instance()->DefaultFont);
}

TEST_F(SettingsWindow, ExitSavesThenQuits) {
    game_->Data().SetActiveTrack(3);  // a change nothing has saved yet
    const auto before = game_->Saved();
    // Establishes that track 3 is not in the save yet; with no save at all there is nothing to
    // compare, and the first half of the condition keeps the pointer from being read.
    ASSERT_TRUE(!before || before->ActiveTrack != 3);
    ASSERT_FALSE(game_->engine.quitRequested());
    ASSERT_TRUE(game_->Click("ExitButton"));
    EXPECT_TRUE(game_->engine.quitRequested());
    // The save is read back after the click alone, with no frame stepped here, so it must have
    // been written by the time quitting is requested.
    const auto after = game_->Saved();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->ActiveTrack, 3);
}

}  // namespace

namespace {

// A row whose ApplySetting is cleared keeps the look it was made with until it is clicked; the
// graphics refresh still refreshes (and applies) the four flag rows, whatever theirs say.
TEST_F(SettingsWindow, ARowLeftOutOfTheStartKeepsItsLookUntilClicked) {
    engine::GameObject& object = engine::GameObject::Create("SecondSettings");
    engine::GameObject& music = engine::GameObject::Create("SecondMusic", &object.transform());
    auto& image = music.AddComponent<ui::Image>();
    // A grey that is neither the positive nor the negative button colour, so a refresh in either
    // direction would be visible.
    image.color = {0.5f, 0.5f, 0.5f, 1.0f};
    engine::GameObject& fps = engine::GameObject::Create("SecondFps", &object.transform());
    auto& fpsText = fps.AddComponent<ui::Text>();
    fpsText.SetText("?");
    auto& second = object.AddComponent<SettingsDialog>();
    second.musicSetting.StateImage = &image;
    second.musicSetting.ApplySetting = false;
    second.fpsSetting.StateText = &fpsText;
    second.fpsSetting.ApplySetting = false;
    // Lets the new dialog start and run its first refresh.
    game_->Frames(2);
    EXPECT_EQ(image.color, (engine::Color{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(fpsText.text(), "60") << "refreshed with the graphics";
    // The stored music setting is on, so this click turns it off and the image takes the negative
    // colour, although the row was left out of the start.
    second.OnClickMusic();
    EXPECT_EQ(image.color, Style::Instance()->colors.buttonColorNegative);
}

}  // namespace
