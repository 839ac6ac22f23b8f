#include "platform/render/gl/gl_backend.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"
#include "platform/sprites/sprite_atlas.h"
#include "platform/text/glyph_atlas.h"
#include "platform/text/text_layout.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

namespace render {
namespace {

// One source for both GL flavours; only the first lines differ.
constexpr const char* kDesktopHeader = "#version 330 core\n";
constexpr const char* kEsHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aInstance0;
layout(location = 5) in vec4 aInstance1;
layout(location = 6) in vec4 aInstance2;
layout(location = 7) in vec4 aInstance3;
layout(location = 8) in vec4 aInstanceColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform int uInstanced;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 model = uInstanced == 1 ? mat4(aInstance0, aInstance1, aInstance2, aInstance3) : uModel;
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vUv = aUv;
    vColor = uInstanced == 1 ? aColor * aInstanceColor : aColor;
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform int uRecolor;
uniform vec4 uColorR;
uniform vec4 uColorG;
uniform vec4 uColorB;
uniform float uOpacity;
uniform float uCutoff;
uniform int uHasTexture;
uniform sampler2D uMainTex;
uniform int uLit;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec4 uColorTint;
uniform vec4 uShadowTint;
uniform vec3 uCameraPosition;
uniform int uFogMode;
uniform float uFogDensity;
uniform float uFogStart;
uniform float uFogEnd;
uniform vec4 uFogColor;
uniform int uHasFogHorizontal;
uniform sampler2D uFogHorizontal;
uniform int uHasFogVertical;
uniform sampler2D uFogVertical;
uniform vec4 uFogY;
uniform float uFogBlurYbyX;
out vec4 fragColor;
void main() {
    vec4 albedo = vColor;
    if (uRecolor == 1) {
        albedo.rgb = vColor.r * uColorR.rgb + vColor.g * uColorG.rgb + vColor.b * uColorB.rgb;
    }
    albedo *= uColor;
    if (uHasTexture == 1) albedo *= texture(uMainTex, vUv);
    albedo.a *= uOpacity;
    if (albedo.a < uCutoff) discard;
    vec3 rgb = albedo.rgb;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        float sun = max(dot(n, -uSunDirection), 0.0);
        rgb *= uAmbient + uSunColor * sun + uShadowTint.rgb * (1.0 - sun);
    }
    rgb *= uColorTint.rgb;
    float distance = length(vWorld - uCameraPosition);
    if (uFogMode != 0) {
        float visible = 1.0;
        if (uFogMode == 1) visible = uFogEnd > uFogStart ? (uFogEnd - distance) / (uFogEnd - uFogStart)
                                                         : (distance >= uFogEnd ? 0.0 : 1.0);
        if (uFogMode == 2) visible = exp(-uFogDensity * distance);
        if (uFogMode == 3) visible = exp(-(uFogDensity * distance) * (uFogDensity * distance));
        float fog = 1.0 - clamp(visible, 0.0, 1.0);
        vec4 fogColor = uHasFogHorizontal == 1 ? texture(uFogHorizontal, vec2(fog, 0.5)) : uFogColor;
        rgb = mix(rgb, fogColor.rgb, fog * fogColor.a);
    }
    if (uHasFogVertical == 1) {
        float blur = max(uFogY.y + uFogBlurYbyX * distance, 0.001);
        float low = clamp((uFogY.x - vWorld.y) / blur, 0.0, 1.0) * uFogY.z;
        vec4 lowColor = texture(uFogVertical, vec2(low, 0.5));
        rgb = mix(rgb, lowColor.rgb, low * lowColor.a);
    }
    fragColor = vec4(rgb, albedo.a);
}
)";

// Interface quads and particles: the sprite atlas (mode 0), glyph coverage (mode 1) or a soft
// round spot (mode 2).
constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

constexpr const char* kFlatFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uSprites;
uniform sampler2D uGlyphs;
out vec4 fragColor;
void main() {
    if (vMode < 0.5) {
        fragColor = texture(uSprites, vUv) * vColor;
    } else if (vMode < 1.5) {
        fragColor = vec4(vColor.rgb, vColor.a * texture(uGlyphs, vUv).r);
    } else {
        float d = length(vUv * 2.0 - 1.0);
        fragColor = vec4(vColor.rgb, vColor.a * clamp(1.0 - d, 0.0, 1.0));
    }
    if (fragColor.a <= 0.0) discard;
}
)";

struct FlatVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
    float mode;
};

GLuint Compile(GLenum kind, const char* header, const char* body) {
    const GLuint s = glCreateShader(kind);
    const char* parts[] = {header, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        engine::Debug::LogError(std::string("gl: shader did not compile: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* header, const char* vertex, const char* fragment) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, header, vertex);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, header, fragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        engine::Debug::LogError(std::string("gl: shader did not link: ") + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The game's frame is left-handed; GL's clip space does not care, but the winding of front
// faces flips, so faces are drawn from both sides rather than culled.
glm::mat4 ViewProjection(const CameraView& view) { return view.projection * view.view; }

struct MeshUniforms {
    GLint model, viewProjection, instanced, color, recolor, colorR, colorG, colorB, opacity, cutoff, hasTexture,
        mainTex, lit, sunDirection, sunColor, ambient, colorTint, shadowTint, cameraPosition, fogMode, fogDensity,
        fogStart, fogEnd, fogColor, hasFogHorizontal, fogHorizontal, hasFogVertical, fogVertical, fogY,
        fogBlurYbyX;
};

}  // namespace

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
    std::vector<size_t> transparentOrder;
    std::unordered_set<std::string> warnedSprites;

    Impl(const text::FontLibrary& f, text::GlyphAtlas& g) : fonts(&f), glyphs(&g), layout(f, g) {}

    ~Impl() {
        for (auto& [_, m] : meshes) FreeMesh(m);
        for (auto& [_, t] : textures) glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &spriteTexture);
        glDeleteTextures(1, &glyphTexture);
        glDeleteBuffers(1, &flatVbo);
        glDeleteBuffers(1, &instanceVbo);
        glDeleteVertexArrays(1, &flatVao);
        if (meshProgram) glDeleteProgram(meshProgram);
        if (flatProgram) glDeleteProgram(flatProgram);
    }

    static void FreeMesh(MeshEntry& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        m.vao = m.vbo = m.ibo = 0;
    }

    bool Build() {
        const char* header = gles ? kEsHeader : kDesktopHeader;
        meshProgram = Link(header, kMeshVertex, kMeshFragment);
        flatProgram = Link(header, kFlatVertex, kFlatFragment);
        if (!meshProgram || !flatProgram) return false;
        auto at = [&](const char* name) { return glGetUniformLocation(meshProgram, name); };
        u = {at("uModel"),         at("uViewProjection"),  at("uInstanced"),    at("uColor"),
             at("uRecolor"),       at("uColorR"),          at("uColorG"),       at("uColorB"),
             at("uOpacity"),       at("uCutoff"),          at("uHasTexture"),   at("uMainTex"),
             at("uLit"),           at("uSunDirection"),    at("uSunColor"),     at("uAmbient"),
             at("uColorTint"),     at("uShadowTint"),      at("uCameraPosition"), at("uFogMode"),
             at("uFogDensity"),    at("uFogStart"),        at("uFogEnd"),       at("uFogColor"),
             at("uHasFogHorizontal"), at("uFogHorizontal"), at("uHasFogVertical"), at("uFogVertical"),
             at("uFogY"),          at("uFogBlurYbyX")};
        glUseProgram(meshProgram);
        glUniform1i(u.mainTex, 0);
        glUniform1i(u.fogHorizontal, 1);
        glUniform1i(u.fogVertical, 2);
        flatMatrix = glGetUniformLocation(flatProgram, "uMatrix");
        glUseProgram(flatProgram);
        glUniform1i(glGetUniformLocation(flatProgram, "uSprites"), 0);
        glUniform1i(glGetUniformLocation(flatProgram, "uGlyphs"), 1);

        glGenVertexArrays(1, &flatVao);
        glGenBuffers(1, &flatVbo);
        glBindVertexArray(flatVao);
        glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
        const GLsizei stride = sizeof(FlatVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
        glBindVertexArray(0);
        glGenBuffers(1, &instanceVbo);
        glGenTextures(1, &spriteTexture);
        glGenTextures(1, &glyphTexture);
        flat.reserve(4096);
        return true;
    }

    // ---- uploads ----

    MeshEntry* Upload(const Mesh& mesh, const std::shared_ptr<const Mesh>& owner) {
        MeshEntry& e = meshes[&mesh];
        const bool stale = e.vao == 0 || e.version != mesh.version() ||
                           (e.owned && (e.owner.expired() || e.owner.lock().get() != &mesh));
        e.lastFrame = frame;
        if (owner && !e.owned) {
            e.owner = owner;
            e.owned = true;
        }
        if (!stale) return &e;
        ++counters.uploads;
        if (e.vao == 0) {
            glGenVertexArrays(1, &e.vao);
            glGenBuffers(1, &e.vbo);
            glGenBuffers(1, &e.ibo);
        }
        e.version = mesh.version();
        const size_t n = size_t(mesh.vertexCount());
        const GLsizeiptr posBytes = GLsizeiptr(n * sizeof(glm::vec3));
        const GLsizeiptr normalBytes = mesh.normals().empty() ? 0 : posBytes;
        const GLsizeiptr uvBytes = mesh.uv().empty() ? 0 : GLsizeiptr(n * sizeof(glm::vec2));
        const GLsizeiptr colorBytes = mesh.colors().empty() ? 0 : GLsizeiptr(n * sizeof(engine::Color));
        const GLenum usage = mesh.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        glBindVertexArray(e.vao);
        glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
        glBufferData(GL_ARRAY_BUFFER, posBytes + normalBytes + uvBytes + colorBytes, nullptr, usage);
        GLsizeiptr offset = 0;
        glBufferSubData(GL_ARRAY_BUFFER, offset, posBytes, mesh.vertices().data());
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(offset));
        offset += posBytes;
        auto attribute = [&](GLuint index, int size, GLsizeiptr bytes, const void* data, glm::vec4 fallback) {
            if (bytes > 0) {
                glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, data);
                glEnableVertexAttribArray(index);
                glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(offset));
                offset += bytes;
            } else {
                glDisableVertexAttribArray(index);
                glVertexAttrib4f(index, fallback.x, fallback.y, fallback.z, fallback.w);
            }
        };
        attribute(1, 3, normalBytes, mesh.normals().data(), {0, 1, 0, 0});
        attribute(2, 2, uvBytes, mesh.uv().data(), {0, 0, 0, 0});
        attribute(3, 4, colorBytes, mesh.colors().data(), {1, 1, 1, 1});
        // Instance attributes: matrices and colours from the shared instance buffer.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (GLuint i = 0; i < 5; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, 20 * sizeof(float),
                                  reinterpret_cast<void*>(size_t(i) * 4 * sizeof(float)));
            glVertexAttribDivisor(4 + i, 1);
        }
        std::vector<uint32_t> indices;
        e.subMeshes.clear();
        for (int s = 0; s < mesh.subMeshCount(); ++s) {
            const auto tri = mesh.GetTriangles(s);
            e.subMeshes.emplace_back(indices.size(), GLsizei(tri.size()));
            indices.insert(indices.end(), tri.begin(), tri.end());
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), usage);
        glBindVertexArray(0);
        return &e;
    }

    GLuint Texture(const std::shared_ptr<Texture2D>& texture) {
        if (!texture) return 0;
        TextureEntry& e = textures[texture.get()];
        e.lastFrame = frame;
        const bool stale = e.id == 0 || e.version != texture->version() || e.owner.expired() ||
                           e.owner.lock().get() != texture.get();
        if (!stale) return e.id;
        ++counters.uploads;
        if (e.id == 0) glGenTextures(1, &e.id);
        e.owner = texture;
        e.version = texture->version();
        std::vector<uint8_t> rgba;
        rgba.reserve(size_t(texture->pixelCount()) * 4);
        for (const engine::Color& c : texture->GetPixels()) {
            const engine::Color32 b = c.ToColor32();
            rgba.insert(rgba.end(), {b.r, b.g, b.b, b.a});
        }
        glBindTexture(GL_TEXTURE_2D, e.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        const GLint filter = texture->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        const GLint wrap = texture->wrapMode == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return e.id;
    }

    void UploadAtlases() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (sprites && spriteVersion != sprites->version()) {
            spriteVersion = sprites->version();
            glBindTexture(GL_TEXTURE_2D, spriteTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprites->width(), sprites->height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, sprites->pixels().data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            ++counters.uploads;
        }
        if (glyphVersion != glyphs->version()) {
            glyphVersion = glyphs->version();
            glBindTexture(GL_TEXTURE_2D, glyphTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, glyphs->size(), glyphs->size(), 0, GL_RED, GL_UNSIGNED_BYTE,
                         glyphs->pixels().data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            ++counters.uploads;
        }
    }

    void DropUnused() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            MeshEntry& e = it->second;
            // A raw-pointer entry may be a new mesh at an old address next frame; keep it only while used.
            const bool gone = e.owned ? (e.owner.expired() || frame - e.lastFrame > 120) : e.lastFrame != frame;
            if (gone) {
                FreeMesh(e);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owner.expired() || frame - it->second.lastFrame > 120) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ---- scene ----

    void SetGlobals(const RenderFrame& f, const CameraView& view) {
        const RenderSettings& rs = f.settings ? *f.settings : RenderSettings::Current();
        const PropertySheet& g = f.globals ? *f.globals : Shader::globals();
        glUseProgram(meshProgram);
        glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(ViewProjection(view)));
        const glm::vec3 cameraPos = glm::vec3(glm::inverse(view.view)[3]);
        glUniform3fv(u.cameraPosition, 1, glm::value_ptr(cameraPos));
        glm::vec3 sunDir(0.3f, -1.0f, 0.4f);
        glm::vec3 sunColor(0.0f);
        const Light* sun = rs.sun.Get();
        if (!sun) {
            for (const Light* l : f.lights) {
                if (l->type == LightType::Directional) {
                    sun = l;
                    break;
                }
            }
        }
        if (sun) {
            sunDir = sun->direction();
            const engine::Color c = sun->finalColor();
            sunColor = {c.r, c.g, c.b};
        }
        const float len = glm::length(sunDir);
        sunDir = len > 0.0f ? sunDir / len : glm::vec3(0, -1, 0);
        glUniform3fv(u.sunDirection, 1, glm::value_ptr(sunDir));
        glUniform3fv(u.sunColor, 1, glm::value_ptr(sunColor));
        const engine::Color a = rs.ambientLight * rs.ambientIntensity;
        glUniform3f(u.ambient, a.r, a.g, a.b);
        const int tint = Shader::PropertyToID("_ColorTint");
        const int shadow = Shader::PropertyToID("_ShadowTint");
        const glm::vec4 colorTint = g.GetVector(tint, glm::vec4(1.0f));
        const glm::vec4 shadowTint = g.GetVector(shadow, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        glUniform4fv(u.colorTint, 1, glm::value_ptr(colorTint));
        glUniform4fv(u.shadowTint, 1, glm::value_ptr(shadowTint));
        glUniform1i(u.fogMode, rs.fog ? int(rs.fogMode) : 0);
        glUniform1f(u.fogDensity, rs.fogDensity);
        glUniform1f(u.fogStart, rs.fogStartDistance);
        glUniform1f(u.fogEnd, rs.fogEndDistance);
        glUniform4f(u.fogColor, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b, rs.fogColor.a);
        const GLuint fogH = Texture(g.GetTexture(Shader::PropertyToID("_FogHorizontal")));
        const GLuint fogV = Texture(g.GetTexture(Shader::PropertyToID("_FogVertical")));
        glUniform1i(u.hasFogHorizontal, fogH ? 1 : 0);
        glUniform1i(u.hasFogVertical, fogV ? 1 : 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, fogH);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, fogV);
        glActiveTexture(GL_TEXTURE0);
        const glm::vec4 fogY = g.GetVector(Shader::PropertyToID("_FogY"), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
        glUniform4fv(u.fogY, 1, glm::value_ptr(fogY));
        glUniform1f(u.fogBlurYbyX, g.GetFloat(Shader::PropertyToID("_FogBlurYbyX")));
    }

    // Material values with the draw's block laid over them.
    void SetMaterial(const Material& m, const MaterialPropertyBlock* block) {
        static const int kColor = Shader::PropertyToID("_Color");
        static const int kColorR = Shader::PropertyToID("_ColorR");
        static const int kColorG = Shader::PropertyToID("_ColorG");
        static const int kColorB = Shader::PropertyToID("_ColorB");
        static const int kOpacity = Shader::PropertyToID("_Opacity");
        static const int kCutoff = Shader::PropertyToID("_Cutoff");
        static const int kMainTex = Shader::PropertyToID("_MainTex");
        const PropertySheet& p = m.properties();
        const PropertySheet* b = block ? &block->properties() : nullptr;
        auto vec = [&](int id, glm::vec4 fallback) {
            if (b && b->Find(id) && b->Find(id)->type == PropertyType::Vector) return b->GetVector(id);
            return p.GetVector(id, fallback);
        };
        auto num = [&](int id, float fallback) {
            if (b && b->Find(id) && b->Find(id)->type == PropertyType::Float) return b->GetFloat(id);
            return p.GetFloat(id, fallback);
        };
        glUniform4fv(u.color, 1, glm::value_ptr(vec(kColor, glm::vec4(1.0f))));
        const bool recolor = p.Has(kColorR) || p.Has(kColorG) || p.Has(kColorB) ||
                             (b && (b->Has(kColorR) || b->Has(kColorG) || b->Has(kColorB)));
        glUniform1i(u.recolor, recolor ? 1 : 0);
        if (recolor) {
            glUniform4fv(u.colorR, 1, glm::value_ptr(vec(kColorR, glm::vec4(1, 0, 0, 1))));
            glUniform4fv(u.colorG, 1, glm::value_ptr(vec(kColorG, glm::vec4(0, 1, 0, 1))));
            glUniform4fv(u.colorB, 1, glm::value_ptr(vec(kColorB, glm::vec4(0, 0, 1, 1))));
        }
        glUniform1f(u.opacity, num(kOpacity, 1.0f));
        glUniform1f(u.cutoff, num(kCutoff, 0.0f));
        std::shared_ptr<Texture2D> tex = b ? b->GetTexture(kMainTex) : nullptr;
        if (!tex) tex = p.GetTexture(kMainTex);
        const GLuint id = Texture(tex);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, id);
        glUniform1i(u.hasTexture, id ? 1 : 0);
        glUniform1i(u.lit, m.shaderName.find("Unlit") == std::string::npos ? 1 : 0);
    }

    void DrawMesh(const MeshDraw& d) {
        if (d.shadowsOnly || !d.mesh || !d.material) return;
        std::shared_ptr<const Mesh> owner;
        if (const auto* mr = dynamic_cast<const MeshRenderer*>(d.renderer)) owner = mr->sharedMesh();
        if (owner.get() != d.mesh) owner.reset();
        MeshEntry* e = Upload(*d.mesh, owner);
        if (d.subMesh < 0 || size_t(d.subMesh) >= e->subMeshes.size() || e->subMeshes[size_t(d.subMesh)].second == 0)
            return;
        SetMaterial(*d.material, d.block);
        glUniform1i(u.instanced, 0);
        glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(d.localToWorld));
        glBindVertexArray(e->vao);
        const auto [first, count] = e->subMeshes[size_t(d.subMesh)];
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(first * sizeof(uint32_t)));
        ++counters.drawCalls;
        ++counters.meshDraws;
    }

    void DrawInstanced(const InstancedDraw& d) {
        if (!d.mesh || !d.material || d.matrices.empty()) return;
        MeshEntry* e = Upload(*d.mesh, nullptr);
        if (d.subMesh < 0 || size_t(d.subMesh) >= e->subMeshes.size() || e->subMeshes[size_t(d.subMesh)].second == 0)
            return;
        static const int kColor = Shader::PropertyToID("_Color");
        const std::span<const glm::vec4> colors =
            d.block ? d.block->properties().GetVectorArray(kColor) : std::span<const glm::vec4>();
        instanceData.clear();
        for (size_t i = 0; i < d.matrices.size(); ++i) {
            const float* m = glm::value_ptr(d.matrices[i]);
            instanceData.insert(instanceData.end(), m, m + 16);
            const glm::vec4 c = i < colors.size() ? colors[i] : glm::vec4(1.0f);
            instanceData.insert(instanceData.end(), {c.r, c.g, c.b, c.a});
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData.size() * sizeof(float)), instanceData.data(),
                     GL_STREAM_DRAW);
        SetMaterial(*d.material, d.block);
        glUniform1i(u.instanced, 1);
        glBindVertexArray(e->vao);
        const auto [first, count] = e->subMeshes[size_t(d.subMesh)];
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(first * sizeof(uint32_t)),
                                GLsizei(d.matrices.size()));
        ++counters.drawCalls;
        ++counters.instancedDraws;
    }

    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec2 uv0, glm::vec2 uv1,
              const engine::Color& color, float mode) {
        const FlatVertex v[4] = {{a.x, a.y, a.z, uv0.x, uv0.y, color.r, color.g, color.b, color.a, mode},
                                 {b.x, b.y, b.z, uv1.x, uv0.y, color.r, color.g, color.b, color.a, mode},
                                 {c.x, c.y, c.z, uv1.x, uv1.y, color.r, color.g, color.b, color.a, mode},
                                 {d.x, d.y, d.z, uv0.x, uv1.y, color.r, color.g, color.b, color.a, mode}};
        flat.insert(flat.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    }
    void Rect2(glm::vec2 min, glm::vec2 max, glm::vec2 uv0, glm::vec2 uv1, const engine::Color& color, float mode) {
        Quad({min.x, min.y, 0}, {max.x, min.y, 0}, {max.x, max.y, 0}, {min.x, max.y, 0}, uv0, uv1, color, mode);
    }

    // Draws what `flat` holds with the flat shader and empties it.
    void FlushFlat(const glm::mat4& matrix, bool countAsUi) {
        if (flat.empty()) return;
        glUseProgram(flatProgram);
        glUniformMatrix4fv(flatMatrix, 1, GL_FALSE, glm::value_ptr(matrix));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, spriteTexture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, glyphTexture);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(flatVao);
        glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(flat.size() * sizeof(FlatVertex)), flat.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(flat.size()));
        ++counters.drawCalls;
        if (countAsUi) ++counters.uiDrawCalls;
        flat.clear();
    }

    void DrawParticles(const RenderFrame& f, const CameraView& view) {
        if (f.particleSystems.empty()) return;
        // Camera-facing quads: the view's right and up axes in world space.
        const glm::mat4 inv = glm::inverse(view.view);
        const glm::vec3 right = glm::vec3(inv[0]);
        const glm::vec3 up = glm::vec3(inv[1]);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const ParticleSystem* ps : f.particleSystems) {
            for (const Particle& p : ps->particles()) {
                const glm::vec3 r = right * (p.size * 0.5f);
                const glm::vec3 u2 = up * (p.size * 0.5f);
                Quad(p.position - r - u2, p.position + r - u2, p.position + r + u2, p.position - r + u2, {0, 0}, {1, 1},
                     p.color, 2.0f);
            }
            FlushFlat(ViewProjection(view), false);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void DrawScene(const RenderFrame& f) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        for (size_t ci = 0; ci < f.cameras.size(); ++ci) {
            const CameraView& view = f.cameras[ci];
            GLbitfield clear = 0;
            const CameraClearFlags flags = view.camera ? view.camera->clearFlags : CameraClearFlags::Skybox;
            if (flags == CameraClearFlags::Skybox || flags == CameraClearFlags::SolidColor) {
                glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, 1.0f);
                clear |= GL_COLOR_BUFFER_BIT;
            }
            if (flags != CameraClearFlags::Nothing) clear |= GL_DEPTH_BUFFER_BIT;
            if (clear) glClear(clear);
            SetGlobals(f, view);
            // Draws arrive sorted by queue, transparent ones back to front.
            bool blending = false;
            for (const MeshDraw& d : f.draws) {
                if (d.cameraIndex != int(ci)) continue;
                const bool transparent = d.queue >= kFirstTransparentQueue;
                if (transparent != blending) {
                    blending = transparent;
                    if (blending) {
                        // Instanced draws (grass) are opaque cut-outs and go before the transparent ones.
                        for (const InstancedDraw& inst : f.instanced) DrawInstanced(inst);
                        glEnable(GL_BLEND);
                        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                        glDepthMask(GL_FALSE);
                    }
                }
                DrawMesh(d);
                glUseProgram(meshProgram);
            }
            if (!blending) {
                for (const InstancedDraw& inst : f.instanced) DrawInstanced(inst);
            }
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            DrawParticles(f, view);
        }
    }

    // ---- interface ----

    const sprites::SpriteRegion& SpriteFor(const std::string& name) {
        if (name.empty()) return sprites->white();
        if (const sprites::SpriteRegion* r = sprites->Find(name)) return *r;
        if (warnedSprites.insert(name).second) engine::Debug::LogWarning("gl: no sprite \"" + name + "\"");
        return sprites->white();
    }

    void DrawImage(const ui::Image& image, const ui::DrawItem& item) {
        const sprites::SpriteRegion& r = SpriteFor(image.sprite);
        engine::Color color = image.color.WithAlpha(item.alpha);
        const ui::RectTransform* rt = image.rectTransform();
        if (!rt) return;
        const ui::Affine2 toScreen = rt->LocalToScreen();
        const ui::Rect full = item.screenRect;
        glm::vec2 min = full.min();
        glm::vec2 max = full.max();
        if (image.preserveAspect && r.height > 0 && full.height > 0) {
            const float want = float(r.width) / float(r.height);
            const float have = full.width / full.height;
            glm::vec2 size = full.size();
            if (have > want) size.x = full.height * want; else size.y = full.width / want;
            min = full.center() - size * 0.5f;
            max = min + size;
        }
        switch (image.type) {
            case ui::Image::Type::Filled: {
                if (image.fillMethod == ui::Image::FillMethod::Radial360) {
                    DrawRadial(r, min, max, image.fillAmount(), color);
                    return;
                }
                const ui::Rect part = toScreen.Apply(image.FilledRect());
                const glm::vec2 size = max - min;
                const glm::vec2 t0 = size.x > 0 && size.y > 0 ? (part.min() - min) / size : glm::vec2(0);
                const glm::vec2 t1 = size.x > 0 && size.y > 0 ? (part.max() - min) / size : glm::vec2(0);
                const glm::vec2 span = r.uvMax - r.uvMin;
                Rect2(part.min(), part.max(), r.uvMin + span * t0, r.uvMin + span * t1, color, 0.0f);
                return;
            }
            case ui::Image::Type::Sliced:
            case ui::Image::Type::Tiled:
                if (r.border != glm::vec4(0.0f)) {
                    DrawSliced(r, min, max, toScreen.scale, color);
                    return;
                }
                break;
            case ui::Image::Type::Simple:
                break;
        }
        Rect2(min, max, r.uvMin, r.uvMax, color, 0.0f);
    }

    // Nine patches: corners keep their size (scaled like the canvas), edges stretch one way.
    void DrawSliced(const sprites::SpriteRegion& r, glm::vec2 min, glm::vec2 max, glm::vec2 scale,
                    const engine::Color& color) {
        const glm::vec2 texel = (r.uvMax - r.uvMin) / glm::vec2(float(r.width), float(r.height));
        glm::vec2 lo{r.border.x * std::fabs(scale.x), r.border.y * std::fabs(scale.y)};
        glm::vec2 hi{r.border.z * std::fabs(scale.x), r.border.w * std::fabs(scale.y)};
        const glm::vec2 size = max - min;
        // A rectangle smaller than its borders shrinks them evenly.
        for (int axis = 0; axis < 2; ++axis) {
            const float need = lo[axis] + hi[axis];
            if (need > size[axis] && need > 0.0f) {
                lo[axis] *= size[axis] / need;
                hi[axis] *= size[axis] / need;
            }
        }
        const float xs[4] = {min.x, min.x + lo.x, max.x - hi.x, max.x};
        const float ys[4] = {min.y, min.y + lo.y, max.y - hi.y, max.y};
        const float us[4] = {r.uvMin.x, r.uvMin.x + r.border.x * texel.x, r.uvMax.x - r.border.z * texel.x, r.uvMax.x};
        const float vs[4] = {r.uvMin.y, r.uvMin.y + r.border.y * texel.y, r.uvMax.y - r.border.w * texel.y, r.uvMax.y};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                Rect2({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, color, 0.0f);
            }
        }
    }

    // A clockwise sector from the top, `amount` of a full turn.
    void DrawRadial(const sprites::SpriteRegion& r, glm::vec2 min, glm::vec2 max, float amount,
                    const engine::Color& color) {
        if (amount <= 0.0f) return;
        constexpr int kSegments = 48;
        const glm::vec2 c = (min + max) * 0.5f;
        const glm::vec2 half = (max - min) * 0.5f;
        auto uvAt = [&](glm::vec2 p) {
            const glm::vec2 t = (max.x > min.x && max.y > min.y) ? (p - min) / (max - min) : glm::vec2(0.5f);
            return r.uvMin + (r.uvMax - r.uvMin) * t;
        };
        // Points on the rectangle's edge along each angle, so a full fill covers the whole image.
        auto edge = [&](float angle) {
            const glm::vec2 d{std::sin(angle), std::cos(angle)};
            const float k = 1.0f / std::max(std::fabs(d.x), std::fabs(d.y));
            return c + d * k * half;
        };
        const int steps = std::max(1, int(std::ceil(kSegments * amount)));
        const float total = amount * 6.2831853f;
        for (int i = 0; i < steps; ++i) {
            const glm::vec2 a = edge(total * float(i) / steps);
            const glm::vec2 b = edge(total * float(i + 1) / steps);
            const glm::vec2 ua = uvAt(a), ub = uvAt(b), uc = uvAt(c);
            flat.push_back({c.x, c.y, 0, uc.x, uc.y, color.r, color.g, color.b, color.a, 0});
            flat.push_back({a.x, a.y, 0, ua.x, ua.y, color.r, color.g, color.b, color.a, 0});
            flat.push_back({b.x, b.y, 0, ub.x, ub.y, color.r, color.g, color.b, color.a, 0});
        }
    }

    void DrawText(const ui::Text& t, const ui::DrawItem& item) {
        glyphQuads.clear();
        spriteQuads.clear();
        if (!layout.Append(t, item.alpha, glyphQuads, spriteQuads)) {
            // The glyph atlas was emptied mid-label; lay it out again into the fresh atlas.
            glyphQuads.clear();
            spriteQuads.clear();
            layout.Append(t, item.alpha, glyphQuads, spriteQuads);
        }
        for (const text::GlyphQuad& q : glyphQuads) Rect2(q.min, q.max, q.uvMin, q.uvMax, q.color, 1.0f);
        for (const text::SpriteQuad& q : spriteQuads) {
            const sprites::SpriteRegion& r = SpriteFor(q.sprite);
            Rect2(q.min, q.max, r.uvMin, r.uvMax, engine::Color::White().WithAlpha(q.color.a), 0.0f);
        }
    }

    void DrawInterface() {
        ui::UISystem* system = ui::UISystem::Current();
        if (!system || !sprites) return;
        system->BuildDrawList(uiItems);
        if (uiItems.empty()) return;
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const glm::vec2 screen = system->screenSize();
        const glm::mat4 ortho = glm::ortho(0.0f, screen.x, 0.0f, screen.y, -1.0f, 1.0f);
        const glm::vec2 toPixels{float(width) / std::max(screen.x, 1.0f), float(height) / std::max(screen.y, 1.0f)};
        ui::Rect clip{0, 0, screen.x, screen.y};
        const ui::Rect fullScreen = clip;
        // Glyphs may be rendered into the atlas while the list is built; upload before drawing.
        auto flush = [&] {
            UploadAtlases();
            FlushFlat(ortho, true);
        };
        for (const ui::DrawItem& item : uiItems) {
            if (!(item.clipRect == clip)) {
                flush();
                clip = item.clipRect;
                if (clip == fullScreen) {
                    glDisable(GL_SCISSOR_TEST);
                } else {
                    glEnable(GL_SCISSOR_TEST);
                    glScissor(GLint(std::floor(clip.x * toPixels.x)), GLint(std::floor(clip.y * toPixels.y)),
                              GLsizei(std::ceil(std::max(0.0f, clip.width) * toPixels.x)),
                              GLsizei(std::ceil(std::max(0.0f, clip.height) * toPixels.y)));
                }
            }
            if (const auto* image = dynamic_cast<const ui::Image*>(item.graphic)) {
                DrawImage(*image, item);
            } else if (const auto* t = dynamic_cast<const ui::Text*>(item.graphic)) {
                DrawText(*t, item);
            }
        }
        flush();
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
    }
};

GlBackend::GlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlBackend::~GlBackend() = default;

std::unique_ptr<GlBackend> GlBackend::Create(bool gles, const sprites::SpriteAtlas& sprites,
                                             const text::FontLibrary& fonts, text::GlyphAtlas& glyphs) {
    auto impl = std::make_unique<Impl>(fonts, glyphs);
    impl->gles = gles;
    impl->sprites = &sprites;
    if (!impl->Build()) return nullptr;
    engine::Debug::Log(std::string("gl: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                       reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return std::unique_ptr<GlBackend>(new GlBackend(std::move(impl)));
}

void GlBackend::SetViewport(int width, int height) {
    impl_->width = std::max(1, width);
    impl_->height = std::max(1, height);
}
int GlBackend::viewportWidth() const { return impl_->width; }
int GlBackend::viewportHeight() const { return impl_->height; }

void GlBackend::RequestCapture() {
    impl_->captureRequested = true;
    impl_->captureReady = false;
}

bool GlBackend::TakeCapture(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!impl_->captureReady) return false;
    rgba.swap(impl_->capture);
    width = impl_->captureWidth;
    height = impl_->captureHeight;
    impl_->captureReady = false;
    return true;
}

const GlFrameCounters& GlBackend::lastFrame() const { return impl_->counters; }

void GlBackend::Submit(const RenderFrame& frame) {
    Impl& m = *impl_;
    ++m.frame;
    m.counters = {};
    glViewport(0, 0, m.width, m.height);
    glDepthMask(GL_TRUE);
    if (frame.cameras.empty()) {
        // Nothing looks at the scene: show the sky, as a camera clearing to it would.
        const engine::Color sky = frame.settings ? frame.settings->skyColor : RenderSettings::Current().skyColor;
        glClearColor(sky.r, sky.g, sky.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    m.UploadAtlases();
    m.DrawScene(frame);
    m.DrawInterface();
    m.DropUnused();
    if (m.captureRequested) {
        m.captureRequested = false;
        const size_t row = size_t(m.width) * 4;
        std::vector<uint8_t> raw(row * size_t(m.height));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m.width, m.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // GL reads bottom row first; pictures are stored top row first.
        m.capture.resize(raw.size());
        for (int y = 0; y < m.height; ++y) {
            std::copy_n(raw.begin() + ptrdiff_t(size_t(m.height - 1 - y) * row), row,
                        m.capture.begin() + ptrdiff_t(size_t(y) * row));
        }
        for (size_t i = 3; i < m.capture.size(); i += 4) m.capture[i] = 255;
        m.captureWidth = m.width;
        m.captureHeight = m.height;
        m.captureReady = true;
    }
}

}  // namespace render
