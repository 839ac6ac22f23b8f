#pragma once
// The game's fonts: FreeType faces with HarfBuzz shaping, chosen per character from a fallback
// chain (a Latin face first, then faces for other scripts such as Devanagari). Fonts are found at
// start-up in the standard font folders, or given by path in a setting, which is tried first.
//
// A font name (`ui::Text::font`) picks a face chain: kDefaultFont (or an empty name) is every
// face in load order, Latin and Cyrillic first; kDevanagariFont starts with Noto Sans Devanagari
// and Noto Sans and falls back to the rest. A name the library does not know draws with the
// default chain (one log line per name).
//
// Sizes are in the caller's units: an advance at font size 14 is 14 × the advance in ems, so the
// interface can measure in canvas units and draw in pixels with the same numbers scaled.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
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

inline constexpr std::string_view kDefaultFont = "Default";
inline constexpr std::string_view kDevanagariFont = "Devanagari";

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Adds a face at the end of the fallback chain. A missing or unreadable file logs one line
    // and returns false.
    bool AddFont(const std::filesystem::path& path);
    // The setting's font (when given) and then the system fonts, and the named chains. False
    // when no face loaded. Without a Devanagari face its chain is the default one (one log line).
    bool LoadDefaults(const std::filesystem::path& settingPath = {});
    int faceCount() const;

    // Names a chain: the loaded faces with these file names first, in this order, then the rest
    // of the default chain. A listed face that is not loaded is left out with one log line.
    void DefineChain(std::string name, const std::vector<std::string>& leadingFiles);
    bool HasChain(std::string_view font) const;

    // The first face of the font's chain that has the character, else the chain's first face
    // (which draws its "missing" glyph); -1 only without any face.
    int FaceFor(char32_t codePoint, std::string_view font = {}) const;
    // True when some face of the chain has the character.
    bool HasGlyph(char32_t codePoint, std::string_view font = {}) const;
    // Horizontal advance of the character alone, in ems (0 for a line break or without a face).
    float AdvanceEm(char32_t codePoint, std::string_view font = {}) const;
    // Ascent and descent (descent is positive, below the baseline) and the baseline distance,
    // in ems, of the chain's first face.
    float AscentEm(std::string_view font = {}) const;
    float DescentEm(std::string_view font = {}) const;
    float LineHeightEm(std::string_view font = {}) const;

    // Shapes a run of characters that all use `face`. `out` is cleared first.
    void Shape(int face, std::u32string_view run, std::vector<ShapedGlyph>& out) const;
    // Renders a glyph at `pixelSize` pixels per em. False when the face or glyph is unusable.
    bool Rasterize(int face, uint32_t glyph, int pixelSize, GlyphBitmap& out) const;

private:
    int ChainFor(std::string_view font) const;
    int FirstFace(std::string_view font) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace text
