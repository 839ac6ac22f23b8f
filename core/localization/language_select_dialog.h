#pragma once
// The language picker: one button per available language, each labelled with the language's
// own name, the current one marked in the style's positive colour and the others dark. A click
// makes that language current and closes the dialog; every bound text then renders again.
// Hindi labels take the Devanagari font; the others keep the template's font.
//
// `LocalizationCheckUI` is a small label in the dialog's corner that shows the device's
// language code, or "Error" when the device cannot tell it.

#include <string>

#include "core/dialogs/abstract_dialog.h"
#include "platform/engine/object.h"
#include "platform/localization/localization.h"

namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
namespace services {
class DeviceInfo;
}
class UIDialogsManager;

class LanguageUIItem : public engine::Component {
public:
    engine::Ref<ui::Button> button;
    engine::Ref<ui::Image> image;
    engine::Ref<ui::Text> text;
    localization::Language language;

    void SetLanguage(const localization::Language& newLanguage);

private:
    bool warnedFont_ = false;
};

class LanguageSelectDialog : public AbstractDialog {
public:
    engine::Ref<UIDialogsManager> dialogsManager;
    std::string languageItemPrefab;  // template path of one language button
    engine::Ref<engine::Transform> containerToPopulate;

    void Awake() override;
    void Show() override;
    void Hide() override { HideDialogAnimation(); }

    void OnLanguageItemClick(LanguageUIItem& item);
    // Makes one item per available language, in the table's order.
    void PopulateLanguages();
    // Marks the current language again; a list that no longer matches the languages is rebuilt.
    void UpdateLanguages();

private:
    void RebuildLayout();
};

class LocalizationCheckUI : public engine::Component {
public:
    // Taken from the main scene's dictionary container when not wired.
    services::DeviceInfo* device = nullptr;

    void Start() override;
    // The device's language code, or "Error" when there is no answer.
    std::string GetLanguage() const;
};
