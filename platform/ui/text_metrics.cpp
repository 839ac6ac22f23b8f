/*
 * Decodes UTF-8 into code points, measures them with fixed widths and breaks them into lines.
 * `LayoutText` makes one greedy pass, remembering the last place after a blank where the line may
 * break and stepping back to it when a word overflows. Tags are measured as whole units through
 * `RichTextTagLength`, so a line break cannot fall inside one. Line ranges index the decoded text,
 * not the bytes.
 */
#include "platform/ui/text_metrics.h"

namespace ui {

namespace {

bool IsCombining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0900 && c <= 0x0903) || (c >= 0x093A && c <= 0x094F) ||
           (c >= 0x0951 && c <= 0x0957) || (c >= 0x0962 && c <= 0x0963) || c == 0x200B || c == 0x200C || c == 0x200D ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x1F300 && c <= 0x1FAFF);
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x00A0; }

bool IsSpriteTag(std::u32string_view text, size_t i, size_t length) {
    static constexpr std::u32string_view kSprite = U"<sprite";
    // `length` is the whole tag with its closing '>', so it must exceed the prefix alone.
    return length > kSprite.size() && text.substr(i, kSprite.size()) == kSprite;
}

}  // namespace

float FixedTextMetrics::Advance(char32_t codePoint, float fontSize, std::string_view) const {
    if (IsCombining(codePoint) || codePoint == U'\n') return 0.0f;
    return (IsWide(codePoint) ? 1.0f : 0.5f) * fontSize;
}

float FixedTextMetrics::LineHeight(float fontSize, std::string_view) const { return 1.2f * fontSize; }

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            length = 1;
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            length = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4;
            cp = b0 & 0x07;
        }
        // A stray continuation byte leaves `length` at 0 and fails here, as does a sequence cut
        // off by the end of the text.
        bool ok = length > 0 && i + size_t(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((b & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 =
            // 0xE9.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static constexpr char32_t kMinOf[] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by sequence length. C0 AF decodes to 0x2F, below the two-byte
        // minimum of 0x80, so it is refused and yields two U+FFFD.
        if (ok && (cp < kMinOf[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so a valid character right after a broken lead byte is
            // still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(length);
    }
}

void LayoutText(const TextLayoutInput& in, const TextMetrics& metrics, std::vector<TextLine>& lines) {
    lines.clear();
    const std::u32string_view text = in.text;
    TextLine line;
    // The last place the current line may break: after a run of blanks.
    size_t breakAt = 0;
    float widthAtBreak = 0.0f;
    bool hasBreak = false;
    float widthBeforeBlanks = 0.0f;  // width of the line without its trailing blanks

    auto finish = [&](size_t end, float width) {
        line.end = end;
        line.width = width;
        lines.push_back(line);
        line = TextLine{end, end, 0.0f};
        hasBreak = false;
        widthBeforeBlanks = 0.0f;
    };

    size_t i = 0;
    while (i < text.size()) {
        const char32_t c = text[i];
        if (c == U'\n') {
            finish(i, widthBeforeBlanks);
            // `finish` starts the next line at the newline itself; this steps past it, so the
            // newline belongs to neither line.
            line.begin = line.end = i + 1;
            ++i;
            continue;
        }
        size_t length = 1;
        float advance = 0.0f;
        if (const size_t tag = in.richText ? RichTextTagLength(text, i) : 0) {
            length = tag;
            advance = IsSpriteTag(text, i, tag) ? in.fontSize : 0.0f;
        } else {
            advance = metrics.Advance(c, in.fontSize, in.font);
        }
        // Blanks are added without a width check and may hang past the edge. `widthAtBreak` leaves
        // them out of the finished line's width.
        if (IsBlank(c)) {
            line.width += advance;
            i += length;
            breakAt = i;
            widthAtBreak = widthBeforeBlanks;
            hasBreak = true;
            continue;
        }
        // At size 10 with fixed metrics and a maximum of 20, "ab cde" reaches 20 at 'c' and would
        // reach 25 at 'd'. The line ends after the blank with width 10, and "cde" is measured
        // again on the next. The small tolerance absorbs rounding, and `i > line.begin` lets a
        // single oversized character through, so the loop moves on.
        if (in.wrap && line.width + advance > in.maxWidth + 1e-4f && i > line.begin) {
            if (hasBreak) {
                // Move the word that does not fit to the next line.
                const size_t wordStart = breakAt;
                finish(wordStart, widthAtBreak);
                line.begin = wordStart;
                i = wordStart;
                continue;
            }
            // One word wider than the line: break inside it.
            finish(i, line.width);
            continue;
        }
        line.width += advance;
        widthBeforeBlanks = line.width;
        i += length;
    }
    // Runs for empty text too, so there is at least one line; a final newline leaves an empty last
    // line.
    finish(text.size(), widthBeforeBlanks);
}

size_t RichTextTagLength(std::u32string_view text, size_t i) {
    if (text[i] != U'<') return 0;
    for (size_t j = i + 1; j < text.size() && j < i + 128; ++j) {
        if (text[j] == U'<' || text[j] == U'\n') return 0;
        // "<b>" returns 3, while "<>" is ordinary text and returns 0.
        if (text[j] == U'>') return j > i + 1 ? j - i + 1 : 0;
    }
    return 0;
}

}  // namespace ui
