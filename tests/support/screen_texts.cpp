/*
 * Finds texts that overflow their element and texts that a language switch missed. Both checks
 * visit the shown texts through ForEachShownText and return one description per offender, so an
 * empty list means nothing was found. The language functions work on the current localization
 * table and change it. For the second check, call AddMarkedLanguage, switch the table to "zz",
 * then call TextsWithoutTheMark.
 */
#include "tests/support/screen_texts.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/localization/localization.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace testing_support {
namespace {

// Shown means active, enabled and not fully transparent; position and clipping are not looked at.
template <class F>
void ForEachShownText(const engine::Engine& engine, F&& f) {
    engine.ForEachScene([&](const engine::Scene& scene) {
        scene.ForEachObject([&](engine::GameObject& o) {
            if (ui::Text* t = o.GetComponent<ui::Text>(); t && t->isActiveAndEnabled() && t->EffectiveAlpha() > 0.0f)
                f(*t);
        });
    });
}

// True when the text holds a letter outside its rich-text tags (any non-ASCII byte counts).
bool HasWords(const ui::Text& t) {
    const std::u32string& s = t.codePoints();
    for (size_t i = 0; i < s.size();) {
        // A tag is skipped whole, so the letters in its name do not count as words. Length 0 means
        // no tag starts here.
        if (const size_t tag = t.richText ? ui::RichTextTagLength(s, i) : 0) {
            i += tag;
            continue;
        }
        // The range test must come first: std::isalpha is defined only for values that fit an
        // unsigned char.
        if (s[i] >= 0x80 || std::isalpha(int(s[i]))) return true;
        ++i;
    }
    return false;
}

}  // namespace

std::vector<std::string> TextsOutsideTheirElements(engine::Engine& engine) {
    // Sizes are read from the rectangles below, so these must be up to date with the current
    // texts.
    if (ui::UISystem* ui = ui::UISystem::Current()) ui->Layout();
    std::vector<std::string> out;
    constexpr float kSlack = 0.5f;  // canvas units of rounding
    ForEachShownText(engine, [&](ui::Text& t) {
        if (!HasWords(t)) return;
        const ui::RectTransform* rect = t.rectTransform();
        if (!rect) return;
        const glm::vec2 size = rect->rect().size();
        // Only one direction is tested per text: width if it may overflow sideways, height if it
        // wraps.
        const bool single = t.horizontalOverflow == ui::Text::HorizontalWrap::Overflow;
        const float width = t.preferredWidth();
        const float height = t.preferredHeight();
        // A single line must not run past the sides; a wrapped text must not run past the bottom.
        if (single ? width <= size.x + kSlack : height <= size.y + kSlack) return;
        // Sizes are cut to whole numbers here, so a width of 100.7 in 100.1 is reported although
        // it prints as 100 in 100.
        out.push_back(t.gameObject().name + " \"" + t.text() + "\": " + std::to_string(int(width)) + "x" +
                      std::to_string(int(height)) + " in " + std::to_string(int(size.x)) + "x" +
                      std::to_string(int(size.y)));
    });
    return out;
}

std::vector<std::string> TextsOutsideTheirElementsInEveryLanguage(engine::Engine& engine) {
    localization::Localization* table = localization::Localization::Current();
    // Returned as an entry, so a test that expects an empty list fails instead of passing
    // unchecked.
    if (!table) return {"no text table"};
    std::vector<std::string> out;
    // A copy, since the loop switches the table's language while going through it.
    const std::vector<localization::Language> languages = table->languages();
    for (const localization::Language& l : languages) {
        table->SetCurrentLanguage(l.code);
        for (const std::string& over : TextsOutsideTheirElements(engine)) out.push_back(l.code + ": " + over);
    }
    // Goes back to the default language, not to the one that was current at the call.
    table->SetCurrentLanguage(table->defaultLanguageCode());
    return out;
}

void AddMarkedLanguage() {
    localization::Localization* table = localization::Localization::Current();
    if (!table) return;
    nlohmann::json doc;
    // The document carries all existing languages and texts as well as the marked ones, so the
    // reloaded table still has them.
    doc["default"] = table->defaultLanguageCode();
    for (const localization::Language& l : table->languages()) {
        doc["languages"].push_back({{"code", l.code}, {"name", l.name}, {"native", l.nativeName}});
    }
    doc["languages"].push_back({{"code", "zz"}, {"name", "Marked"}, {"native", "Marked"}});
    for (const std::string& key : table->Keys()) {
        for (const localization::Language& l : table->languages()) doc["texts"][key][l.code] = table->Get(key, l.code);
        // "Play" in the default language becomes "#Play" here.
        doc["texts"][key]["zz"] = std::string(1, kMark) + table->Get(key, table->defaultLanguageCode());
    }
    table->LoadFromJson(doc.dump(), "marked table");
}

std::vector<std::string> TextsWithoutTheMark(const engine::Engine& engine) {
    // The default language's words: each text of the table cut at its placeholders, pieces of
    // three letters or more.
    std::vector<std::string> words;
    // Placeholders are filled in on screen, so only the fixed pieces can be searched for: "Score:
    // {0} points" gives "Score: " and " points". Without a table there are no pieces and nothing
    // is reported.
    if (const localization::Localization* table = localization::Localization::Current()) {
        for (const std::string& key : table->Keys()) {
            const std::string text = table->Get(key, table->defaultLanguageCode());
            size_t start = 0;
            // `start` may equal the size when a text ends in a placeholder; substr then gives an
            // empty piece, which the letter count drops.
            while (start <= text.size()) {
                const size_t open = text.find('{', start);
                const std::string piece =
                    text.substr(start, open == std::string::npos ? std::string::npos : open - start);
                int letters = 0;
                // Counts bytes, so a non-ASCII letter adds two or more.
                for (unsigned char c : piece) letters += std::isalpha(c) != 0 || c >= 0x80;
                // Shorter pieces, such as a lone "x", would turn up inside unrelated texts.
                if (letters >= 3) words.push_back(piece);
                if (open == std::string::npos) break;
                const size_t close = text.find('}', open);
                // After an unclosed brace the rest of the text is left out.
                if (close == std::string::npos) break;
                start = close + 1;
            }
        }
    }
    std::vector<std::string> out;
    ForEachShownText(engine, [&](ui::Text& t) {
        // One mark anywhere clears the whole text, even if it is joined from several table
        // entries.
        if (t.text().find(kMark) != std::string::npos) return;
        for (const std::string& w : words) {
            if (t.text().find(w) != std::string::npos) {
                out.push_back(t.gameObject().name + " \"" + t.text() + "\"");
                // Leaves the lambda at the first match, so each text is listed once.
                return;
            }
        }
    });
    return out;
}

}  // namespace testing_support
