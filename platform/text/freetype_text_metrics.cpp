/*
 * Turns the font library's per-em advances and line heights into the text's own units by
 * multiplying them by the font size.
 */
#include "platform/text/freetype_text_metrics.h"

namespace text {

float FreeTypeTextMetrics::Advance(char32_t codePoint, float fontSize, std::string_view font) const {
    return fonts_.AdvanceEm(codePoint, font) * fontSize;
}

float FreeTypeTextMetrics::LineHeight(float fontSize, std::string_view font) const {
    return fonts_.LineHeightEm(font) * fontSize;
}

}  // namespace text
