/*
 * Turns clicks on the settings rows into stored values and brings the rows, the sound, the
 * graphics and the cloud sign-in into line with them. The handler of an on/off row writes the flag
 * with SettingsManager::ToggleSetting, then calls a method that reads it back through the manager,
 * so the row shows what was stored. Graphics clicks go through ApplySettingGraphicsQuality,
 * because one flag can change the tier. Sign-in reports back through an event that the dialog
 * listens to between OnEnable and OnDisable, and that row is redrawn after a short delay.
 */
#include "core/settings/settings_dialog.h"

#include "core/dialogs/dialogs_manager.h"
#include "core/localization/language_select_dialog.h"
#include "core/localization/localization_dic.h"
#include "core/save/cloud_sign_in.h"
#include "core/save/data_controller.h"
#include "core/settings/prefs_tags.h"
#include "core/settings/settings_manager.h"
#include "core/style/style.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

using MainScene::SettingsManager;

namespace {

// Callers must check for null and give up on the refresh; the warning is already logged here, so
// they add none of their own.
SettingsManager* Manager() {
    SettingsManager* manager = SettingsManager::Instance();
    if (!manager) engine::Debug::LogWarning("SettingsManager == null");
    return manager;
}

// The localised text beside the row's text, when it has one.
localization::LocalizedText* LocalizedTextOf(const SettingsDialog::SettingsUIChild& row) {
    const ui::Text* text = row.StateText.Get();
    return text ? text->gameObject().GetComponent<localization::LocalizedText>() : nullptr;
}

// A row without a text, or whose text has no LocalizedText beside it, is left as it is.
void ShowKey(const SettingsDialog::SettingsUIChild& row, const char* key) {
    if (localization::LocalizedText* localized = LocalizedTextOf(row))
        localized->SetText(localization::LocalizedString(key));
}

}  // namespace

// Image, style and localised text are each optional, and a missing one skips only its own part.
// Rows that need other words write them after this call, since it puts its own key on a localised
// text.
void SettingsDialog::UpdateSettingUI(bool value, SettingsUIChild& row) {
    if (ui::Image* image = row.StateImage.Get()) {
        if (const Style* style = Style::Instance())
            image->color = value ? style->colors.buttonColorPositive : style->colors.buttonColorNegative;
    }
    ShowKey(row, value ? "UI Enabled" : "UI Disabled");
}

// Works byte by byte, so a multi-byte UTF-8 character becomes one %XX group per byte: "é" (C3 A9)
// gives "%C3%A9", and "issue/suggestion" gives "issue%2Fsuggestion".
std::string SettingsDialog::EscapeURL(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The worst case is three output characters for each input byte, so the string does not have
    // to grow in the loop.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast, c >> 4 would be
        // a negative index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // The high four bits come first, then the low four: '/' is 0x2F, so 2 picks '2' and 15
            // picks 'F'.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

// Title and body are escaped because a raw '&' or '#' in them would end the field early. The
// address goes in as written, so SupportLink must already be fit for a link.
std::string SettingsDialog::SupportMailUrl() const {
    return "mailto:" + SupportLink + "?subject=" + EscapeURL(SupportTitle) + "&body=" + EscapeURL(SupportMailBody);
}

// For the sound and graphics rows a refresh also applies the setting to the game, while the
// sign-in and ads rows are only redrawn.
void SettingsDialog::Start() {
    if (musicSetting.ApplySetting) ApplySettingMusic();
    if (sfxSetting.ApplySetting) ApplySettingSFX();
    if (graphicsQualitySetting.ApplySetting) ApplySettingGraphicsQuality();
    if (languageSetting.ApplySetting) ApplySettingLanguage();
    if (playServicesSetting.ApplySetting) ApplySettingPlayServices();
    if (personalizedAdsSetting.ApplySetting) UpdateSettingUIPersonalizedAds();
}

// Keeps the sign-in it subscribed to, so that OnDisable can tell whether the current one is still
// the same object.
void SettingsDialog::OnEnable() {
    listeningTo_ = ICloudSignIn::Current();
    if (listeningTo_)
        listeningTo_->AuthenticateSignInStatusEvent.Add(this, &SettingsDialog::OnAuthenticateSignInStatus);
}

// The kept pointer is only compared until it is known to match the current sign-in. Calling Remove
// without that check could go through a dangling pointer.
void SettingsDialog::OnDisable() {
    // The sign-in may have gone first (the main scene shuts down after the garage).
    if (listeningTo_ && listeningTo_ == ICloudSignIn::Current())
        listeningTo_->AuthenticateSignInStatusEvent.Remove(this, &SettingsDialog::OnAuthenticateSignInStatus);
    listeningTo_ = nullptr;
}

// Sound.

void SettingsDialog::OnClickMusic() {
    // The toggle is static and writes straight to the preference store, so the flag flips even
    // when there is no manager to apply it.
    SettingsManager::ToggleSetting(PrefsTags::SettingsMusic);
    ApplySettingMusic();
}

void SettingsDialog::OnClickSFX() {
    SettingsManager::ToggleSetting(PrefsTags::SettingsSFX);
    ApplySettingSFX();
}

// Reads the stored flag afresh, which lets both Start and the click handler call it without
// passing a value.
void SettingsDialog::ApplySettingMusic() {
    SettingsManager* manager = Manager();
    if (!manager) return;
    UpdateSettingUI(manager->Music(), musicSetting);
    manager->ApplySettingMusic();
}

void SettingsDialog::ApplySettingSFX() {
    SettingsManager* manager = Manager();
    if (!manager) return;
    UpdateSettingUI(manager->Sfx(), sfxSetting);
    manager->ApplySettingSFX();
}

// Graphics.

void SettingsDialog::OnClickGraphicsQuality() {
    // SwitchQualityTier stores the new tier with its four flags, and the refresh then works the
    // tier out again from those flags. The two agree only while no two tiers have the same flags.
    if (SettingsManager* manager = Manager()) manager->SwitchQualityTier();
    ApplySettingGraphicsQuality();
}

// Runs the whole graphics refresh and not just this row's, because a changed flag may match
// another tier and so rename the tier row. The shadows, resolution and details clicks do the same
// for the same reason.
void SettingsDialog::OnClickFPS() {
    SettingsManager::ToggleSetting(PrefsTags::SettingsMAXFPS);
    ApplySettingGraphicsQuality();
}

void SettingsDialog::OnClickShadows() {
    SettingsManager::ToggleSetting(PrefsTags::SettingsShadows);
    ApplySettingGraphicsQuality();
}

void SettingsDialog::OnClickHighRes() {
    SettingsManager::ToggleSetting(PrefsTags::SettingsHighRes);
    ApplySettingGraphicsQuality();
}

void SettingsDialog::OnClickDetails() {
    SettingsManager::ToggleSetting(PrefsTags::SettingsDetails);
    ApplySettingGraphicsQuality();
}

void SettingsDialog::ApplySettingGraphicsQuality() {
    SettingsManager* manager = Manager();
    if (!manager) return;
    // Must come before the tier is read below, or the row would name the tier that was stored
    // before the last flag change.
    manager->DetermineQualityTier();
    if (ui::Image* image = graphicsQualitySetting.StateImage.Get()) {
        // A tier has no off state, so this row keeps the positive colour whichever tier is chosen.
        if (const Style* style = Style::Instance()) image->color = style->colors.buttonColorPositive;
    }
    if (localization::LocalizedText* localized = LocalizedTextOf(graphicsQualitySetting)) {
        const int tier = manager->QualityTier();
        // The name is found by TierLevel and not by position; if no setup has that level, the text
        // stays unchanged.
        for (const MainScene::QualitySetup& setup : manager->settingsDefaults.QualitySetups()) {
            if (setup.TierLevel == tier) {
                localized->SetText(localization::LocalizedString(setup.TierName));
                break;
            }
        }
    }
    ApplySettingDetails();
    ApplySettingHighRes();
    ApplySettingShadows();
    ApplySettingFPS();
}

void SettingsDialog::ApplySettingFPS() {
    SettingsManager* manager = Manager();
    if (!manager) return;
    const bool high = manager->MaxFPS();
    UpdateSettingUI(high, fpsSetting);
    // Written after UpdateSettingUI, which puts "UI Enabled" or "UI Disabled" on a localised row,
    // so that the number is the last thing written.
    if (ui::Text* text = fpsSetting.StateText.Get()) text->SetText(high ? "60" : "30");
    manager->ApplySettingFPS();
}

void SettingsDialog::ApplySettingShadows() {
    SettingsManager* manager = Manager();
    if (!manager) return;
    UpdateSettingUI(manager->Shadows(), shadowsSetting);
    manager->ApplySettingShadows();
}

void SettingsDialog::ApplySettingHighRes() {
    SettingsManager* manager = Manager();
    if (!manager) return;
    UpdateSettingUI(manager->HighRes(), highResSetting);
    manager->ApplySettingHighRes();
}

void SettingsDialog::ApplySettingDetails() {
    SettingsManager* manager = Manager();
    if (!manager) return;
    const bool details = manager->Details();
    UpdateSettingUI(details, detailsSetting);
    // The grass is switched here because the manager's own ApplySettingDetails does nothing. A
    // scene without a grass object only gets its row redrawn.
    if (engine::GameObject* grass = grassSceneObject.Get()) grass->SetActive(details);
}

void SettingsDialog::OnClickGraphicsQualityMore() {
    // Flips before the animator is looked up, so the flag changes on every click even if there is
    // no panel to move.
    graphicsPanelVisible = !graphicsPanelVisible;
    anim::Animator* panel = graphicsPanelAnimator.Get();
    if (!panel) return;
    // Clears the opposite trigger first, so that a request left from an earlier quick click does
    // not stand beside the new one.
    panel->ResetTrigger(graphicsPanelVisible ? "hide" : "show");
    panel->SetTrigger(graphicsPanelVisible ? "show" : "hide");
}

// Language.

void SettingsDialog::OnClickLanguage() {
    LanguageSelectDialog* dialog = languageDialog.Get();
    UIDialogsManager* dialogs = dialogsManager.Get();
    if (!dialog || !dialogs) {
        engine::Debug::LogWarning("settings: no language dialog to show");
        return;
    }
    // Removing before adding keeps a single subscription when the row is clicked again before the
    // dialog has hidden.
    dialog->OnHide.Remove(this, &SettingsDialog::ApplySettingLanguage);
    dialog->OnHide.Add(this, &SettingsDialog::ApplySettingLanguage);
    dialogs->PostOverlayDialog(*dialog);
}

// Serves both as the refresh at start and as the language dialog's OnHide handler. It unsubscribes
// before any early return, so one opening of the dialog leads to at most one refresh.
void SettingsDialog::ApplySettingLanguage() {
    if (LanguageSelectDialog* dialog = languageDialog.Get())
        dialog->OnHide.Remove(this, &SettingsDialog::ApplySettingLanguage);
    const LocalizationDic* dic = LocalizationDic::Instance();
    const localization::Localization* table = localization::Localization::Current();
    ui::Text* text = languageSetting.StateText.Get();
    if (!dic || !table || !text) return;
    const std::string& code = table->currentLanguage().code;
    text->SetText(dic->NativeName(code));
    // The font is set on both branches, so that leaving Hindi brings the default font back.
    text->font = code == LocalizationDic::kHindiCode ? dic->KrutiDevFont : dic->DefaultFont;
}

// Cloud sign-in.

void SettingsDialog::OnClickPlayServices() {
    ICloudSignIn* cloud = ICloudSignIn::Current();
    if (!cloud) {
        engine::Debug::LogWarning("PlayCloudDataManager == null");
        return;
    }
    // Signing in changes nothing here; the flag and the row follow when OnAuthenticateSignInStatus
    // hears of success.
    if (!cloud->isAuthenticated()) {
        cloud->LoginWithButton();
        return;
    }
    ICloudSignIn::SetCloudServicesEnabled(false);
    cloud->SignOut();
    // The row keeps its old state until the delay ends. The lambda holds a Ref and tests it,
    // because the dialog may be destroyed in the meantime.
    Invoke(
        [self = engine::Ref<SettingsDialog>(this)] {
            if (self) self->ApplySettingPlayServices();
        },
        kSignedOutRefreshDelay);
}

void SettingsDialog::OnAuthenticateSignInStatus(services::SignInStatus status) {
    // Any other status leaves both the cloud flag and the row as they were.
    if (status != services::SignInStatus::Success) return;
    ICloudSignIn::SetCloudServicesEnabled(true);
    Invoke(
        [self = engine::Ref<SettingsDialog>(this)] {
            if (self) self->ApplySettingPlayServices();
        },
        kSignedInRefreshDelay);
}

void SettingsDialog::ApplySettingPlayServices() {
    // Shows the stored choice to use cloud services, not isAuthenticated, so the row can differ
    // from the live session.
    const bool enabled = ICloudSignIn::IsCloudServicesEnabled();
    UpdateSettingUI(enabled, playServicesSetting);
    // Has to follow UpdateSettingUI, whose "UI Enabled" or "UI Disabled" it replaces on the same
    // text.
    ShowKey(playServicesSetting, enabled ? "UI Connected" : "UI Disconnected");
}

// Ads.

void SettingsDialog::OnClickPersonalizedAds() {
    SettingsManager::ToggleSetting(PrefsTags::SettingPersonalizedAds);
    UpdateSettingUIPersonalizedAds();
}

// Only redraws the row; the stored flag is the whole effect of this setting within the dialog.
void SettingsDialog::UpdateSettingUIPersonalizedAds() {
    if (SettingsManager* manager = Manager()) UpdateSettingUI(manager->PersonalizedAds(), personalizedAdsSetting);
}

// Links, credits, exit.

void SettingsDialog::OpenLink(const std::string& url) {
    SettingsManager* manager = Manager();
    if (!manager || !manager->Device) {
        engine::Debug::LogWarning("settings: no device to open a link with");
        return;
    }
    (void)manager->Device->OpenUrl(url);  // a refused link is logged by the opener
}

void SettingsDialog::OnClickPrivacy() { OpenLink(PrivacyLink); }
void SettingsDialog::OnClickSupport() { OpenLink(SupportMailUrl()); }

void SettingsDialog::OnClickCredits() {
    AbstractDialog* credits = creditsDialog.Get();
    UIDialogsManager* dialogs = dialogsManager.Get();
    if (credits && dialogs) dialogs->PostOverlayDialog(*credits);
}

// Saving comes before the quit request. Its result is dropped, so a failed save or a missing data
// controller does not keep the player from leaving.
void SettingsDialog::OnClickExit() {
    if (DataController* data = DataController::Instance())
        (void)data->SaveGameData();
    else
        engine::Debug::LogWarning("DataController == null");
    if (engine::Engine* engine = engine::Engine::Current()) engine->RequestQuit();
}
