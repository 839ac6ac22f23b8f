#pragma once
// The drawing backend on OpenGL 3.3 core or OpenGL ES 3.0 (functions through libepoxy). Each
// frame it draws what the render system gathered — per camera: clear to the sky or background
// colour, opaque meshes, instanced meshes, transparent meshes back to front, particles — and
// then the interface on top (images from the sprite atlas, filled and sliced images, text from
// the glyph atlas), all from one shader source compiled for either GL flavour.
//
// The lit shader reads the material values the game sets: "_Color", "_MainTex", "_Opacity",
// "_Cutoff", and the paint colours "_ColorR", "_ColorG", "_ColorB" (which recolour the red,
// green and blue channels of the vertex colours, the car bodies' paint masks); and the global
// values of the track's look: "_ColorTint", "_ShadowTint", "_FogY" (height, blur, opacity),
// "_FogBlurYbyX", "_FogHorizontal" and "_FogVertical" (32-pixel colour strips), with the render
// settings' sun, ambient light and fog. Materials whose shader name holds "Unlit" skip lighting.
//
// Meshes and textures are uploaded on first use and again when their version moves; uploads
// that no longer belong to a live asset are dropped.
//
// A backend needs the GL context current for its whole life; the window makes one.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/render_backend.h"

namespace sprites {
class SpriteAtlas;
}
namespace text {
class FontLibrary;
class GlyphAtlas;
}  // namespace text

namespace render {

struct GlFrameCounters {
    int drawCalls = 0;  // glDraw* calls of the last frame, interface included
    int meshDraws = 0;
    int instancedDraws = 0;
    int uiDrawCalls = 0;
    int uploads = 0;  // mesh and texture uploads of the last frame
};

class GlBackend final : public RenderBackend {
public:
    // Builds the shaders; null (one log line) when they fail. `gles` picks the shading-language
    // header. The atlases and fonts must outlive the backend.
    static std::unique_ptr<GlBackend> Create(bool gles, const sprites::SpriteAtlas& sprites,
                                             const text::FontLibrary& fonts, text::GlyphAtlas& glyphs);
    ~GlBackend() override;

    bool SupportsInstancing() const override { return true; }
    void Submit(const RenderFrame& frame) override;

    // The drawable size in pixels.
    void SetViewport(int width, int height);
    int viewportWidth() const;
    int viewportHeight() const;

    // Reads the next drawn frame back: RGBA8, top row first. TakeCapture is false until a frame
    // was drawn after the request.
    void RequestCapture();
    [[nodiscard]] bool TakeCapture(std::vector<uint8_t>& rgba, int& width, int& height);

    const GlFrameCounters& lastFrame() const;

private:
    struct Impl;
    explicit GlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace render
