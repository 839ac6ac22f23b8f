#pragma once
// The game's fonts: FreeType faces with HarfBuzz shaping, chosen per character from a fallback
// chain (a Latin face first, then faces for other scripts such as Devanagari). Fonts are found at
// start-up in the standard font folders, or given by path in a setting, which is tried first.
//
// Sizes are in the caller's units: an advance at font size 14 is 14 × the advance in ems, so the
// interface can measure in canvas units and draw in pixels with the same numbers scaled.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace text {

// The faces the game wants, in fallback order, as found under `roots` (default: the standard font
// folders of Debian, "/usr/share/fonts" and "/usr/local/share/fonts"). Missing faces are skipped.
std::vector<std::filesystem::path> FindSystemFonts(std::vector<std::filesystem::path> roots = {});

// One glyph placed by the shaper, in ems; `cluster` is the index of its first code point in the
// shaped run.
struct ShapedGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0;
    float xAdvance = 0.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
};

// An 8-bit coverage bitmap of one glyph at one pixel size; `left`/`top` place its top-left
// corner relative to the pen on the baseline (y up).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<uint8_t> pixels;  // rows top first
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Adds a face at the end of the fallback chain. A missing or unreadable file logs one line
    // and returns false.
    bool AddFont(const std::filesystem::path& path);
    // The setting's font (when given) and then the system fonts. False when no face loaded.
    bool LoadDefaults(const std::filesystem::path& settingPath = {});
    int faceCount() const;

    // The first face that has the character, else 0 (which draws its "missing" glyph); -1 only
    // without any face.
    int FaceFor(char32_t codePoint) const;
    // Horizontal advance of the character alone, in ems (0 for a line break or without a face).
    float AdvanceEm(char32_t codePoint) const;
    // Ascent and descent (descent is positive, below the baseline) and the baseline distance,
    // in ems, of the first face.
    float AscentEm() const;
    float DescentEm() const;
    float LineHeightEm() const;

    // Shapes a run of characters that all use `face`. `out` is cleared first.
    void Shape(int face, std::u32string_view run, std::vector<ShapedGlyph>& out) const;
    // Renders a glyph at `pixelSize` pixels per em. False when the face or glyph is unusable.
    bool Rasterize(int face, uint32_t glyph, int pixelSize, GlyphBitmap& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace text
