#pragma once
// Text standing in the world: a card's amount and title, the box's counter. It lies in its
// object's x–y plane (x right, y up, read from the −z side, as a sprite is), one quad per glyph
// from the glyph atlas, drawn with depth test and without depth write, like other see-through
// things. Lines break at '\n' only and are measured with the interface's text metrics (the real
// fonts once the game has them), so a text's extent is the same headless and on screen; the GL
// backend shapes each line's runs exactly as the interface does (Devanagari syllables included).
//
// `characterSize` is the world height of one line; the anchor names the point of the text's box
// that sits on the object's origin, and also aligns the lines within the box. The layout is kept
// and made again only when the text, the size, the anchor, the font or the metrics change.
//
// Without a material the text draws in the transparent queue; a material gives it its queue and
// its stencil ("_Stencil", "_STENCIL_WRITE").

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/color.h"
#include "platform/render/renderer.h"
#include "platform/ui/text_anchor.h"
#include "platform/ui/text_metrics.h"

namespace render {

using TextAnchor = ui::TextAnchor;

class TextMesh : public Renderer {
public:
    // The laid-out text, in the object's local units.
    struct Layout {
        std::u32string codePoints;
        std::vector<ui::TextLine> lines;           // widths in local units
        std::vector<glm::vec2> origins;            // lower-left corner of each line's box
        float fontSize = 0.0f;                     // local units per em
        const ui::TextMetrics* metrics = nullptr;  // what the lines were measured with
        glm::vec2 min{0.0f};                       // the box of every line
        glm::vec2 max{0.0f};
        int glyphCount = 0;  // characters that put ink down: all but blanks and line breaks
        uint64_t stamp = 0;  // unique to this layout in the process; a cache key for backends
    };

    const std::string& text() const { return text_; }
    // Re-lays the glyphs only when the text changes.
    void SetText(std::string text);
    engine::Color color{1, 1, 1, 1};
    float characterSize = 0.1f;  // world height of one line
    TextAnchor anchor = TextAnchor::MiddleCenter;
    std::string font;  // font family as the UI's text names it; empty = the default

    // The layout for the current values, made again first when one of them changed.
    const Layout& layout() const;
    int glyphCount() const { return layout().glyphCount; }
    // How many times the text was laid out; for checking that an unchanged text is not.
    int layoutCount() const { return layoutCount_; }

    Bounds bounds() const override;

private:
    void Relayout(const ui::TextMetrics& metrics) const;

    std::string text_;
    mutable Layout layout_;
    mutable bool dirty_ = true;
    mutable int layoutCount_ = 0;
    // The values the layout was made with.
    mutable float laidSize_ = 0.0f;
    mutable TextAnchor laidAnchor_ = TextAnchor::MiddleCenter;
    mutable std::string laidFont_;
    mutable const ui::TextMetrics* laidMetrics_ = nullptr;
};

}  // namespace render
