/*
 * Lays out world text lazily: SetText and the public fields only change values, and layout()
 * compares them with those last used before handing out the cached result. Relayout is const and
 * writes mutable members, so a const call such as bounds() can lay out too; nothing here locks.
 */
#include "platform/render/text_mesh.h"

#include <algorithm>
#include <atomic>

#include "platform/engine/transform.h"
#include "platform/ui/ui_system.h"

namespace render {
namespace {

// Metrics are told apart by address, so the static fallback must keep one address for unchanged
// text to stay cached.
const ui::TextMetrics& CurrentMetrics() {
    static const ui::FixedTextMetrics kFallback;
    const ui::UISystem* system = ui::UISystem::Current();
    return system ? system->textMetrics() : kFallback;
}

// Counting starts at 1, since 0 marks a layout never made. Relaxed order is enough: only
// uniqueness matters.
uint64_t NextStamp() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Where the anchor puts the box, as fractions of its width and height left of and below the origin.
glm::vec2 AnchorFraction(TextAnchor a) {
    const int i = int(a);
    // Index 2 gives {1, 1}, so the whole box lies left of and below the origin; index 4 gives
    // {0.5, 0.5}, centred.
    return {float(i % 3) * 0.5f, 1.0f - float(i / 3) * 0.5f};
}

bool PutsInkDown(char32_t c) { return c != U' ' && c != U'\t' && c != U'\n' && c != U'\r' && c != 0x00A0; }

}  // namespace

void TextMesh::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    dirty_ = true;
}

const TextMesh::Layout& TextMesh::layout() const {
    const ui::TextMetrics& metrics = CurrentMetrics();
    if (dirty_ || laidSize_ != characterSize || laidAnchor_ != anchor || laidFont_ != font || laidMetrics_ != &metrics)
        Relayout(metrics);
    return layout_;
}

void TextMesh::Relayout(const ui::TextMetrics& metrics) const {
    // Recorded before the early return below, so empty text or a zero size is not laid out again
    // on each call.
    dirty_ = false;
    laidSize_ = characterSize;
    laidAnchor_ = anchor;
    laidFont_ = font;
    laidMetrics_ = &metrics;
    ++layoutCount_;

    Layout& l = layout_;
    l.stamp = NextStamp();
    l.metrics = &metrics;
    std::vector<char32_t> decoded;
    ui::DecodeUtf8(text_, decoded);
    l.codePoints.assign(decoded.begin(), decoded.end());
    l.lines.clear();
    l.origins.clear();
    l.glyphCount = 0;
    l.min = l.max = glm::vec2(0.0f);
    // One line is `characterSize` high: the em follows from the font's line height.
    const float lineHeightPerEm = metrics.LineHeight(1.0f, font);
    const float lineHeight = std::max(characterSize, 0.0f);
    l.fontSize = lineHeightPerEm > 0.0f ? lineHeight / lineHeightPerEm : 0.0f;
    if (l.codePoints.empty() || l.fontSize <= 0.0f) return;

    ui::LayoutText({l.codePoints, l.fontSize, font, false, false, 0.0f}, metrics, l.lines);
    float width = 0.0f;
    for (const ui::TextLine& line : l.lines) width = std::max(width, line.width);
    const float height = lineHeight * float(l.lines.size());
    const glm::vec2 f = AnchorFraction(anchor);
    l.min = {-width * f.x, -height * f.y};
    l.max = l.min + glm::vec2(width, height);
    for (size_t i = 0; i < l.lines.size(); ++i) {
        const ui::TextLine& line = l.lines[i];
        // Lines share the box's alignment: with width 4, a line of 2 and fraction 0.5, x is -2 + 1
        // = -1.
        const float x = l.min.x + (width - line.width) * f.x;
        l.origins.emplace_back(x, l.max.y - lineHeight * float(i + 1));
        for (size_t c = line.begin; c < line.end; ++c) {
            if (PutsInkDown(l.codePoints[c])) ++l.glyphCount;
        }
    }
}

Bounds TextMesh::bounds() const {
    const Layout& l = layout();
    const Bounds local = Bounds::FromMinMax(glm::vec3(l.min, 0.0f), glm::vec3(l.max, 0.0f));
    return local.Transformed(transform().localToWorldMatrix());
}

}  // namespace render
