/*
 * Holds the GLSL sources and turns them into the mesh, flat and shadow programs. Build joins each
 * source with the header for the running GL flavour, links the programs, looks up their uniforms
 * and fixes which texture unit each sampler reads. It then creates the buffers and texture names
 * that uploads and draws fill later. Attribute slots, sampler units and uniform order are
 * agreements between the sources and the C++ code, so a change on one side needs the same on the
 * other.
 */
#include "platform/render/gl/gl_backend.h"

// Shaders: the lit mesh program and the flat program (interface quads and particles), compiled
// and linked at start, with the uniform locations the passes set.

#include <string>

#include "platform/engine/log.h"
#include "platform/render/gl/gl_backend_impl.h"

namespace render {
namespace {

// One source for both GL flavours; only the first lines differ.
constexpr const char* kDesktopHeader = "#version 330 core\n";
// ES fragment shaders have no default float precision, so it is declared here. The version line
// must come first, which is why the bodies carry none.
constexpr const char* kEsHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

// Slots 0 to 3 are the mesh's arrays, 4 to 7 the instance matrix columns and 8 the instance
// colour, as Upload binds them. Normals use the inverse transpose so they stay at right angles to
// surfaces under uneven scaling: a scale of (2, 1, 1) turns (1, 1, 0) into (0.5, 1, 0). The
// fragment stage restores their length.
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

// Cutoff is tested after texture and opacity, so both affect what is discarded. Points outside the
// shadow map count as lit. Linear fog from 10 to 50 at distance 20 leaves 0.75 visible, so fog is
// 0.25; that picks the colour from the horizontal texture, whose alpha scales the mix. Low fog is
// laid on last: with uFogY (10, 4, 0.8), no blur by distance and a point at height 8, it is 2 / 4
// * 0.8 = 0.4. The shadow map asks for highp because ES samplers default to low precision.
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
uniform int uShadows;
uniform highp sampler2D uShadowMap;
uniform mat4 uLightViewProjection;
uniform float uShadowTexel;
uniform vec3 uColorBleed;
uniform float uLightMapEffect;
uniform float uLightMapAttenuation;
out vec4 fragColor;
// 1 where the sun reaches this point, 0 where a caster hides it: one unfiltered look-up, pushed
// a texel along the normal so a surface does not shadow itself.
float SunVisible(vec3 n) {
    if (uShadows == 0) return 1.0;
    vec4 p = uLightViewProjection * vec4(vWorld + n * (uShadowTexel * 1.5), 1.0);
    vec3 c = p.xyz / p.w * 0.5 + 0.5;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    return c.z - 0.0008 > texture(uShadowMap, c.xy).r ? 0.0 : 1.0;
}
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
        if (sun > 0.0) sun *= SunVisible(n);
        rgb *= uAmbient * uLightMapEffect + uSunColor * (sun * uLightMapAttenuation) + uShadowTint.rgb * (1.0 - sun);
        rgb += albedo.rgb * uColorBleed * (1.0 - max(n.y, 0.0));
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

// The shadow pass: depth only.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 aInstance0;
layout(location = 5) in vec4 aInstance1;
layout(location = 6) in vec4 aInstance2;
layout(location = 7) in vec4 aInstance3;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
uniform int uInstanced;
void main() {
    mat4 model = uInstanced == 1 ? mat4(aInstance0, aInstance1, aInstance2, aInstance3) : uModel;
    gl_Position = uLightViewProjection * model * vec4(aPosition, 1.0);
}
)";

constexpr const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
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

// The mode arrives as a float, so it is compared at the halfway points, and all corners of a quad
// must carry the same one. For the round spot, UV (0.5, 0.5) has full alpha, (0.75, 0.5) half and
// the middle of an edge none. Fully transparent fragments are discarded so that they write neither
// depth nor stencil.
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

// Returns 0 after logging the compiler's message, with the failed shader already deleted. GL joins
// the two strings in order, so the header comes before the body. Messages longer than the buffer
// are cut short.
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

// The caller owns the returned program; 0 means failure. Both stages are compiled before either is
// checked, so errors in both are logged in one run.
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
    // An attached shader is only marked for deletion and lives as long as the program needs it, so
    // nothing has to track the two after this.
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

}  // namespace

// Needs a current GL context, with gles already set to choose the header. Returns false if any
// program fails, before the buffers and textures are created.
bool GlBackend::Impl::Build() {
    const char* header = gles ? kEsHeader : kDesktopHeader;
    meshProgram = Link(header, kMeshVertex, kMeshFragment);
    flatProgram = Link(header, kFlatVertex, kFlatFragment);
    shadow.program = Link(header, kDepthVertex, kDepthFragment);
    if (!meshProgram || !flatProgram || !shadow.program) return false;
    shadow.model = glGetUniformLocation(shadow.program, "uModel");
    shadow.lightViewProjection = glGetUniformLocation(shadow.program, "uLightViewProjection");
    shadow.instanced = glGetUniformLocation(shadow.program, "uInstanced");
    auto at = [&](const char* name) { return glGetUniformLocation(meshProgram, name); };
    // Filled by position, so this list must follow the order of the struct's fields exactly. A
    // uniform the linker dropped gives -1, which glUniform calls ignore.
    u = {at("uModel"),
         at("uViewProjection"),
         at("uInstanced"),
         at("uColor"),
         at("uRecolor"),
         at("uColorR"),
         at("uColorG"),
         at("uColorB"),
         at("uOpacity"),
         at("uCutoff"),
         at("uHasTexture"),
         at("uMainTex"),
         at("uLit"),
         at("uSunDirection"),
         at("uSunColor"),
         at("uAmbient"),
         at("uColorTint"),
         at("uShadowTint"),
         at("uCameraPosition"),
         at("uFogMode"),
         at("uFogDensity"),
         at("uFogStart"),
         at("uFogEnd"),
         at("uFogColor"),
         at("uHasFogHorizontal"),
         at("uFogHorizontal"),
         at("uHasFogVertical"),
         at("uFogVertical"),
         at("uFogY"),
         at("uFogBlurYbyX"),
         at("uShadows"),
         at("uShadowMap"),
         at("uLightViewProjection"),
         at("uShadowTexel"),
         at("uColorBleed"),
         at("uLightMapEffect"),
         at("uLightMapAttenuation")};
    // Sampler units belong to the program and keep their values, so setting them once is enough,
    // but the program must be in use at the time. Units 0 to 3 are the ones the scene pass binds.
    glUseProgram(meshProgram);
    glUniform1i(u.mainTex, 0);
    glUniform1i(u.fogHorizontal, 1);
    glUniform1i(u.fogVertical, 2);
    glUniform1i(u.shadowMap, 3);
    glUniform1i(u.shadows, 0);
    flatMatrix = glGetUniformLocation(flatProgram, "uMatrix");
    glUseProgram(flatProgram);
    glUniform1i(glGetUniformLocation(flatProgram, "uSprites"), 0);
    // Unit 1 is also the mesh program's horizontal fog, so whichever program draws next needs its
    // own texture bound there.
    glUniform1i(glGetUniformLocation(flatProgram, "uGlyphs"), 1);

    glGenVertexArrays(1, &flatVao);
    glGenBuffers(1, &flatVbo);
    glBindVertexArray(flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
    // A flat vertex is read as position (3 floats), UV (2), colour (4) and mode (1), at byte
    // offsets 0, 12, 20 and 36. FlatVertex must keep its fields in that order.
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
    // Has to exist before the first mesh upload, which records this buffer in the mesh's vertex
    // array.
    glGenBuffers(1, &instanceVbo);
    // These are names only; UploadAtlases gives them their pixels.
    glGenTextures(1, &spriteTexture);
    glGenTextures(1, &glyphTexture);
    flat.reserve(4096);
    return true;
}

}  // namespace render
