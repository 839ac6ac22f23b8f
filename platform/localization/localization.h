#pragma once
// The game's languages and texts. `Localization` holds the available languages (in the order
// the language list shows them), the current language and the text table: per key, one text
// per language code. The table is read from "localization.json" in the assets folder:
//
//   { "languages": [ { "code": "en", "name": "English" }, ... ],
//     "default": "en",
//     "texts": { "UI Free": { "en": "Free", ... }, ... } }
//
// A key that is missing shows the key itself; a key without a text in the current language
// shows the default language's text. Either is logged once per key (and language), so a gap in
// the table is found without flooding the log. A text may hold {0}, {1}, ... placeholders that
// `Format` fills ("{{" and "}}" stand for braces).
//
// `LocalizedString` is a text asset: a key whose value follows the current language.
// `LocalizedText` sits beside a ui::Text and writes the value into it, again whenever the
// language changes.

#include <cstddef>  // event.h uses ptrdiff_t without including it
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace engine {
class AssetDatabase;
class Prefs;
}  // namespace engine

namespace localization {

struct Language {
    std::string code;        // such as "en" or "hi"
    std::string name;        // in English, for tools; the game shows native names from its own dictionary
    std::string nativeName;  // in the language itself; empty when the table gives none
    bool operator==(const Language&) const = default;
};

class Localization {
public:
    static constexpr std::string_view kAssetFile = "localization.json";
    static constexpr std::string_view kPrefsKey = "language";

    // The instance of the current engine (one per engine); null without an engine.
    static Localization* Current();

    // Replaces languages and texts from JSON text. On malformed input nothing changes and the
    // reason is logged; entries of the wrong shape are skipped with a warning.
    bool LoadFromJson(std::string_view json, std::string_view sourceName = "localization");
    bool LoadFromAssets(const engine::AssetDatabase& assets);

    const std::vector<Language>& languages() const { return languages_; }
    const Language& currentLanguage() const;
    const std::string& defaultLanguageCode() const { return defaultCode_; }
    // False (nothing changes) for a code not in the list. Raises LanguageChanged when the
    // language changes; choosing the current one again changes nothing.
    bool SetCurrentLanguage(std::string_view code);
    engine::Event<> LanguageChanged;

    // Chooses the language at start from `prefs` (the player's kept choice), else
    // `deviceLanguage` when listed, else the default; a kept code that is not listed is logged
    // and dropped. From then on every change is kept in `prefs`, which must outlive this table
    // (the engine's do).
    void RestoreLanguage(engine::Prefs& prefs, const std::optional<std::string>& deviceLanguage);

    bool HasKey(std::string_view key) const;
    // Every key of the table, in order.
    std::vector<std::string> Keys() const;
    // The text of `key` in the current language (see the fall-backs above).
    std::string Get(std::string_view key) const;
    std::string Get(std::string_view key, std::string_view languageCode) const;

private:
    void CheckGaps(std::string_view source);

    std::vector<Language> languages_;
    std::string defaultCode_;
    size_t current_ = 0;
    std::map<std::string, std::map<std::string, std::string>, std::less<>> texts_;
    mutable std::set<std::string, std::less<>> warned_;
    engine::Prefs* prefs_ = nullptr;
};

// How many different {n} placeholders a text holds ("{0} of {1}" holds 2; "{{0}}" none).
int CountPlaceholders(std::string_view pattern);

// {0}, {1}, ... replaced by the arguments; a placeholder without an argument stays as written.
std::string Format(std::string_view pattern, const std::vector<std::string>& arguments);

// A component's link to LanguageChanged: connect it when enabled, disconnect when disabled.
class LanguageChangeLink {
public:
    template <class C>
    void Connect(C* target, void (C::*method)()) {
        Disconnect();
        Localization* table = Localization::Current();
        if (!table || !target) return;
        table->LanguageChanged.Add(target, method);
        disconnect_ = [table, target, method] {
            if (table == Localization::Current()) table->LanguageChanged.Remove(target, method);
        };
    }
    void Disconnect() {
        if (disconnect_) disconnect_();
        disconnect_ = nullptr;
    }

private:
    std::function<void()> disconnect_;
};

class LocalizedString {
public:
    LocalizedString() = default;
    explicit LocalizedString(std::string key) : key_(std::move(key)) {}

    const std::string& key() const { return key_; }
    bool IsEmpty() const { return key_.empty(); }
    // The current language's text; empty for an empty key.
    std::string Value() const;
    std::string Format(const std::vector<std::string>& arguments) const;

private:
    std::string key_;
};

class LocalizedText final : public engine::Component {
public:
    LocalizedString text;

    // Changes the asset or the arguments and re-renders at once.
    void SetText(LocalizedString asset);
    void SetArguments(std::vector<std::string> arguments);
    const std::vector<std::string>& arguments() const { return arguments_; }
    // Writes the current value into the ui::Text on the same object.
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnLanguageChanged() { Refresh(); }

    std::vector<std::string> arguments_;
    LanguageChangeLink languageLink_;
};

}  // namespace localization
