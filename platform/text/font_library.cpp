/*
 * Loads scalable font files and answers, for a character and a font name, which face draws it, how
 * wide it is and what its pixels look like. AddFont appends to one list of faces, and a chain is
 * an ordering of indices into that list; FaceFor picks such an index, which Shape and Rasterize
 * take. FreeType and HarfBuzz share each face object, so its pixel size must be the shaping size
 * whenever advances are read. Const methods also write shared caches, the buffer and that size, so
 * calls on one library must not overlap between threads.
 */
#include "platform/text/font_library.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "platform/engine/log.h"

namespace text {
namespace {

// Wanted faces in fallback order: Latin, Greek and Cyrillic first, then Devanagari.
constexpr std::array<std::string_view, 4> kWantedFaces = {
    "DejaVuSans.ttf", "NotoSans-Regular.ttf", "NotoSansDevanagari-Regular.ttf", "NotoSansSymbols-Regular.ttf"};

// Size the faces are loaded at for shaping and advances: large enough that rounding in
// HarfBuzz's 26.6 fixed point costs nothing visible, in pixels per em.
constexpr int kShapeSize = 1024;

// Plain handles without a destructor: copying a Face into the vector copies only the pointers, and
// Impl frees them once at the end.
struct Face {
    std::string file;  // file name, without its folder
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    float unitsPerEm = 1.0f;
};

}  // namespace

// After a rebuild `faces` holds each loaded face exactly once, so a chain is empty only while no
// face is loaded.
struct Chain {
    std::string name;
    std::vector<int> faces;            // indices into the loaded faces, in fallback order
    std::vector<std::string> leading;  // the files it was defined with, to rebuild after AddFont
};

// Caches are keyed by chain and code point.
uint64_t Key(int chain, char32_t codePoint) { return uint64_t(uint32_t(chain)) << 32 | uint64_t(codePoint); }

struct FontLibrary::Impl {
    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::vector<Chain> chains;  // chains[0] is the default chain: every face in load order
    // Keyed by Key(), with the chain in the upper 32 bits: U+0905 in chain 1 is 0x100000905.
    // Entries hold only for the current chain orders, so AddFont and DefineChain clear the map.
    mutable std::unordered_map<uint64_t, int> faceFor;
    mutable std::unordered_map<uint64_t, float> advance;
    mutable std::vector<std::string> unknownNames;  // logged once each

    // Puts the leading files first, then appends the remaining faces in load order. With A, B and
    // C loaded as 0, 1 and 2 and leading files C, B, the result is 2, 1, 0.
    void Rebuild(Chain& chain, bool log) {
        chain.faces.clear();
        for (const std::string& file : chain.leading) {
            bool found = false;
            // The search goes on after a match, because files from different folders can share a
            // name; each of them then leads the chain. The find below keeps a file listed twice
            // from adding its face twice.
            for (size_t i = 0; i < faces.size(); ++i) {
                if (faces[i].file != file) continue;
                if (std::find(chain.faces.begin(), chain.faces.end(), int(i)) == chain.faces.end())
                    chain.faces.push_back(int(i));
                found = true;
            }
            if (!found && log) {
                engine::Debug::LogWarning("text: font \"" + chain.name + "\" has no face " + file +
                                          " installed; it draws with the other faces");
            }
        }
        for (size_t i = 0; i < faces.size(); ++i) {
            if (std::find(chain.faces.begin(), chain.faces.end(), int(i)) == chain.faces.end())
                chain.faces.push_back(int(i));
        }
    }
    hb_buffer_t* buffer = nullptr;

    // The HarfBuzz font holds its own reference to the FreeType face, so both are let go here, and
    // the library goes last because closing it destroys the faces that still belong to it.
    ~Impl() {
        for (Face& f : faces) {
            if (f.hb) hb_font_destroy(f.hb);
            if (f.ft) FT_Done_Face(f.ft);
        }
        if (buffer) hb_buffer_destroy(buffer);
        if (library) FT_Done_FreeType(library);
    }
};

std::vector<std::filesystem::path> FindSystemFonts(std::vector<std::filesystem::path> roots) {
    if (roots.empty()) roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
    // One slot per wanted face, so the result follows the order of kWantedFaces whatever order the
    // folders are walked in. The first match fills a slot, which lets earlier roots win.
    std::array<std::filesystem::path, kWantedFaces.size()> found;
    for (const auto& root : roots) {
        std::error_code error;
        if (!std::filesystem::is_directory(root, error)) continue;
        auto it = std::filesystem::recursive_directory_iterator(
            root, std::filesystem::directory_options::skip_permission_denied, error);
        // The error-code overloads do not throw on file system errors; a failed step ends the walk
        // of this root and keeps what was found so far.
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::string name = it->path().filename().string();
            for (size_t i = 0; i < kWantedFaces.size(); ++i) {
                if (found[i].empty() && name == kWantedFaces[i]) found[i] = it->path();
            }
        }
    }
    std::vector<std::filesystem::path> out;
    for (auto& f : found) {
        if (!f.empty()) out.push_back(std::move(f));
    }
    return out;
}

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {
    // Chain 0 must exist before any lookup, since ChainFor returns 0 for empty and unknown names.
    impl_->chains.push_back({std::string(kDefaultFont), {}, {}});
    if (FT_Init_FreeType(&impl_->library) != 0) {
        engine::Debug::LogError("text: FreeType did not start");
        impl_->library = nullptr;
    }
    impl_->buffer = hb_buffer_create();
}

FontLibrary::~FontLibrary() = default;

bool FontLibrary::AddFont(const std::filesystem::path& path) {
    if (!impl_->library) return false;
    Face face;
    if (FT_New_Face(impl_->library, path.c_str(), 0, &face.ft) != 0) {
        engine::Debug::LogWarning("text: cannot read font " + path.string());
        return false;
    }
    // The metric methods divide by units per em, so a face with zero is refused here. It is not in
    // the list yet and must be closed by hand.
    if (!FT_IS_SCALABLE(face.ft) || face.ft->units_per_EM == 0) {
        engine::Debug::LogWarning("text: font is not scalable, skipped: " + path.string());
        FT_Done_Face(face.ft);
        return false;
    }
    // The size has to be set before the HarfBuzz font is made, because that font takes its scale
    // from the face's current size.
    FT_Set_Pixel_Sizes(face.ft, 0, kShapeSize);
    face.hb = hb_ft_font_create_referenced(face.ft);
    hb_ft_font_set_load_flags(face.hb, FT_LOAD_NO_HINTING);
    face.unitsPerEm = float(face.ft->units_per_EM);
    face.file = path.filename().string();
    impl_->faces.push_back(face);
    // Every chain ends with all loaded faces, so each one needs the new index. Logging is off, or
    // a missing leading file would be reported again with each added font.
    for (Chain& chain : impl_->chains) impl_->Rebuild(chain, false);
    // A character that had fallen back to a chain's first face may now be found in the new one,
    // which changes its advance too.
    impl_->faceFor.clear();
    impl_->advance.clear();
    return true;
}

bool FontLibrary::LoadDefaults(const std::filesystem::path& settingPath) {
    // Loaded first, so it gets index 0 and heads the default chain; if it cannot be read, the
    // system fonts still load.
    if (!settingPath.empty()) AddFont(settingPath);
    for (const auto& p : FindSystemFonts()) AddFont(p);
    if (impl_->faces.empty()) {
        engine::Debug::LogError("text: no font found; install fonts-dejavu-core or give a font path");
        return false;
    }
    DefineChain(std::string(kDevanagariFont), {"NotoSansDevanagari-Regular.ttf", "NotoSans-Regular.ttf"});
    return true;
}

int FontLibrary::faceCount() const { return int(impl_->faces.size()); }

void FontLibrary::DefineChain(std::string name, const std::vector<std::string>& leadingFiles) {
    Chain* chain = nullptr;
    for (Chain& c : impl_->chains) {
        if (c.name == name) chain = &c;
    }
    // The pointer is taken after the vector has grown, so it stays good for the rebuild.
    // Redefining an existing name keeps its index.
    if (!chain) chain = &impl_->chains.emplace_back(Chain{std::move(name), {}, {}});
    chain->leading = leadingFiles;
    impl_->Rebuild(*chain, true);
    impl_->faceFor.clear();
    impl_->advance.clear();
}

bool FontLibrary::HasChain(std::string_view font) const {
    if (font.empty()) return true;
    for (const Chain& c : impl_->chains) {
        if (c.name == font) return true;
    }
    return false;
}

int FontLibrary::ChainFor(std::string_view font) const {
    if (font.empty()) return 0;
    for (size_t i = 0; i < impl_->chains.size(); ++i) {
        if (impl_->chains[i].name == font) return int(i);
    }
    // Remembering the name keeps text that is measured repeatedly from logging the same warning
    // each time.
    auto& unknown = impl_->unknownNames;
    if (std::find(unknown.begin(), unknown.end(), font) == unknown.end()) {
        unknown.emplace_back(font);
        engine::Debug::LogWarning("text: no font named \"" + std::string(font) + "\"; drawing with the default faces");
    }
    return 0;
}

int FontLibrary::FirstFace(std::string_view font) const {
    const Chain& chain = impl_->chains[size_t(ChainFor(font))];
    return chain.faces.empty() ? -1 : chain.faces.front();
}

int FontLibrary::FaceFor(char32_t codePoint, std::string_view font) const {
    if (impl_->faces.empty()) return -1;
    const int chainIndex = ChainFor(font);
    const uint64_t key = Key(chainIndex, codePoint);
    if (auto it = impl_->faceFor.find(key); it != impl_->faceFor.end()) return it->second;
    const Chain& chain = impl_->chains[size_t(chainIndex)];
    // front() is valid because a face is loaded and every chain lists all loaded faces.
    int chosen = chain.faces.front();
    for (int i : chain.faces) {
        if (FT_Get_Char_Index(impl_->faces[size_t(i)].ft, FT_ULong(codePoint)) != 0) {
            chosen = i;
            break;
        }
    }
    impl_->faceFor.emplace(key, chosen);
    return chosen;
}

bool FontLibrary::HasGlyph(char32_t codePoint, std::string_view font) const {
    const int face = FaceFor(codePoint, font);
    // FaceFor also returns a face when none has the character, so the glyph index is checked
    // again; index 0 means missing.
    return face >= 0 && FT_Get_Char_Index(impl_->faces[size_t(face)].ft, FT_ULong(codePoint)) != 0;
}

float FontLibrary::AdvanceEm(char32_t codePoint, std::string_view font) const {
    if (codePoint == U'\n' || impl_->faces.empty()) return 0.0f;
    const uint64_t key = Key(ChainFor(font), codePoint);
    if (auto it = impl_->advance.find(key); it != impl_->advance.end()) return it->second;
    const Face& face = impl_->faces[size_t(FaceFor(codePoint, font))];
    const FT_UInt glyph = FT_Get_Char_Index(face.ft, FT_ULong(codePoint));
    // HarfBuzz returns 26.6 fixed point at 1024 pixels per em: 38400 is 600 pixels, or about 0.586
    // em.
    const float em = float(hb_font_get_glyph_h_advance(face.hb, glyph)) / 64.0f / kShapeSize;
    impl_->advance.emplace(key, em);
    return em;
}

float FontLibrary::AscentEm(std::string_view font) const {
    const int face = impl_->faces.empty() ? -1 : FirstFace(font);
    if (face < 0) return 0.8f;
    const Face& f = impl_->faces[size_t(face)];
    return float(f.ft->ascender) / f.unitsPerEm;
}

float FontLibrary::DescentEm(std::string_view font) const {
    const int face = impl_->faces.empty() ? -1 : FirstFace(font);
    if (face < 0) return 0.2f;
    const Face& f = impl_->faces[size_t(face)];
    // FreeType gives the descender as negative below the baseline, so -500 at 2000 units per em
    // becomes 0.25.
    return -float(f.ft->descender) / f.unitsPerEm;
}

float FontLibrary::LineHeightEm(std::string_view font) const {
    const int face = impl_->faces.empty() ? -1 : FirstFace(font);
    if (face < 0) return 1.2f;
    const Face& f = impl_->faces[size_t(face)];
    // The maximum keeps lines from overlapping when a font states a height smaller than its ascent
    // plus descent.
    return std::max(float(f.ft->height) / f.unitsPerEm, AscentEm(font) + DescentEm(font));
}

void FontLibrary::Shape(int face, std::u32string_view run, std::vector<ShapedGlyph>& out) const {
    out.clear();
    // FaceFor's -1 is accepted here and leaves `out` empty.
    if (face < 0 || face >= faceCount() || run.empty()) return;
    hb_buffer_t* b = impl_->buffer;
    hb_buffer_clear_contents(b);
    hb_buffer_add_utf32(b, reinterpret_cast<const uint32_t*>(run.data()), int(run.size()), 0, int(run.size()));
    // Must follow the added text, since script and direction are guessed from the characters in
    // the buffer.
    hb_buffer_guess_segment_properties(b);
    // The layout places each cluster where the measurer put it, so kerning between clusters
    // would be thrown away anyway; leaving it off keeps the shaped pen equal to the measured one.
    static const hb_feature_t kNoKern = {HB_TAG('k', 'e', 'r', 'n'), 0, 0, unsigned(-1)};
    hb_shape(impl_->faces[size_t(face)].hb, b, &kNoKern, 1);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &count);
    constexpr float kToEm = 1.0f / 64.0f / kShapeSize;
    for (unsigned i = 0; i < count; ++i) {
        out.push_back({info[i].codepoint, info[i].cluster, float(pos[i].x_advance) * kToEm,
                       float(pos[i].x_offset) * kToEm, float(pos[i].y_offset) * kToEm});
    }
}

// On failure `out` is left as it was. A glyph without ink, such as a space, succeeds with an empty
// bitmap.
bool FontLibrary::Rasterize(int face, uint32_t glyph, int pixelSize, GlyphBitmap& out) const {
    if (face < 0 || face >= faceCount() || pixelSize < 1) return false;
    FT_Face ft = impl_->faces[size_t(face)].ft;
    FT_Set_Pixel_Sizes(ft, 0, FT_UInt(pixelSize));
    const bool ok =
        FT_Load_Glyph(ft, glyph, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0;
    if (ok) {
        const FT_Bitmap& bm = ft->glyph->bitmap;
        out.width = int(bm.width);
        out.height = int(bm.rows);
        out.left = ft->glyph->bitmap_left;
        out.top = ft->glyph->bitmap_top;
        // The pixels are copied because the next glyph loaded from this face reuses its slot.
        out.pixels.resize(size_t(out.width) * out.height);
        for (int y = 0; y < out.height; ++y) {
            // Rows are copied one by one because FreeType's pitch may be wider than the bitmap,
            // while `pixels` is packed with exactly `width` bytes per row.
            std::copy_n(bm.buffer + ptrdiff_t(y) * bm.pitch, out.width, out.pixels.begin() + ptrdiff_t(y) * out.width);
        }
    }
    // Shaping reads advances at the shaping size; put it back.
    FT_Set_Pixel_Sizes(ft, 0, kShapeSize);
    return ok;
}

}  // namespace text
