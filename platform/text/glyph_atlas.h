#pragma once
// Rendered glyphs packed into one 8-bit coverage texture. A glyph is rendered the first time it
// is asked for at a pixel size and kept; when the atlas is full it is emptied and filled again
// from what is asked next (one log line), and `version()` tells the renderer to upload it.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/text/font_library.h"

namespace text {

struct GlyphEntry {
    int x = 0;  // pixel rectangle in the atlas, rows bottom first
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;  // from the pen to the bitmap's left edge, pixels
    int top = 0;   // from the baseline up to the bitmap's top edge, pixels
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(int size = 1024);

    // The glyph's place, rendering it on first use; null when the font cannot render it. A null
    // return or a reset (see `resets()`) never leaves an entry pointing at stale pixels.
    const GlyphEntry* Get(const FontLibrary& fonts, int face, uint32_t glyph, int pixelSize);

    int size() const { return size_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint8_t Coverage(int x, int y) const;
    uint64_t version() const { return version_; }
    // How many times the atlas was emptied to make room.
    int resets() const { return resets_; }
    size_t glyphCount() const { return entries_.size(); }

private:
    void Reset();

    int size_;
    std::vector<uint8_t> pixels_;
    std::unordered_map<uint64_t, GlyphEntry> entries_;
    int penX_ = 1;
    int penY_ = 1;
    int shelf_ = 0;
    uint64_t version_ = 1;
    int resets_ = 0;
    GlyphBitmap scratch_;
};

}  // namespace text
