/*
 * Builds the dictionary from the loaded text table and answers lookups, falling back to the key or
 * the language code when nothing is listed. FromTable fills the maps once; Text and NativeName
 * then only read them and share one record of the warnings given. A language name has a second
 * source, the current table, for languages that were added later.
 */
#include "core/localization/localization_dic.h"

#include "platform/engine/log.h"

void LocalizationDic::WarnOnce(const std::string& what) const {
    // The message itself is the map key, and emplace reports true only for a new one, so each
    // distinct message is logged once per dictionary.
    if (warned_.emplace(what, true).second) engine::Debug::LogWarning("localization: " + what);
}

std::string LocalizationDic::Text(std::string_view key) const {
    const auto entry = dictionary.find(key);
    if (entry == dictionary.end()) {
        WarnOnce("the dictionary has no key \"" + std::string(key) + "\"");
        return std::string(key);
    }
    return entry->second.Value();
}

std::string LocalizationDic::NativeName(std::string_view code) const {
    const auto entry = nativeLanguageNames.find(code);
    if (entry != nativeLanguageNames.end() && !entry->second.empty()) return entry->second;
    // A language the table added since: its own entry there (which named a missing name already).
    if (const localization::Localization* table = localization::Localization::Current()) {
        for (const localization::Language& l : table->languages()) {
            if (l.code == code) return l.nativeName.empty() ? l.code : l.nativeName;
        }
    }
    WarnOnce("no native name for language \"" + std::string(code) + "\"; its code is shown");
    return std::string(code);
}

std::unique_ptr<LocalizationDic> LocalizationDic::FromTable(const localization::Localization& table,
                                                            std::string defaultFont, std::string devanagariFont) {
    auto dic = std::make_unique<LocalizationDic>();
    dic->name = "LocalizationDic";
    dic->DefaultFont = std::move(defaultFont);
    dic->KrutiDevFont = std::move(devanagariFont);
    // The map holds a string object made from the key, and Text asks it for its value at each
    // call.
    for (const std::string& key : table.Keys()) dic->dictionary.emplace(key, localization::LocalizedString(key));
    for (const localization::Language& l : table.languages()) {
        dic->nativeLanguageNames.emplace(l.code, l.nativeName.empty() ? l.code : l.nativeName);
    }
    // This runs after the table's keys are in, so only real gaps are found. The added entry lets
    // Text find the key without a second warning.
    for (std::string_view key : kRequiredKeys) {
        if (!dic->dictionary.contains(key)) {
            engine::Debug::LogError("localization: the table lacks the key \"" + std::string(key) +
                                    "\"; it shows as itself");
            dic->dictionary.emplace(std::string(key), localization::LocalizedString(std::string(key)));
        }
    }
    return dic;
}
