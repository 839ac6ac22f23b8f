#pragma once
// Text measurement from the real fonts, installed into the interface in place of the fixed
// stand-in. The drawn text (`TextLayout`) places every character where these numbers put it, so
// a label laid out headless and the same label on screen break and align alike.

#include "platform/text/font_library.h"
#include "platform/ui/text_metrics.h"

namespace text {

class FreeTypeTextMetrics final : public ui::TextMetrics {
public:
    // `fonts` must outlive the metrics.
    explicit FreeTypeTextMetrics(const FontLibrary& fonts) : fonts_(fonts) {}

    float Advance(char32_t codePoint, float fontSize, std::string_view font) const override;
    float LineHeight(float fontSize, std::string_view font) const override;

private:
    const FontLibrary& fonts_;
};

}  // namespace text
