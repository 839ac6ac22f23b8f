#include "platform/text/freetype_text_metrics.h"

namespace text {

float FreeTypeTextMetrics::Advance(char32_t codePoint, float fontSize, std::string_view) const {
    return fonts_.AdvanceEm(codePoint) * fontSize;
}

float FreeTypeTextMetrics::LineHeight(float fontSize, std::string_view) const {
    return fonts_.LineHeightEm() * fontSize;
}

}  // namespace text
