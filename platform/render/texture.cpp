/*
 * Keeps pixels in one row-major array, bottom row first, and samples it in game code. Reads
 * outside the grid go through Wrap, while writes outside are dropped. Changing pixels does not
 * move the version; that takes a separate Apply().
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace render {

Texture2D::Texture2D(int width, int height, std::string textureName)
    : name(std::move(textureName)),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(size_t(width_) * size_t(height_)) {}

bool Texture2D::SetPixels(std::span<const engine::Color> pixels) {
    if (pixels.size() != pixels_.size()) {
        engine::Debug::LogError("texture \"" + name + "\": " + std::to_string(pixels.size()) + " pixels for a " +
                                std::to_string(width_) + "x" + std::to_string(height_) + " texture, refused");
        return false;
    }
    std::copy(pixels.begin(), pixels.end(), pixels_.begin());
    return true;
}

int Texture2D::Wrap(int value, int size) const {
    if (wrapMode == WrapMode::Clamp) return std::clamp(value, 0, size - 1);
    // The remainder keeps the sign of value, so -1 in a size of 4 gives -1 and is lifted to 3.
    const int m = value % size;
    return m < 0 ? m + size : m;
}

engine::Color Texture2D::GetPixel(int x, int y) const {
    return pixels_[size_t(Wrap(y, height_)) * size_t(width_) + size_t(Wrap(x, width_))];
}

void Texture2D::SetPixel(int x, int y, engine::Color color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * size_t(width_) + size_t(x)] = color;
}

engine::Color Texture2D::GetPixelBilinear(float u, float v) const {
    // Converting NaN or infinity to int is undefined, so such coordinates read the first pixel.
    if (!std::isfinite(u) || !std::isfinite(v)) return GetPixel(0, 0);
    // The half shift puts whole numbers on pixel centres: with width 4, u = 0.125 gives x = 0,
    // pixel 0 unblended.
    const float x = u * float(width_) - 0.5f;
    const float y = v * float(height_) - 0.5f;
    if (filterMode == FilterMode::Point) {
        // Adding the half back leaves floor(u * width), the pixel that contains the point.
        return GetPixel(int(std::floor(x + 0.5f)), int(std::floor(y + 0.5f)));
    }
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int x0 = int(fx);
    const int y0 = int(fy);
    const float tx = x - fx;
    const float ty = y - fy;
    const engine::Color bottom = engine::LerpUnclamped(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    const engine::Color top = engine::LerpUnclamped(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return engine::LerpUnclamped(bottom, top, ty);
}

}  // namespace render
