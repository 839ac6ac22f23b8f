#pragma once
// How wide text is, without a GPU. The interface lays out and wraps text through this contract;
// the renderer will install a measurer built on its font atlas, and from then on headless
// measurement and drawn text must agree. Until then `FixedTextMetrics` stands in with metrics
// that depend only on the code points and the font size, so every layout is deterministic.

#include <string>
#include <string_view>
#include <vector>

namespace ui {

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Horizontal advance of one code point at `fontSize`, in canvas units.
    virtual float Advance(char32_t codePoint, float fontSize, std::string_view font) const = 0;
    // Distance between two baselines at line spacing 1.
    virtual float LineHeight(float fontSize, std::string_view font) const = 0;
};

// Half an em for ordinary characters, a full em for wide (East Asian) ones, nothing for
// combining marks; lines are 1.2 em apart.
class FixedTextMetrics final : public TextMetrics {
public:
    float Advance(char32_t codePoint, float fontSize, std::string_view font) const override;
    float LineHeight(float fontSize, std::string_view font) const override;
};

// Decodes UTF-8; each byte of a malformed sequence reads as U+FFFD.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

// Length of a rich-text tag starting at i ('<' up to the next '>' on the line, at most 128 long),
// or 0 when the text there is not a tag. The measurer and the renderer's layout share the rule.
size_t RichTextTagLength(std::u32string_view text, size_t i);

struct TextLine {
    size_t begin = 0;  // code point range [begin, end) in the decoded text
    size_t end = 0;
    float width = 0.0f;
};

// Rich-text tags (<b>, <color=#fff>, </color>, ...) take no room; <sprite name="..."> takes one
// em. Inline tags are honoured only when `richText` is set.
struct TextLayoutInput {
    std::u32string_view text;
    float fontSize = 14.0f;
    std::string_view font;
    bool richText = true;
    bool wrap = false;
    float maxWidth = 0.0f;  // used when wrapping
};

// Breaks the text into lines: at '\n' always; when wrapping, after the last blank that fits, or
// inside a word that alone is wider than the line. Trailing blanks of a wrapped line take no
// width. `lines` is cleared first.
void LayoutText(const TextLayoutInput& input, const TextMetrics& metrics, std::vector<TextLine>& lines);

}  // namespace ui
