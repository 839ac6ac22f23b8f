/*
 * Runs a frame from start to end and owns the batch of flat vertices that the scene and the
 * interface share. Submit works on one Impl: it resets the counters, uploads the atlases, then
 * runs the shadow, scene and interface passes in that order. Quad and Rect2 append vertices, and
 * FlushFlat turns whatever has gathered into one draw call. A capture passes through three calls:
 * RequestCapture raises a flag, the next Submit copies the finished picture, and TakeCapture hands
 * it over once. Two free functions reduce the driver's strings to a device name and a shader
 * level.
 */
#include "platform/render/gl/gl_backend.h"

// The frame: the scene pass, the interface pass on top, the read-back of a requested capture;
// and the flat batch both passes fill.

#include <algorithm>
#include <cctype>
#include <string>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/log.h"
#include "platform/render/gl/gl_backend_impl.h"
#include "platform/render/render_settings.h"

namespace render {

// Also runs when Build fails inside Create, with some names still 0; GL ignores 0 in these delete
// calls, so a half-built state can be released the same way.
GlBackend::Impl::~Impl() {
    for (auto& [_, m] : meshes) FreeMesh(m);
    for (auto& [_, t] : textures) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &spriteTexture);
    glDeleteTextures(1, &glyphTexture);
    glDeleteBuffers(1, &flatVbo);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteVertexArrays(1, &flatVao);
    FreeShadowMap();
    FreeSceneTarget();
    if (shadow.program) glDeleteProgram(shadow.program);
    if (meshProgram) glDeleteProgram(meshProgram);
    if (flatProgram) glDeleteProgram(flatProgram);
}

// The corners go round the quad: a takes uv0, c takes uv1, and b and d mix the two. The mode is
// stored in each vertex, not in a uniform, so sprites (0) and glyphs (1) can share a batch without
// a flush between them.
void GlBackend::Impl::Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec2 uv0, glm::vec2 uv1,
                           const engine::Color& color, float mode) {
    const FlatVertex v[4] = {{a.x, a.y, a.z, uv0.x, uv0.y, color.r, color.g, color.b, color.a, mode},
                             {b.x, b.y, b.z, uv1.x, uv0.y, color.r, color.g, color.b, color.a, mode},
                             {c.x, c.y, c.z, uv1.x, uv1.y, color.r, color.g, color.b, color.a, mode},
                             {d.x, d.y, d.z, uv0.x, uv1.y, color.r, color.g, color.b, color.a, mode}};
    // Two triangles, a-b-c and a-c-d, share the diagonal from a to c.
    flat.insert(flat.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

void GlBackend::Impl::Rect2(glm::vec2 min, glm::vec2 max, glm::vec2 uv0, glm::vec2 uv1, const engine::Color& color,
                            float mode) {
    Quad({min.x, min.y, 0}, {max.x, min.y, 0}, {max.x, max.y, 0}, {min.x, max.y, 0}, uv0, uv1, color, mode);
}

// Draws what `flat` holds with the flat shader and empties it.
void GlBackend::Impl::FlushFlat(const glm::mat4& matrix, bool countAsUi) {
    // An empty batch costs no draw call, so callers may flush without checking first.
    if (flat.empty()) return;
    glUseProgram(flatProgram);
    glUniformMatrix4fv(flatMatrix, 1, GL_FALSE, glm::value_ptr(matrix));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, spriteTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glyphTexture);
    // Unit 0 is made active again so that later texture binds do not land on the glyph atlas's
    // unit.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(flat.size() * sizeof(FlatVertex)), flat.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(flat.size()));
    ++counters.drawCalls;
    if (countAsUi) ++counters.uiDrawCalls;
    // The vector keeps its capacity, so later batches of a similar size need no new allocation.
    flat.clear();
}

GlBackend::GlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlBackend::~GlBackend() = default;

std::unique_ptr<GlBackend> GlBackend::Create(bool gles, const sprites::SpriteAtlas& sprites,
                                             const text::FontLibrary& fonts, text::GlyphAtlas& glyphs) {
    auto impl = std::make_unique<Impl>(fonts, glyphs);
    impl->gles = gles;
    impl->sprites = &sprites;
    if (!impl->Build()) return nullptr;
    // glGetString may return null, which std::string cannot be built from, so null becomes an
    // empty text.
    auto glText = [](GLenum name) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        return std::string(text ? text : "");
    };
    const std::string renderer = glText(GL_RENDERER);
    const std::string version = glText(GL_VERSION);
    impl->deviceName = GlDeviceName(renderer);
    impl->shaderLevel = GlShaderLevel(version, renderer);
    engine::Debug::Log("gl: " + renderer + ", " + version + " (shader level " + std::to_string(impl->shaderLevel) +
                       ")");
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<GlBackend>(new GlBackend(std::move(impl)));
}

void GlBackend::SetViewport(int width, int height) {
    // A drawable of zero size is held at one pixel, so the sizes that later code allocates and
    // divides by are never zero.
    impl_->width = std::max(1, width);
    impl_->height = std::max(1, height);
}
int GlBackend::viewportWidth() const { return impl_->width; }
int GlBackend::viewportHeight() const { return impl_->height; }

void GlBackend::RequestCapture() {
    impl_->captureRequested = true;
    // A picture that was captured but not yet taken is given up in favour of the new request.
    impl_->captureReady = false;
}

bool GlBackend::TakeCapture(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!impl_->captureReady) return false;
    // Swapping avoids a copy and leaves the caller's old buffer here for reuse; the next capture
    // resizes it, so its contents and size do not matter.
    rgba.swap(impl_->capture);
    width = impl_->captureWidth;
    height = impl_->captureHeight;
    impl_->captureReady = false;
    return true;
}

const GlFrameCounters& GlBackend::lastFrame() const { return impl_->counters; }
void GlBackend::MeasureShadowPass(bool on) { impl_->measureShadowPass = on; }
const std::string& GlBackend::deviceName() const { return impl_->deviceName; }
int GlBackend::shaderLevel() const { return impl_->shaderLevel; }

// Copies only what lies outside brackets, counting depth so that nested ones are skipped whole. An
// unmatched closing bracket is kept as ordinary text.
std::string GlDeviceName(std::string_view renderer) {
    std::string name;
    int depth = 0;
    for (char c : renderer) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0)
            name.push_back(c);
    }
    // Blanks left where a bracket was, and at the ends.
    std::string out;
    for (char c : name) {
        // Drops leading blanks and joins runs of them: "A (x) B" is "A  B" after the first loop
        // and "A B" after this one.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

int GlShaderLevel(std::string_view version, std::string_view renderer) {
    std::string lower;
    for (char c : renderer) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    // The renderer is tested before the version, because a software rasteriser can report a high
    // GL version and would otherwise be given a high level.
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"}) {
        if (lower.find(soft) != std::string::npos) return 30;
    }
    const bool es = version.starts_with("OpenGL ES");
    const size_t digits = version.find_first_of("0123456789");
    if (digits == std::string_view::npos) return 30;
    int major = 0, minor = 0;
    size_t i = digits;
    for (; i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])); ++i)
        major = major * 10 + (version[i] - '0');
    if (i + 1 < version.size() && version[i] == '.' && std::isdigit(static_cast<unsigned char>(version[i + 1])))
        minor = version[i + 1] - '0';
    // Packs the version into two digits, using only the first digit after the dot: "4.6.0" gives
    // 46 and so level 45, while "OpenGL ES 3.0" gives 30, which reaches 35 only through the lower
    // ES threshold.
    const int v = std::min(major, 9) * 10 + minor;
    if (v >= (es ? 32 : 45)) return 45;
    if (v >= (es ? 30 : 33)) return 35;
    return 30;
}

void GlBackend::Submit(const RenderFrame& frame) {
    Impl& m = *impl_;
    ++m.frame;
    m.counters = {};
    glViewport(0, 0, m.width, m.height);
    // glClear obeys the depth mask, so depth writes must be on before anything clears the depth
    // buffer; the stencil mask below is set for the same reason.
    glDepthMask(GL_TRUE);
    if (frame.cameras.empty()) {
        // Nothing looks at the scene: show the sky, as a camera clearing to it would.
        const engine::Color sky = frame.settings ? frame.settings->skyColor : RenderSettings::Current().skyColor;
        glClearColor(sky.r, sky.g, sky.b, 1.0f);
        glStencilMask(0xFF);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    m.UploadAtlases();
    m.DrawShadowMap(frame);
    // Without a camera the sky was cleared straight onto the screen, so no offscreen picture is
    // begun that would later be scaled up over it.
    const bool downsampled = !frame.cameras.empty() && m.BeginSceneTarget(frame.sceneScale);
    m.DrawScene(frame);
    if (downsampled) m.EndSceneTarget();
    m.DrawInterface();
    m.DropUnused();
    // Read after the interface pass, so the capture holds the whole picture. The flag is lowered
    // here, which makes one request yield one capture.
    if (m.captureRequested) {
        m.captureRequested = false;
        const size_t row = size_t(m.width) * 4;
        std::vector<uint8_t> raw(row * size_t(m.height));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m.width, m.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // GL reads bottom row first; pictures are stored top row first.
        m.capture.resize(raw.size());
        // With a height of 3, output row 0 comes from raw row 2, row 1 from row 1 and row 2 from
        // row 0.
        for (int y = 0; y < m.height; ++y) {
            std::copy_n(raw.begin() + ptrdiff_t(size_t(m.height - 1 - y) * row), row,
                        m.capture.begin() + ptrdiff_t(size_t(y) * row));
        }
        // Blending can leave any alpha in the framebuffer; the stored picture is made opaque.
        for (size_t i = 3; i < m.capture.size(); i += 4) m.capture[i] = 255;
        m.captureWidth = m.width;
        m.captureHeight = m.height;
        m.captureReady = true;
    }
}

}  // namespace render
