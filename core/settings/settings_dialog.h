#pragma once
// The garage's settings window: a row per setting (music, effects, graphics tier, frame rate,
// shadows, high resolution, details, language, cloud sign-in, personalised ads), each showing
// its state in the style's positive or negative colour and in words; links to the privacy page
// and to a support mail; the credits; and an exit that saves and quits. Settings change only
// through the settings manager and the cloud sign-in.
//
// The four graphics flags sit on a folding panel under the tier row. The graphics refresh works
// out the tier from the flags, names it on the tier row and refreshes the four flag rows; each of
// those applies its setting as it refreshes, whether or not the row's ApplySetting is set, since
// ApplySetting only chooses which rows the dialog refreshes when it starts.
//
// Links open through the device's opener, which takes only http, https and mail addresses; a
// refused link is logged and the dialog stays as it is.

#include <string>
#include <string_view>

#include "core/dialogs/abstract_dialog.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/services/games_service.h"

namespace anim {
class Animator;
}
namespace ui {
class Image;
class Text;
}  // namespace ui
class LanguageSelectDialog;
class UIDialogsManager;
class ICloudSignIn;

class SettingsDialog : public AbstractDialog {
public:
    struct SettingsUIChild {
        engine::Ref<ui::Text> StateText;
        engine::Ref<ui::Image> StateImage;
        bool ApplySetting = true;  // refreshed when the dialog starts
    };

    static constexpr float kSignedInRefreshDelay = 1.0f;   // s of game time
    static constexpr float kSignedOutRefreshDelay = 0.2f;  // s of game time

    SettingsUIChild graphicsQualitySetting;
    SettingsUIChild fpsSetting;
    SettingsUIChild shadowsSetting;
    SettingsUIChild highResSetting;
    SettingsUIChild detailsSetting;
    SettingsUIChild musicSetting;
    SettingsUIChild sfxSetting;
    SettingsUIChild languageSetting;
    SettingsUIChild playServicesSetting;
    SettingsUIChild personalizedAdsSetting;

    engine::Ref<anim::Animator> graphicsPanelAnimator;
    engine::Ref<engine::GameObject> grassSceneObject;
    engine::Ref<LanguageSelectDialog> languageDialog;
    engine::Ref<AbstractDialog> creditsDialog;
    engine::Ref<UIDialogsManager> dialogsManager;

    // Build settings; the garage reads them from the settings asset.
    std::string PrivacyLink;  // web address of the privacy policy
    std::string SupportLink;  // the support mail address
    std::string SupportTitle = "Tarnwick issue/suggestion";
    std::string SupportMailBody = "Hi, Quoravel devs";

    bool graphicsPanelVisible = false;
    bool powerSave = false;

    // The row's colour for `value`, and "UI Enabled" or "UI Disabled" when its text is a
    // localised one.
    static void UpdateSettingUI(bool value, SettingsUIChild& row);
    // UTF-8 percent-encoded for a link's query: unreserved characters stay, everything else
    // (blanks and plus signs included) becomes %XX in upper-case hex.
    static std::string EscapeURL(std::string_view text);
    // The support mail link with its subject and body.
    std::string SupportMailUrl() const;

    void OnClickMusic();
    void OnClickSFX();
    void OnClickGraphicsQuality();
    void OnClickFPS();
    void OnClickShadows();
    void OnClickHighRes();
    void OnClickDetails();
    void OnClickLanguage();
    void OnClickPlayServices();
    void OnClickPersonalizedAds();
    void OnClickGraphicsQualityMore();
    void OnClickPrivacy();
    void OnClickSupport();
    void OnClickCredits();
    void OnClickExit();

    void ApplySettingMusic();
    void ApplySettingSFX();
    void ApplySettingGraphicsQuality();
    void ApplySettingFPS();
    void ApplySettingShadows();
    void ApplySettingHighRes();
    void ApplySettingDetails();
    void ApplySettingLanguage();
    void ApplySettingPlayServices();
    void UpdateSettingUIPersonalizedAds();
    void OnAuthenticateSignInStatus(services::SignInStatus status);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OpenLink(const std::string& url);

    ICloudSignIn* listeningTo_ = nullptr;
};
