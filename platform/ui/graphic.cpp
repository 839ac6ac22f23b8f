/*
 * Supplies the geometry of images and text and reports changes that can affect layout. `Text`
 * keeps its string and the decoded code points in step, and its lines, preferred sizes and line
 * origins are computed on each call from the current rectangle, font settings and metrics. Drawing
 * and layout both go through these methods, so they agree on where lines break.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_system.h"

namespace ui {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

float Graphic::EffectiveAlpha() const { return color.a * GroupAlpha(gameObject()); }

void Graphic::OnEnable() {
    // Layout counts a text's preferred size only while it is enabled, so switching it can move its
    // neighbours.
    if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*r);
}

void Graphic::OnDisable() {
    if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*r);
}

// NaN compares false with both limits, so `clamp` alone would let it through.
void Image::SetFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }

Rect Image::FilledRect() const {
    const RectTransform* r = rectTransform();
    Rect full = r ? r->rect() : Rect{};
    if (type != Type::Filled || fillMethod == FillMethod::Radial360) return full;
    if (fillMethod == FillMethod::Horizontal) {
        const float w = full.width * fillAmount_;
        // Filling from the far side moves the start as well: width 200 at amount 0.25 becomes 50
        // wide, shifted by 150.
        if (fillOrigin == 1) full.x += full.width - w;
        full.width = w;
    } else {
        const float h = full.height * fillAmount_;
        if (fillOrigin == 1) full.y += full.height - h;
        full.height = h;
    }
    return full;
}

void Text::SetText(std::string text) {
    // Setting the same string again costs no decoding and no rebuild.
    if (text == text_) return;
    text_ = std::move(text);
    std::vector<char32_t> cps;
    DecodeUtf8(text_, cps);
    decoded_.assign(cps.begin(), cps.end());
    if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*r);
}

const TextMetrics& Text::metrics() const {
    // Static because a reference to it is returned.
    static const FixedTextMetrics kFallback;
    const UISystem* system = UISystem::Current();
    return system ? system->textMetrics() : kFallback;
}

float Text::preferredWidth() const {
    std::vector<TextLine> lines;
    // Wrapping is off so that the wanted width does not depend on the width layout has currently
    // given.
    LayoutText({decoded_, fontSize, font, richText, false, 0.0f}, metrics(), lines);
    float widest = 0.0f;
    for (const TextLine& l : lines) widest = std::max(widest, l.width);
    return widest;
}

float Text::preferredHeight() const {
    std::vector<TextLine> lines;
    // Uses the present width, so the answer is only right once the width has been set.
    GetLines(lines);
    return float(lines.size()) * metrics().LineHeight(fontSize, font) * lineSpacing;
}

void Text::GetLines(std::vector<TextLine>& lines) const {
    const RectTransform* r = rectTransform();
    const float width = r ? r->rect().width : 0.0f;
    LayoutText({decoded_, fontSize, font, richText, horizontalOverflow == HorizontalWrap::Wrap, width}, metrics(),
               lines);
}

glm::vec2 Text::LineOrigin(const TextLine& line, int index, int lineCount) const {
    const RectTransform* r = rectTransform();
    const Rect box = r ? r->rect() : Rect{};
    const float lineHeight = metrics().LineHeight(fontSize, font) * lineSpacing;
    const float blockHeight = lineHeight * float(lineCount);
    // The anchors count row by row, so value 4 splits into column 1 and row 1, the centre.
    const int a = int(alignment);
    const int column = a % 3;  // left, centre, right
    const int row = a / 3;     // upper, middle, lower
    float x = box.x;
    if (column == 1) x = box.x + (box.width - line.width) * 0.5f;
    if (column == 2) x = box.x + box.width - line.width;
    float top = box.y + box.height;
    // With a box from 0 to 100 and two lines of 20, the top is (100 + 40) / 2 = 70 and the line
    // origins are 50 and 30.
    if (row == 1) top = box.y + (box.height + blockHeight) * 0.5f;
    if (row == 2) top = box.y + blockHeight;
    return {x, top - lineHeight * float(index + 1)};
}

}  // namespace ui
