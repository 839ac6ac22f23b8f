#pragma once
// What the interface draws: `Image` (a sprite or a flat colour, optionally filled only part
// way, as progress bars are) and `Text`. Both are `Graphic`s: a colour with alpha, drawn with
// the product of the alphas of the canvas groups above, and a raycast-target flag that decides
// whether the element catches the pointer.

#include <string>
#include <vector>

#include "platform/engine/color.h"
#include "platform/engine/component.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_anchor.h"
#include "platform/ui/text_metrics.h"

namespace ui {

class Graphic : public engine::Component {
public:
    engine::Color color = engine::Color::White();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // color.a times the alphas of the canvas groups above.
    float EffectiveAlpha() const;

    void OnEnable() override;
    void OnDisable() override;
};

class Image final : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    std::string sprite;  // sprite name; empty draws a flat colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from the bottom, 1 from the top.
    int fillOrigin = 0;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; NaN reads as 0.
    void SetFillAmount(float amount);
    // The part of the rectangle drawn, in the image's own space. For radial fills the whole
    // rectangle (the renderer cuts the sector).
    Rect FilledRect() const;

private:
    float fillAmount_ = 1.0f;
};

class Text final : public Graphic {
public:
    enum class HorizontalWrap { Wrap, Overflow };

    std::string font;  // font name; empty is the default font
    float fontSize = 14.0f;
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
    bool richText = true;

    const std::string& text() const { return text_; }
    // Marks the surrounding layout for a rebuild when the string changes.
    void SetText(std::string text);

    // Size the text asks for: the widest unwrapped line, and the height of the lines at the
    // current width (wrapped when wrapping is on).
    float preferredWidth() const;
    float preferredHeight() const;
    // The lines as drawn in the current rectangle, and each line's start in the text's own space
    // (the baseline's left end is not tracked; the line box's lower-left corner is).
    void GetLines(std::vector<TextLine>& lines) const;
    glm::vec2 LineOrigin(const TextLine& line, int index, int lineCount) const;
    // The decoded code points the lines index into.
    const std::u32string& codePoints() const { return decoded_; }

    const TextMetrics& metrics() const;

private:
    std::string text_;
    std::u32string decoded_;
};

}  // namespace ui
