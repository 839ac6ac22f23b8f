#pragma once
// The game's text dictionary: the texts code asks for by a fixed key, each language's name in
// itself (shown in the language list) and the two fonts, the default one for Latin and Cyrillic
// and the Devanagari one for Hindi. It is made from the loaded text table at start-up.
//
// `LocalizationDicContainer` keeps a link to the dictionary in the main scene, and the device
// the program runs on, whose language the diagnostic label shows.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/patterns/singleton_scriptable_object.h"
#include "platform/engine/component.h"
#include "platform/localization/localization.h"

namespace services {
class DeviceInfo;
}

class LocalizationDic : public SingletonScriptableObject<LocalizationDic> {
public:
    // Keys that code asks for by literal; every one must be in the table.
    static constexpr std::array<std::string_view, 11> kRequiredKeys = {"UI Enabled",
                                                                       "UI Disabled",
                                                                       "UI Connected",
                                                                       "UI Disconnected",
                                                                       "UI Timer Hours",
                                                                       "UI Timer Minutes",
                                                                       "UI Timer Seconds",
                                                                       "UI Toast No Ads Available",
                                                                       "UI Skip Tutorial Intro",
                                                                       "UI Meter Letter",
                                                                       "UI Free"};
    static constexpr std::string_view kHindiCode = "hi";

    std::map<std::string, localization::LocalizedString, std::less<>> dictionary;
    std::map<std::string, std::string, std::less<>> nativeLanguageNames;  // language code → its own name
    std::string DefaultFont;                                              // font names of the text package
    std::string KrutiDevFont;                                             // for Hindi

    // The current language's text of `key`; the key itself, logged once, when it is not listed.
    std::string Text(std::string_view key) const;
    // A language's own name; its code, logged once, when none is listed.
    std::string NativeName(std::string_view code) const;

    // Every key of the table and every language's own name (its code where the table gives
    // none: the table named that gap when it was read). A required key the table lacks is
    // logged; the game runs on and shows the key.
    static std::unique_ptr<LocalizationDic> FromTable(const localization::Localization& table, std::string defaultFont,
                                                      std::string devanagariFont);

private:
    void WarnOnce(const std::string& what) const;
    mutable std::map<std::string, bool, std::less<>> warned_;
};

class LocalizationDicContainer : public engine::Component {
public:
    const LocalizationDic* localization = nullptr;
    services::DeviceInfo* device = nullptr;  // the program's device; null in tests without one
};
