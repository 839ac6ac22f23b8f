#pragma once
// A texture held on the processor side: a grid of colours that game code reads and writes (the
// track's 32-pixel fog and sky gradients are blended this way every frame) and that a drawing
// backend uploads whenever `version()` moves, which `Apply()` does.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/color.h"

namespace render {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };

class Texture2D {
public:
    // Both sizes at least 1; smaller values are raised to 1. Pixels start transparent black.
    Texture2D(int width, int height, std::string textureName = {});

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Repeat;

    int width() const { return width_; }
    int height() const { return height_; }
    int pixelCount() const { return width_ * height_; }

    // Row by row from the bottom row, as GetPixels returns them.
    std::span<const engine::Color> GetPixels() const { return pixels_; }
    // Exactly pixelCount() colours, else refused with a log line.
    [[nodiscard]] bool SetPixels(std::span<const engine::Color> pixels);
    // Outside the texture the coordinates wrap or clamp by wrapMode.
    engine::Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, engine::Color color);
    // Sampled at (u, v) in 0..1 with the filter mode (trilinear samples as bilinear: no mipmaps).
    engine::Color GetPixelBilinear(float u, float v) const;

    // Marks the pixels as ready for the backend to upload.
    void Apply() { ++version_; }
    uint64_t version() const { return version_; }

private:
    int Wrap(int value, int size) const;

    int width_;
    int height_;
    std::vector<engine::Color> pixels_;
    uint64_t version_ = 1;
};

}  // namespace render
