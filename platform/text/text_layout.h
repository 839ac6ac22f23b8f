#pragma once
// Turns an interface `Text` into glyph quads in screen pixels, ready to draw from the glyph
// atlas. Lines and their starts come from the interface's own layout (so they match what was
// measured); inside a line each run of characters of one font is shaped by HarfBuzz, and each
// cluster (a letter with its marks, or a Devanagari syllable) is placed at the measured pen,
// its glyphs where the shaper put them within it. Rich-text colour tags tint the glyphs; a
// sprite tag becomes a sprite quad one em wide. Text standing in the world goes through the same
// steps in its own units, without rich text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/color.h"
#include "platform/text/font_library.h"
#include "platform/text/glyph_atlas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_metrics.h"

namespace ui {
class Text;
}

namespace text {

struct GlyphQuad {
    glm::vec2 min{0.0f};  // screen pixels, lower-left origin
    glm::vec2 max{0.0f};
    glm::vec2 uvMin{0.0f};  // in the glyph atlas
    glm::vec2 uvMax{0.0f};
    engine::Color color;
    uint32_t cluster = 0;  // index of the first code point of its cluster in the decoded text
};

struct SpriteQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    std::string sprite;
    engine::Color color;
};

// A text laid out in its own units (a world text's): lines as measured with `metrics`, each
// line's box starting at its origin (lower-left corner), one em `fontSize` units.
struct PlacedText {
    std::u32string_view text;
    std::span<const ui::TextLine> lines;
    std::span<const glm::vec2> origins;
    float fontSize = 0.0f;
    std::string_view font;
    const ui::TextMetrics* metrics = nullptr;
    engine::Color color;
};

class TextLayout {
public:
    // Both must outlive the layout.
    TextLayout(const FontLibrary& fonts, GlyphAtlas& atlas) : fonts_(fonts), atlas_(atlas) {}

    // Appends the quads of `text`, drawn at final alpha `alpha` (its colour's alpha times the
    // canvas groups'). False when the atlas was emptied
    // while laying out: quads made earlier this frame point at lost glyphs and must be made again.
    bool Append(const ui::Text& text, float alpha, std::vector<GlyphQuad>& glyphs, std::vector<SpriteQuad>& sprites);
    // Appends the quads of a placed text in its own units, its glyphs rendered at `pixelSize`
    // pixels per em. False when the atlas was emptied on the way, as with Append.
    bool AppendPlaced(const PlacedText& text, int pixelSize, std::vector<GlyphQuad>& glyphs);

    // The measured pen positions of the last laid-out line, in canvas units from the line's start
    // (one per code point of the line plus its end); for checking drawn against measured.
    const std::vector<float>& lastLinePens() const { return pens_; }

private:
    // What both kinds of text hand the shared steps.
    struct Block {
        const std::u32string_view text;
        std::span<const ui::TextLine> lines;
        std::span<const glm::vec2> origins;
        const ui::TextMetrics& metrics;
        std::string_view font;
        float fontSize;
        float lineBox;
        bool richText;
        ui::Affine2 toScreen;
        int pixelSize;
        bool snapToPixels;  // screen text: whole pixels; world text: atlas pixels scaled to its units
        engine::Color color;
        float groupFactor;  // how tag colours fade with the canvas groups
    };
    bool AppendBlock(const Block& b, std::vector<GlyphQuad>& glyphs, std::vector<SpriteQuad>* sprites);
    void AppendRun(const Block& b, int face, size_t begin, size_t end, glm::vec2 origin, float baseline,
                   std::vector<GlyphQuad>& glyphs);

    const FontLibrary& fonts_;
    GlyphAtlas& atlas_;
    std::u32string run_;
    std::vector<ShapedGlyph> shaped_;
    std::vector<float> pens_;
    std::vector<engine::Color> colorAt_;
    std::vector<engine::Color> colorStack_;
    std::vector<ui::TextLine> lines_;
    std::vector<glm::vec2> origins_;
    size_t lineBegin_ = 0;
    int startResets_ = 0;
};

}  // namespace text
