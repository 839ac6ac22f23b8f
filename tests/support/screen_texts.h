#pragma once
// Checks over every text a player can see in the loaded scenes: that each fits its element in
// the current language, and that a language change reached each one.

#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace testing_support {

// Texts drawn outside their element: wider than it (a single line) or taller (a wrapped one),
// each described by object name, text and sizes. Lays the interface out first.
std::vector<std::string> TextsOutsideTheirElements(engine::Engine& engine);
// The same in every language of the loaded table, each entry led by its language's code; the
// default language is current again afterwards.
std::vector<std::string> TextsOutsideTheirElementsInEveryLanguage(engine::Engine& engine);

// Adds the language "zz" to the loaded table: every text is the default language's text with
// kMark in front, so a text that still lacks the mark after switching to it was not written
// again. The current language stays.
inline constexpr char kMark = '#';
void AddMarkedLanguage();
// Shown texts that still hold words of the default language's texts but no kMark (names that
// stay as they are, such as each language's own name, hold none).
std::vector<std::string> TextsWithoutTheMark(const engine::Engine& engine);

}  // namespace testing_support
