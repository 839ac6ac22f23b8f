/*
 * Fills the language dialog with one button per language of the text table, keeps the buttons in
 * step with the table and handles a click on one. Awake builds the items, and Show applies the
 * languages to them again so that the highlight follows the current language. Items and languages
 * are paired by position: child i of the container shows languages[i]. A click changes the table
 * first and asks the dialog manager to close second. The small label class at the end works apart
 * from the list and fills its text once, in Start.
 */
#include "core/localization/language_select_dialog.h"

#include "core/dialogs/dialogs_manager.h"
#include "core/localization/localization_dic.h"
#include "core/style/style.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/services/device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

// ---- LanguageUIItem

void LanguageUIItem::SetLanguage(const localization::Language& newLanguage) {
    language = newLanguage;
    const localization::Localization* table = localization::Localization::Current();
    // Languages are compared by code. With no text table no item counts as current, so the image
    // takes the dark colour.
    const bool current = table && table->currentLanguage().code == language.code;
    if (ui::Image* picture = image.Get()) {
        if (const Style* style = Style::Instance()) {
            picture->color = current ? style->colors.buttonColorPositive : style->colors.buttonColorDark;
        }
    }
    ui::Text* label = text.Get();
    if (!label) return;
    const LocalizationDic* dic = LocalizationDic::Instance();
    // Without a dictionary the label shows the bare code, for instance "hi".
    label->SetText(dic ? dic->NativeName(language.code) : language.code);
    if (language.code != LocalizationDic::kHindiCode) return;
    if (!dic || dic->KrutiDevFont.empty()) {
        // Each Show runs SetLanguage again, so the flag keeps this to one warning per item.
        if (!warnedFont_)
            engine::Debug::LogWarning("language list: no Devanagari font is set; Hindi keeps the list's font");
        warnedFont_ = true;
        return;
    }
    label->font = dic->KrutiDevFont;
}

// ---- LanguageSelectDialog

void LanguageSelectDialog::Awake() {
    StartUp();
    PopulateLanguages();
}

void LanguageSelectDialog::Show() {
    UpdateLanguages();
    ShowDialogAnimation();
}

void LanguageSelectDialog::PopulateLanguages() {
    // This only adds children and never clears old ones. A caller that wants a fresh list must
    // empty the container first, as UpdateLanguages does.
    engine::Transform* container = containerToPopulate.Get();
    engine::Engine* e = engine::Engine::Current();
    const localization::Localization* table = localization::Localization::Current();
    if (!container || !e || !table) {
        engine::Debug::LogWarning("language list: no container or no text table; the list stays empty");
        return;
    }
    for (const localization::Language& language : table->languages()) {
        engine::GameObject* made = e->templates().Instantiate(languageItemPrefab, container);
        LanguageUIItem* item = made ? made->GetComponent<LanguageUIItem>() : nullptr;
        if (!item) {
            engine::Debug::LogError("language list: the template \"" + languageItemPrefab +
                                    "\" makes no language item");
            // An object without the item component would stay in the container as a child and
            // upset the pairing by position, so it goes at once. The next language would use the
            // same template, hence the return.
            if (made) e->DestroyImmediate(made);
            return;
        }
        if (ui::Button* button = item->button.Get()) {
            // The click comes long after this loop has ended, so the callback holds Refs and tests
            // both before it uses them.
            const engine::Ref<LanguageSelectDialog> self(this);
            const engine::Ref<LanguageUIItem> target(item);
            button->onClick.AddOwned(button, [self, target] {
                if (self && target) self->OnLanguageItemClick(*target.Get());
            });
        }
        item->SetLanguage(language);
        // The label's text was set just above, so each item is laid out with its final text before
        // the container is laid out around the items.
        if (auto* rect = made->GetComponent<ui::RectTransform>())
            ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    }
    RebuildLayout();
}

void LanguageSelectDialog::RebuildLayout() {
    engine::Transform* container = containerToPopulate.Get();
    if (!container) return;
    if (auto* rect = container->gameObject().GetComponent<ui::RectTransform>()) {
        ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    }
    // The group ends up enabled, even if it was disabled before the call.
    if (auto* group = container->gameObject().GetComponent<ui::LayoutGroup>()) {
        group->SetEnabled(false);
        group->SetEnabled(true);
    }
}

void LanguageSelectDialog::UpdateLanguages() {
    engine::Transform* container = containerToPopulate.Get();
    const localization::Localization* table = localization::Localization::Current();
    if (!container || !table) return;
    const auto& languages = table->languages();
    // With 12 children and 13 languages the count alone fails and the loop below does not run.
    // With equal counts each child must also carry an item, because the last loop of this method
    // uses GetComponent's result without a null test.
    bool matches = container->childCount() == int(languages.size());
    for (int i = 0; matches && i < container->childCount(); ++i) {
        matches = container->GetChild(i)->gameObject().GetComponent<LanguageUIItem>() != nullptr;
    }
    if (!matches) {
        // The table changed since the list was made: make it again rather than read past its end.
        engine::Debug::Log("language list: " + std::to_string(languages.size()) + " languages for " +
                           std::to_string(container->childCount()) + " entries; the list is made again");
        // The loop ends only because each immediate destruction lowers childCount; child 0 is then
        // the next one to go.
        engine::Engine* e = engine::Engine::Current();
        while (e && container->childCount() > 0) e->DestroyImmediate(&container->GetChild(0)->gameObject());
        PopulateLanguages();
        return;
    }
    for (size_t i = 0; i < languages.size(); ++i) {
        container->GetChild(int(i))->gameObject().GetComponent<LanguageUIItem>()->SetLanguage(languages[i]);
    }
}

void LanguageSelectDialog::OnLanguageItemClick(LanguageUIItem& item) {
    // The two steps are independent: without a text table the dialog still closes, and without a
    // manager the language has already changed while the list stays open.
    if (localization::Localization* table = localization::Localization::Current()) {
        table->SetCurrentLanguage(item.language.code);
    }
    if (UIDialogsManager* dialogs = dialogsManager.Get()) {
        dialogs->CloseDialog(this);
    } else {
        engine::Debug::LogWarning("language list: no dialog manager; the list stays open");
    }
}

// ---- LocalizationCheckUI

void LocalizationCheckUI::Start() {
    // A device set beforehand is kept. Otherwise the containers are searched to the end, so the
    // last one that has a device wins.
    if (!device) {
        if (engine::Engine* e = engine::Engine::Current()) {
            for (const LocalizationDicContainer* container : e->FindObjectsOfType<LocalizationDicContainer>(true)) {
                if (container->device) device = container->device;
            }
        }
    }
    if (ui::Text* label = gameObject().GetComponent<ui::Text>()) label->SetText(GetLanguage());
}

std::string LocalizationCheckUI::GetLanguage() const {
    if (!device) return "Error";
    const std::optional<std::string> code = device->LanguageCode();
    // An empty code is treated like a missing one.
    return code && !code->empty() ? *code : "Error";
}
