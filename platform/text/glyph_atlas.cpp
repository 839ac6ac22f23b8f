/*
 * Packs rendered glyph bitmaps into one square coverage texture, shelf by shelf from the bottom
 * up. `Get` looks a glyph up by face, index and pixel size; on a miss it renders into the shared
 * scratch bitmap, finds room on the current or next shelf and copies the pixels in. Running out of
 * height empties the whole atlas, so entry pointers and rectangles handed out earlier are then
 * void.
 */
#include "platform/text/glyph_atlas.h"

#include <algorithm>

#include "platform/engine/log.h"

namespace text {
namespace {

constexpr int kPad = 1;
constexpr int kMaxPixelSize = 512;

// The fields use separate bits: face 1, glyph 5 at 16 pixels gives 0x0100100000000005.
uint64_t Key(int face, uint32_t glyph, int pixelSize) {
    return (uint64_t(uint32_t(face) & 0xFFu) << 56) | (uint64_t(uint32_t(pixelSize) & 0xFFFFu) << 40) | glyph;
}

}  // namespace

GlyphAtlas::GlyphAtlas(int size) : size_(std::clamp(size, 64, 8192)), pixels_(size_t(size_) * size_, 0) {}

uint8_t GlyphAtlas::Coverage(int x, int y) const {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return 0;
    return pixels_[size_t(y) * size_ + x];
}

void GlyphAtlas::Reset() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    entries_.clear();
    penX_ = penY_ = kPad;
    shelf_ = 0;
    ++resets_;
    ++version_;
    engine::Debug::Log("text: glyph atlas full, emptied");
}

const GlyphEntry* GlyphAtlas::Get(const FontLibrary& fonts, int face, uint32_t glyph, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const uint64_t key = Key(face, glyph, pixelSize);
    if (auto it = entries_.find(key); it != entries_.end()) return &it->second;
    if (!fonts.Rasterize(face, glyph, pixelSize, scratch_)) return nullptr;
    const int w = scratch_.width;
    const int h = scratch_.height;
    // A glyph too big for even an empty atlas is refused before the reset below could discard
    // everything for it.
    if (w + 2 * kPad > size_ || h + 2 * kPad > size_) return nullptr;
    if (penX_ + w + kPad > size_) {
        penX_ = kPad;
        // A shelf is as high as its tallest glyph: from row 1 with height 20, the next starts at
        // row 22.
        penY_ += shelf_ + kPad;
        shelf_ = 0;
    }
    if (penY_ + h + kPad > size_) {
        // The caller lays out again when it sees the reset, so old entries are never drawn.
        Reset();
    }
    GlyphEntry e{penX_, penY_, w, h, scratch_.left, scratch_.top};
    // Bitmap rows come top first; the atlas keeps rows bottom first like every texture here.
    for (int row = 0; row < h; ++row) {
        const uint8_t* src = scratch_.pixels.data() + size_t(row) * w;
        std::copy_n(src, w, pixels_.begin() + ptrdiff_t(size_t(penY_ + h - 1 - row) * size_ + penX_));
    }
    penX_ += w + kPad;
    shelf_ = std::max(shelf_, h);
    ++version_;
    // Rehashing an `unordered_map` does not move its elements, so the pointer holds until the next
    // reset.
    return &entries_.emplace(key, e).first->second;
}

}  // namespace text
