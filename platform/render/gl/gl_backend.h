#pragma once
// The drawing backend on OpenGL 3.3 core or OpenGL ES 3.0 (functions through libepoxy). Each
// frame it draws what the render system gathered — per camera: clear to the sky or background
// colour, opaque meshes, instanced meshes, transparent meshes back to front, particles — and
// then the interface on top (images from the sprite atlas, filled and sliced images, text from
// the glyph atlas), all from one shader source compiled for either GL flavour. World texts and
// sprites are drawn in the scene with the interface's atlases and shader, by the camera's view
// and depth, in their queue's place; materials' stencil references mask draws to their writers.
//
// Two frame-wide choices come with the frame: with shadows on, the casters the first camera sees
// are drawn into one unfiltered shadow map from the sun, a square that follows the camera, and
// lit surfaces that receive shadows lose the sun where it is hidden (keeping "_ShadowTint"); with
// a scene scale below 1, the cameras draw into a smaller offscreen picture that is scaled up to
// the screen before the interface is drawn on top at full resolution.
//
// The lit shader reads the material values the game sets: "_Color", "_MainTex", "_Opacity",
// "_Cutoff", and the paint colours "_ColorR", "_ColorG", "_ColorB" (which recolour the red,
// green and blue channels of the vertex colours, the car bodies' paint masks), and a surface's
// light: "_LightMapEffect" scales the ambient light and "_LightMapAttenuation" the sun's (both 1
// when unset), "_ColorBleedRGB" is light bounced up from the floor onto faces that do not look
// up (none when unset); and the global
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
#include <string>
#include <string_view>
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
    int uploads = 0;            // mesh and texture uploads of the last frame
    int shadowCasters = 0;      // draws into the sun's shadow map; 0 when shadows were off
    double shadowPassMs = 0.0;  // the shadow pass's time, while it is being measured
    int sceneWidth = 0;         // size in pixels the 3D scene was drawn at (the viewport unless
    int sceneHeight = 0;        // the frame was downsampled)
};

// GL_RENDERER without its bracketed driver details: "llvmpipe (LLVM 15.0.6, 256 bits)" gives
// "llvmpipe"; blanks at either end go too.
std::string GlDeviceName(std::string_view renderer);
// The shader level the quality tiers read, from GL_VERSION and GL_RENDERER: 45 for OpenGL 4.5 or
// OpenGL ES 3.2 and later, 35 for OpenGL 3.3 or OpenGL ES 3.0 and later, 30 for a software
// rasteriser (llvmpipe, softpipe, swrast, SwiftShader) or anything older.
int GlShaderLevel(std::string_view version, std::string_view renderer);

class GlBackend final : public RenderBackend {
public:
    // Builds the shaders; null (one log line) when they fail. `gles` picks the shading-language
    // header. The atlases and fonts must outlive the backend.
    static std::unique_ptr<GlBackend> Create(bool gles, const sprites::SpriteAtlas& sprites,
                                             const text::FontLibrary& fonts, text::GlyphAtlas& glyphs);
    ~GlBackend() override;

    bool SupportsInstancing() const override { return true; }
    bool HasSprite(std::string_view name) const override;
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
    // Times the shadow pass on its own (waiting for the GL before and after it, which slows the
    // frame): for profiling only.
    void MeasureShadowPass(bool on);

    // What the context runs on, read when the backend was made (see GlDeviceName, GlShaderLevel).
    const std::string& deviceName() const;
    int shaderLevel() const;

private:
    struct Impl;
    explicit GlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace render
