/*
 * Builds the language list and text table from JSON, then answers look-ups by key, falling back to
 * the default language's text and last to the key. A load works on local values and replaces the
 * members only once the input has proved usable, then checks for gaps and raises LanguageChanged.
 * RestoreLanguage belongs after a load, because it accepts only listed codes; it also sets the
 * prefs pointer through which later choices are stored. LocalizedText listens to the event while
 * enabled and pulls its text again through LocalizedString and Get.
 */
#include "platform/localization/localization.h"

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"
#include "platform/ui/graphic.h"

namespace localization {

Localization* Localization::Current() {
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->StaticState<Localization>() : nullptr;
}

bool Localization::LoadFromJson(std::string_view json, std::string_view sourceName) {
    const std::string source(sourceName);
    // The last argument turns exceptions off, so malformed text gives a discarded value for the
    // next test to catch.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        engine::Debug::LogError(source + ": not a JSON object; the texts stay as they were");
        return false;
    }
    const auto langs = doc.find("languages");
    if (langs == doc.end() || !langs->is_array() || langs->empty()) {
        engine::Debug::LogError(source + ": no \"languages\" list; the texts stay as they were");
        return false;
    }
    std::vector<Language> languages;
    for (const auto& l : *langs) {
        // The contains test has to come before l["code"]: reading a missing key of a const JSON
        // object is undefined.
        if (!l.is_object() || !l.contains("code") || !l["code"].is_string() || l["code"].get<std::string>().empty()) {
            engine::Debug::LogWarning(source + ": a language without a code is skipped");
            continue;
        }
        const std::string code = l["code"].get<std::string>();
        bool duplicate = false;
        // Codes stay unique, so a code leads to one index. With en, hi, en the result is en, hi,
        // and the names of the second en are dropped.
        for (const Language& known : languages) duplicate = duplicate || known.code == code;
        if (duplicate) {
            engine::Debug::LogWarning(source + ": language \"" + code + "\" listed twice; the first is kept");
            continue;
        }
        // A missing name falls back to the code, while a missing native name stays empty for
        // CheckGaps to report.
        const std::string name = l.contains("name") && l["name"].is_string() ? l["name"].get<std::string>() : code;
        const std::string native =
            l.contains("native") && l["native"].is_string() ? l["native"].get<std::string>() : "";
        languages.push_back({code, name, native});
    }
    if (languages.empty()) {
        engine::Debug::LogError(source + ": no usable language; the texts stay as they were");
        return false;
    }
    // The default code must be a listed one, since gaps are filled from it. With languages hi, en
    // and a "default" of fr, it stays hi, the first listed.
    std::string defaultCode = languages.front().code;
    if (const auto d = doc.find("default"); d != doc.end() && d->is_string()) {
        bool known = false;
        for (const Language& l : languages) known = known || l.code == d->get<std::string>();
        if (known)
            defaultCode = d->get<std::string>();
        else
            engine::Debug::LogWarning(source + ": default language \"" + d->get<std::string>() + "\" is not listed");
    }
    decltype(texts_) texts;
    if (const auto t = doc.find("texts"); t != doc.end() && t->is_object()) {
        for (const auto& [key, perLanguage] : t->items()) {
            if (!perLanguage.is_object()) {
                engine::Debug::LogWarning(source + ": \"" + key + "\" is not a table of languages; skipped");
                continue;
            }
            // The row is created before its texts are looked at, so a key with no usable text
            // still counts for HasKey, and Get shows the key itself.
            auto& row = texts[key];
            for (const auto& [code, value] : perLanguage.items()) {
                if (!value.is_string()) {
                    engine::Debug::LogWarning(source + ": \"" + key + "\" in \"" + code + "\" is not a text; skipped");
                    continue;
                }
                row[code] = value.get<std::string>();
            }
        }
    } else {
        engine::Debug::LogWarning(source + ": no \"texts\" table");
    }

    // Keep the player's language when the new table still has it.
    const std::string previous = languages_.empty() ? std::string() : languages_[current_].code;
    // The previous code had to be copied before this move, because current_ is an index into the
    // list being replaced.
    languages_ = std::move(languages);
    defaultCode_ = std::move(defaultCode);
    texts_ = std::move(texts);
    // The old marks belong to the old table. They are cleared before CheckGaps, which adds marks
    // for the new one.
    warned_.clear();
    current_ = 0;
    bool kept = false;
    // The code is matched, not the index, as the order may differ. If hi was current at 1 and the
    // new list is hi, en, current_ becomes 0.
    for (size_t i = 0; i < languages_.size(); ++i) {
        if (languages_[i].code == previous) {
            current_ = i;
            kept = true;
        }
    }
    if (!kept) {
        for (size_t i = 0; i < languages_.size(); ++i) {
            if (languages_[i].code == defaultCode_) current_ = i;
        }
    }
    CheckGaps(source);
    // Raised even when the language was kept, since its texts may have changed. Listeners run last
    // and see the new table complete. Nothing is written to prefs_ here, so a fall to the default
    // does not replace the stored choice.
    LanguageChanged.Invoke();
    return true;
}

// Reports gaps once per load, grouped by key, so that one line names all the languages concerned.
// It reads the new members and therefore runs after they are in place.
void Localization::CheckGaps(std::string_view source) {
    const std::string from(source);
    for (const Language& l : languages_) {
        if (l.nativeName.empty()) {
            engine::Debug::LogWarning(from + ": language \"" + l.code + "\" has no native name; its code is shown");
        }
    }
    for (const auto& [key, row] : texts_) {
        const auto original = row.find(defaultCode_);
        // -1 means there is no default text to compare with, which switches the placeholder check
        // off for this key.
        const int wanted = original != row.end() ? CountPlaceholders(original->second) : -1;
        std::string missing, mismatched;
        for (const Language& l : languages_) {
            const auto text = row.find(l.code);
            if (text == row.end()) {
                missing += (missing.empty() ? "" : ", ") + l.code;
                // Named here once; asking for it later shows the default text without a second line.
                warned_.insert(key + "\n" + l.code);
            } else if (wanted >= 0 && CountPlaceholders(text->second) != wanted) {
                // If the default text is "{0} of {1}", wanted is 2, and a translation holding only
                // "{1}" counts 1 and is named here.
                mismatched += (mismatched.empty() ? "" : ", ") + l.code;
            }
        }
        if (!missing.empty()) {
            engine::Debug::LogWarning(from + ": \"" + key + "\" has no text in " + missing + "; showing \"" +
                                      defaultCode_ + "\" there");
        }
        if (!mismatched.empty()) {
            engine::Debug::LogWarning(from + ": \"" + key + "\" in " + mismatched +
                                      " has other placeholders than in \"" + defaultCode_ + "\"");
        }
    }
}

void Localization::RestoreLanguage(engine::Prefs& prefs, const std::optional<std::string>& deviceLanguage) {
    prefs_ = nullptr;  // what is chosen here is not the player's choice and is not kept
    auto listed = [&](std::string_view code) {
        for (const Language& l : languages_) {
            if (l.code == code) return true;
        }
        return false;
    };
    const std::string kept = prefs.GetString(kPrefsKey);
    std::string chosen = defaultCode_;
    // For a kept fr with only en and hi listed, the key is deleted and a device language of hi is
    // chosen. A listed kept code wins over the device.
    if (!kept.empty() && listed(kept)) {
        chosen = kept;
    } else {
        if (!kept.empty()) {
            engine::Debug::LogWarning("localization: the kept language \"" + kept +
                                      "\" is not listed; using the device's language or the default");
            prefs.DeleteKey(kPrefsKey);
        }
        // Until the player picks one, the game follows the device.
        if (deviceLanguage && listed(*deviceLanguage)) chosen = *deviceLanguage;
    }
    // prefs_ is still null during this call, so the choice raises the event if it differs but is
    // not stored. Only the assignment after it turns storing on.
    SetCurrentLanguage(chosen);
    prefs_ = &prefs;
}

bool Localization::LoadFromAssets(const engine::AssetDatabase& assets) {
    const std::optional<std::string> text = assets.ReadText(kAssetFile);
    if (!text) {
        engine::Debug::LogError("localization: \"" + std::string(kAssetFile) + "\" is missing from the assets");
        return false;
    }
    return LoadFromJson(*text, kAssetFile);
}

// Before a load this returns an empty static Language, so the reference is valid in either case. A
// reference into languages_ does not survive the next successful load.
const Language& Localization::currentLanguage() const {
    static const Language kNone;
    return languages_.empty() ? kNone : languages_[current_];
}

bool Localization::SetCurrentLanguage(std::string_view code) {
    for (size_t i = 0; i < languages_.size(); ++i) {
        if (languages_[i].code != code) continue;
        // Index, stored choice and event follow in this order, so a listener that asks for the
        // current language gets the new one. Choosing the current language again succeeds without
        // a write or an event.
        if (i != current_) {
            current_ = i;
            if (prefs_) prefs_->SetString(kPrefsKey, languages_[i].code);
            LanguageChanged.Invoke();
        }
        return true;
    }
    engine::Debug::LogWarning("localization: no language \"" + std::string(code) + "\"");
    return false;
}

bool Localization::HasKey(std::string_view key) const { return texts_.find(key) != texts_.end(); }

std::vector<std::string> Localization::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(texts_.size());
    for (const auto& entry : texts_) keys.push_back(entry.first);
    return keys;
}

std::string Localization::Get(std::string_view key) const { return Get(key, currentLanguage().code); }

std::string Localization::Get(std::string_view key, std::string_view languageCode) const {
    const auto row = texts_.find(key);
    if (row == texts_.end()) {
        // insert reports true only the first time, which limits the warning to one per key until
        // the next load clears the set.
        if (warned_.insert(std::string(key)).second) {
            engine::Debug::LogWarning("localization: no text for key \"" + std::string(key) + "\"");
        }
        return std::string(key);
    }
    // The inner map has no transparent comparator, unlike texts_, so the code must become a
    // std::string for the search.
    if (const auto text = row->second.find(std::string(languageCode)); text != row->second.end()) return text->second;
    // Key and code joined by a newline, the same form CheckGaps uses, so a gap it has named is not
    // logged again here.
    const std::string mark = std::string(key) + "\n" + std::string(languageCode);
    if (warned_.insert(mark).second) {
        engine::Debug::LogWarning("localization: key \"" + std::string(key) + "\" has no \"" +
                                  std::string(languageCode) + "\" text; showing \"" + defaultCode_ + "\"");
    }
    if (const auto text = row->second.find(defaultCode_); text != row->second.end()) return text->second;
    return std::string(key);
}

namespace {

// The placeholder {n} starting at i: its length and number, or 0 when there is none.
size_t PlaceholderAt(std::string_view pattern, size_t i, size_t& index) {
    if (pattern[i] != '{') return 0;
    size_t j = i + 1;
    index = 0;
    // At most five digits are read, which keeps index at 99999 or below. "{123456}" is therefore
    // no placeholder.
    while (j < pattern.size() && j < i + 6 && pattern[j] >= '0' && pattern[j] <= '9') {
        index = index * 10 + size_t(pattern[j] - '0');
        ++j;
    }
    // For "{12}" at i = 0, j stops at 3 and the length is 4. "{}" has no digit and gives 0.
    // Callers use index only when the length is not 0.
    return j > i + 1 && j < pattern.size() && pattern[j] == '}' ? j - i + 1 : 0;
}

// Callers test this before PlaceholderAt; otherwise "{{0}}" would be read as a brace and a
// placeholder.
bool EscapedBrace(std::string_view pattern, size_t i) {
    const char c = pattern[i];
    return (c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c;
}

}  // namespace

int CountPlaceholders(std::string_view pattern) {
    std::set<size_t> seen;
    for (size_t i = 0; i < pattern.size(); ++i) {
        size_t index = 0;
        if (EscapedBrace(pattern, i)) {
            ++i;
        } else if (const size_t length = PlaceholderAt(pattern, i, index)) {
            // The set counts a repeated number once: "{0} and {0}" gives 1.
            seen.insert(index);
            i += length - 1;
        }
    }
    return int(seen.size());
}

// Goes through the pattern once and never scans inserted text again, so braces in an argument stay
// as they are. "{0} of {1}" with the single argument 3 gives "3 of {1}".
std::string Format(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (EscapedBrace(pattern, i)) {
            out += c;
            ++i;
            continue;
        }
        size_t index = 0;
        if (const size_t length = PlaceholderAt(pattern, i, index); length && index < arguments.size()) {
            out += arguments[index];
            // The loop adds one more, so this lands just after the closing brace.
            i += length - 1;
            continue;
        }
        out += c;
    }
    return out;
}

std::string LocalizedString::Value() const {
    if (key_.empty()) return {};
    const Localization* l = Localization::Current();
    // Without an engine there is no table, and the key stands in for the text.
    return l ? l->Get(key_) : key_;
}

std::string LocalizedString::Format(const std::vector<std::string>& arguments) const {
    // The namespace is spelled out because this member hides the free function of the same name.
    return localization::Format(Value(), arguments);
}

void LocalizedText::SetText(LocalizedString asset) {
    text = std::move(asset);
    Refresh();
}

void LocalizedText::SetArguments(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    Refresh();
}

void LocalizedText::Refresh() {
    ui::Text* label = GetComponent<ui::Text>();
    // With no label or an empty key, whatever the label shows is left alone.
    if (!label || text.IsEmpty()) return;
    // Format runs only when there are arguments. Until then a pattern is written as stored, with
    // its {0} visible.
    label->SetText(arguments_.empty() ? text.Value() : text.Format(arguments_));
}

void LocalizedText::OnEnable() {
    languageLink_.Connect(this, &LocalizedText::OnLanguageChanged);
    // Catches up with a language change that happened while the component was disabled and not
    // connected.
    Refresh();
}

// The link holds a plain pointer to this component, so it must be cut before the component goes
// away.
void LocalizedText::OnDisable() { languageLink_.Disconnect(); }

}  // namespace localization
