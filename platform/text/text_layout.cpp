/*
 * Lays text out line by line in two passes and appends quads to the caller's vectors. The first
 * pass walks code points and tags to fill `pens_` and `colorAt_`; the second cuts the line into
 * runs of one face, and `AppendRun` shapes each run and reads those two arrays back by code point
 * index. `Append` and `AppendPlaced` both reduce their text to a `Block` for these shared steps.
 * The working buffers are members reused from call to call, so a layout handles one text at a
 * time.
 */
#include "platform/text/text_layout.h"

#include <cmath>

#include "platform/ui/graphic.h"
#include "platform/ui/text_metrics.h"

namespace text {
namespace {

// Writes one byte per code point, so positions in the result match those in the tag.
std::string Ascii(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// The value of name="..." (or name=...) inside a tag.
std::string Attribute(const std::string& tag, std::string_view key) {
    // For `sprite name="coin"` the key is found at 7, the equals sign and quote are skipped to
    // reach 13, and the closing quote at 17 ends the value `coin`. A value with no closing mark
    // runs to the end of the tag, and a missing key gives an empty string.
    const size_t at = tag.find(key);
    if (at == std::string::npos) return {};
    size_t i = at + key.size();
    if (i < tag.size() && tag[i] == '=') ++i;
    const bool quoted = i < tag.size() && tag[i] == '"';
    if (quoted) ++i;
    const size_t end = tag.find_first_of(quoted ? "\"" : " >", i);
    return tag.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

}  // namespace

bool TextLayout::Append(const ui::Text& t, float alpha, std::vector<GlyphQuad>& glyphs,
                        std::vector<SpriteQuad>& sprites) {
    const ui::RectTransform* rect = t.rectTransform();
    // Having nothing to draw still returns true, because false would tell the caller to make all
    // its quads again.
    if (!rect || fonts_.faceCount() == 0) return true;
    const ui::TextMetrics& metrics = t.metrics();
    const ui::Affine2 toScreen = rect->LocalToScreen();
    const float fontSize = t.fontSize;
    t.GetLines(lines_);
    origins_.clear();
    const int lineCount = int(lines_.size());
    for (int li = 0; li < lineCount; ++li) origins_.push_back(t.LineOrigin(lines_[size_t(li)], li, lineCount));
    // `alpha` is the label's final alpha; tag colours fade with the canvas groups the same way.
    const Block b{t.codePoints(),
                  lines_,
                  origins_,
                  metrics,
                  t.font,
                  fontSize,
                  metrics.LineHeight(fontSize, t.font) * t.lineSpacing,
                  t.richText,
                  toScreen,
                  std::max(1, int(std::lround(fontSize * std::fabs(toScreen.scale.y)))),
                  true,
                  t.color.WithAlpha(alpha),
                  t.color.a > 0.0f ? alpha / t.color.a : 0.0f};
    return AppendBlock(b, glyphs, &sprites);
}

bool TextLayout::AppendPlaced(const PlacedText& t, int pixelSize, std::vector<GlyphQuad>& glyphs) {
    // `AppendBlock` indexes the origins by line number, so a count that differs from the lines' is
    // turned away here.
    if (!t.metrics || fonts_.faceCount() == 0 || t.fontSize <= 0.0f || t.lines.size() != t.origins.size()) return true;
    const Block b{t.text,
                  t.lines,
                  t.origins,
                  *t.metrics,
                  t.font,
                  t.fontSize,
                  t.metrics->LineHeight(t.fontSize, t.font),
                  false,
                  ui::Affine2{},
                  std::max(1, pixelSize),
                  false,
                  t.color,
                  1.0f};
    return AppendBlock(b, glyphs, nullptr);
}

bool TextLayout::AppendBlock(const Block& b, std::vector<GlyphQuad>& glyphs, std::vector<SpriteQuad>* sprites) {
    // The count is compared again at the end; any reset in between means quads already appended
    // may point at overwritten pixels.
    startResets_ = atlas_.resets();
    const std::u32string_view text = b.text;
    const float fontSize = b.fontSize;
    const float ascent = fonts_.AscentEm(b.font) * fontSize;
    const float descent = fonts_.DescentEm(b.font) * fontSize;
    // Centres ascent plus descent in the line box. With a box of 30, ascent 16 and descent 4, the
    // baseline lies (30 - 20) / 2 + 4 = 9 above the box's bottom.
    const float baselineUp = (b.lineBox - (ascent + descent)) * 0.5f + descent;

    // Filled once per text and not per line, so a colour tag opened on one line still tints the
    // next. The base colour at the bottom is never popped, which keeps `back()` valid after a
    // surplus closing tag.
    colorStack_.assign(1, b.color);
    for (size_t li = 0; li < b.lines.size(); ++li) {
        const ui::TextLine& line = b.lines[li];
        const glm::vec2 origin = b.origins[li];
        const float baseline = origin.y + baselineUp;
        lineBegin_ = line.begin;
        // Holds one more value than the line has code points: advances of 10 and 12 give pens 0,
        // 10 and 22, the last being the line's end.
        pens_.assign(1, 0.0f);
        colorAt_.clear();
        // First pass: measured pens and colours, per code point.
        for (size_t i = line.begin; i < line.end;) {
            const size_t tag = b.richText ? ui::RichTextTagLength(text, i) : 0;
            if (tag) {
                const std::string body = Ascii(text.substr(i + 1, tag - 2));
                float advance = 0.0f;
                if (body.rfind("sprite", 0) == 0) {
                    advance = fontSize;
                    const glm::vec2 lo = b.toScreen.Apply(glm::vec2(origin.x + pens_.back(), baseline - descent));
                    const glm::vec2 hi =
                        b.toScreen.Apply(glm::vec2(origin.x + pens_.back() + fontSize, baseline - descent + fontSize));
                    if (sprites) sprites->push_back({lo, hi, Attribute(body, "name"), colorStack_.back()});
                } else if (body.rfind("color", 0) == 0) {
                    // `Append` finds the group factor by dividing the final alpha by the text's
                    // own: 0.2 over 0.5 leaves 0.4, so a tag colour with alpha 1 is drawn at 0.4.
                    // A colour that fails to parse pushes nothing.
                    if (auto c = engine::FromHex(Attribute(body, "color")))
                        colorStack_.push_back(c->WithAlpha(c->a * b.groupFactor));
                } else if (body == "/color" && colorStack_.size() > 1) {
                    colorStack_.pop_back();
                }
                // Tags fill a slot for each of their code points, or later indices would be off.
                // The whole advance goes on the first slot, so a sprite tag at pen 30 with font
                // size 20 puts all its following pens at 50.
                for (size_t k = 0; k < tag; ++k) {
                    colorAt_.push_back(colorStack_.back());
                    pens_.push_back(pens_.back() + (k == 0 ? advance : 0.0f));
                }
                i += tag;
                continue;
            }
            colorAt_.push_back(colorStack_.back());
            pens_.push_back(pens_.back() + b.metrics.Advance(text[i], fontSize, b.font));
            ++i;
        }
        // Second pass: runs of one font between tags, shaped and placed at the measured pens.
        size_t runStart = line.begin;
        int runFace = -1;
        // The loop goes one step past the last code point so that the run still open there is
        // flushed.
        for (size_t i = line.begin; i <= line.end;) {
            const size_t tag = (i < line.end && b.richText) ? ui::RichTextTagLength(text, i) : 0;
            // The end test comes first, which keeps `text[i]` from being read at the line's end.
            // Face -1 marks a position that belongs to no run.
            const bool breakRun = i == line.end || tag > 0 || text[i] == U'\n';
            const int face = breakRun ? -1 : fonts_.FaceFor(text[i], b.font);
            if (breakRun || face != runFace) {
                if (runFace >= 0 && i > runStart) AppendRun(b, runFace, runStart, i, origin, baseline, glyphs);
                runStart = i;
                runFace = face;
            }
            if (i == line.end) break;
            if (tag) {
                i += tag;
                runStart = i;
                // Forgetting the face makes the next character open a new run even if it uses the
                // same font as before the tag.
                runFace = -1;
            } else {
                ++i;
            }
        }
    }
    return atlas_.resets() == startResets_;
}

void TextLayout::AppendRun(const Block& b, int face, size_t begin, size_t end, glm::vec2 origin, float baseline,
                           std::vector<GlyphQuad>& glyphs) {
    // The shaper sees only this run, so its cluster numbers count from `begin` and not from the
    // start of the text.
    run_.assign(b.text.begin() + ptrdiff_t(begin), b.text.begin() + ptrdiff_t(end));
    fonts_.Shape(face, run_, shaped_);
    const float fontSize = b.fontSize;
    const float invSize = 1.0f / float(atlas_.size());
    // Atlas pixels in the text's units: one on screen, an em over the pixel size in the world.
    const float unit = b.snapToPixels ? 1.0f : fontSize / float(b.pixelSize);
    float pen = 0.0f;
    float clusterPen = 0.0f;
    uint32_t cluster = UINT32_MAX;
    for (const ShapedGlyph& g : shaped_) {
        // Each cluster restarts from its measured pen, so only movement within the cluster is
        // taken from the shaper. If the shaped pen was 1.2 em at the cluster's start and is 1.5
        // now, the glyph sits 0.3 em past the measured pen.
        if (g.cluster != cluster) {
            cluster = g.cluster;
            clusterPen = pen;
        }
        // The run is never empty here, since the caller checks `i > runStart`, so the subtraction
        // cannot wrap.
        const size_t index = begin + std::min<size_t>(g.cluster, run_.size() - 1);
        const float measured = pens_[index - lineBegin_];
        const float localX = origin.x + measured + (pen - clusterPen + g.xOffset) * fontSize;
        const float localY = baseline + g.yOffset * fontSize;
        // Advanced before the skip below, so a blank or unrenderable glyph still moves those after
        // it.
        pen += g.xAdvance;
        const GlyphEntry* e = atlas_.Get(fonts_, face, g.glyph, b.pixelSize);
        if (!e || e->width == 0 || e->height == 0) continue;
        glm::vec2 p = b.toScreen.Apply(glm::vec2(localX, localY));
        // Rounding the pen point lands atlas pixels exactly on screen pixels, as `unit` is 1 in
        // this case.
        if (b.snapToPixels) p = glm::vec2(std::round(p.x), std::round(p.y));
        GlyphQuad q;
        // A bitmap with top 10 and height 13 starts 3 pixels below the baseline.
        q.min = p + glm::vec2(float(e->left), float(e->top - e->height)) * unit;
        q.max = q.min + glm::vec2(float(e->width), float(e->height)) * unit;
        q.uvMin = {float(e->x) * invSize, float(e->y) * invSize};
        q.uvMax = {float(e->x + e->width) * invSize, float(e->y + e->height) * invSize};
        q.color = colorAt_[index - lineBegin_];
        q.cluster = uint32_t(index);
        glyphs.push_back(q);
    }
}

}  // namespace text
