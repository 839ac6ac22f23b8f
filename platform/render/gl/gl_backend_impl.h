#pragma once
// Private to tw_render_gl: the state behind GlBackend, one topic per source file — the frame and
// the flat batch (gl_backend.cpp), shaders (gl_shaders.cpp), meshes and textures on the GPU
// (gl_meshes.cpp), the scene pass (gl_scene_pass.cpp) and the interface pass
// (gl_interface_pass.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/color.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/text/text_layout.h"
#include "platform/ui/ui_system.h"

namespace sprites {
struct SpriteRegion;
}
namespace ui {
class Image;
class Text;
}  // namespace ui

namespace render {

class Material;
class MaterialPropertyBlock;
class Mesh;
class Texture2D;
class TextMesh;

struct FlatVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
    float mode;
};

struct MeshUniforms {
    GLint model, viewProjection, instanced, color, recolor, colorR, colorG, colorB, opacity, cutoff, hasTexture,
        mainTex, lit, sunDirection, sunColor, ambient, colorTint, shadowTint, cameraPosition, fogMode, fogDensity,
        fogStart, fogEnd, fogColor, hasFogHorizontal, fogHorizontal, hasFogVertical, fogVertical, fogY, fogBlurYbyX,
        shadows, shadowMap, lightViewProjection, shadowTexel, colorBleed, lightMapEffect, lightMapAttenuation;
};

// The sun's shadow map: one depth picture over a square of ground that follows the camera.
struct ShadowMap {
    static constexpr int kSize = 2048;            // texels along each side
    static constexpr float kHalfExtent = 28.0f;   // metres from the square's centre to its sides
    static constexpr float kAhead = 12.0f;        // metres the centre lies along the camera's view
    static constexpr float kDepthRange = 200.0f;  // metres of casters along the sun's rays
    GLuint fbo = 0, depth = 0;
    GLuint program = 0;
    GLint model = -1, lightViewProjection = -1, instanced = -1;
    glm::mat4 viewProjection{1.0f};
    bool drawn = false;  // this frame
};

// The offscreen picture a downsampled 3D scene is drawn into before it is scaled to the screen.
struct SceneTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

struct GlBackend::Impl {
    struct MeshEntry {
        std::weak_ptr<const Mesh> owner;  // empty when only a raw pointer was known
        bool owned = false;
        uint64_t version = 0;
        uint64_t lastFrame = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<std::pair<size_t, GLsizei>> subMeshes;  // first index, count
        GLsizeiptr normalOffset = -1, uvOffset = -1, colorOffset = -1;
    };
    struct TextureEntry {
        std::weak_ptr<Texture2D> owner;
        uint64_t version = 0;
        uint64_t lastFrame = 0;
        GLuint id = 0;
    };

    // A world text's glyph quads in its own units, kept while its layout and the atlas last.
    struct WorldTextEntry {
        uint64_t stamp = 0;
        int atlasResets = -1;
        uint64_t lastFrame = 0;
        std::vector<text::GlyphQuad> quads;
    };

    bool gles = false;
    const sprites::SpriteAtlas* sprites = nullptr;
    const text::FontLibrary* fonts = nullptr;
    text::GlyphAtlas* glyphs = nullptr;
    text::TextLayout layout;

    GLuint meshProgram = 0;
    GLuint flatProgram = 0;
    MeshUniforms u{};
    GLint flatMatrix = -1;
    GLuint flatVao = 0, flatVbo = 0;
    GLuint instanceVbo = 0;
    GLuint spriteTexture = 0, glyphTexture = 0;
    uint64_t spriteVersion = 0, glyphVersion = 0;
    int width = 1280, height = 720;
    std::string deviceName;
    int shaderLevel = 30;
    uint64_t frame = 0;
    GlFrameCounters counters;
    bool captureRequested = false;
    bool captureReady = false;
    std::vector<uint8_t> capture;
    int captureWidth = 0, captureHeight = 0;

    std::unordered_map<const Mesh*, MeshEntry> meshes;
    std::unordered_map<const Texture2D*, TextureEntry> textures;
    std::vector<FlatVertex> flat;
    std::vector<float> instanceData;
    std::vector<ui::DrawItem> uiItems;
    std::vector<text::GlyphQuad> glyphQuads;
    std::vector<text::SpriteQuad> spriteQuads;
    std::unordered_set<std::string> warnedSprites;
    std::unordered_map<const TextMesh*, WorldTextEntry> worldTexts;
    // Scene pass state, per camera: what blending, depth writes and stencil are set to, and
    // the fog pictures the lit shader samples (put back after a flat batch).
    bool sceneBlending = false;
    StencilUse stencilState;
    GLuint fogHorizontalTexture = 0, fogVerticalTexture = 0;
    glm::mat4 sceneViewProjection{1.0f};  // the camera's being drawn
    ShadowMap shadow;
    SceneTarget sceneTarget;
    bool shadowsUnavailable = false;  // the device refused the shadow map once
    bool measureShadowPass = false;
    bool sceneTargetUnavailable = false;  // or the offscreen scene picture

    Impl(const text::FontLibrary& f, text::GlyphAtlas& g) : fonts(&f), glyphs(&g), layout(f, g) {}
    ~Impl();

    // Shaders and the flat batch's buffers; false when a shader fails.
    bool Build();

    // Meshes and textures, uploaded on first use and when their version moves.
    static void FreeMesh(MeshEntry& m);
    MeshEntry* Upload(const Mesh& mesh, const std::shared_ptr<const Mesh>& owner);
    // The upload of a draw's mesh, owned by its renderer's mesh when that is the one drawn.
    MeshEntry* UploadFor(const MeshDraw& d);
    GLuint Texture(const std::shared_ptr<Texture2D>& texture);
    void UploadAtlases();
    void DropUnused();

    // The scene pass.
    // The direction the frame's sun shines (unit length): the settings' sun, else the first
    // directional light, else a default from above.
    static glm::vec3 SunDirection(const RenderFrame& f);
    void SetGlobals(const RenderFrame& f, const CameraView& view);
    void SetMaterial(const Material& m, const MaterialPropertyBlock* block);
    void DrawMesh(const MeshDraw& d);
    void DrawInstanced(const InstancedDraw& d);
    void DrawParticles(const RenderFrame& f, const CameraView& view);
    // World texts and sprites go into the flat batch; a flush draws them see-through.
    void DrawWorldText(const MeshDraw& d);
    void DrawWorldSprite(const MeshDraw& d);
    void FlushWorldFlat(const glm::mat4& viewProjection);
    void SetSceneBlending(bool on);
    void SetStencil(StencilUse use);
    void BindFogTextures();
    void DrawScene(const RenderFrame& f);

    // The shadow pass: the casters the first camera sees, drawn into the sun's depth map.
    bool BuildShadowMap();
    void DrawShadowMap(const RenderFrame& f);
    void FreeShadowMap();
    // The downsampled scene: Begin binds a picture of the scaled size (true) or leaves the screen
    // bound when the scale is 1 (false); End scales the picture up onto the screen.
    bool BeginSceneTarget(float scale);
    void EndSceneTarget();
    void FreeSceneTarget();
    // The flat batch: interface quads and particles.
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec2 uv0, glm::vec2 uv1,
              const engine::Color& color, float mode);
    void Rect2(glm::vec2 min, glm::vec2 max, glm::vec2 uv0, glm::vec2 uv1, const engine::Color& color, float mode);
    void FlushFlat(const glm::mat4& matrix, bool countAsUi);

    // The interface pass.
    const sprites::SpriteRegion& SpriteFor(const std::string& name);
    void DrawImage(const ui::Image& image, const ui::DrawItem& item);
    void DrawSliced(const sprites::SpriteRegion& r, glm::vec2 min, glm::vec2 max, glm::vec2 scale,
                    const engine::Color& color);
    void DrawRadial(const sprites::SpriteRegion& r, glm::vec2 min, glm::vec2 max, float amount,
                    const engine::Color& color);
    void DrawText(const ui::Text& t, const ui::DrawItem& item);
    void DrawInterface();
};

}  // namespace render
