#include "platform/render/gl/gl_backend.h"

// World texts and sprites in the scene pass: quads in the flat batch, placed by their object's
// transform and drawn by the camera's view with depth test and no depth write; and the stencil
// state every scene draw sets from its material.

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl/gl_backend_impl.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/sprites/sprite_atlas.h"

namespace render {
namespace {

// World glyphs are rendered at this many atlas pixels per em, sharp on a card seen close up.
constexpr int kWorldGlyphPixels = 64;

glm::vec3 At(const glm::mat4& m, glm::vec2 p) { return glm::vec3(m * glm::vec4(p, 0.0f, 1.0f)); }

}  // namespace

bool GlBackend::HasSprite(std::string_view name) const {
    return impl_->sprites && impl_->sprites->Find(name) != nullptr;
}

void GlBackend::Impl::DrawWorldText(const MeshDraw& d) {
    const auto& t = static_cast<const TextMesh&>(*d.renderer);
    const TextMesh::Layout& l = t.layout();
    WorldTextEntry& e = worldTexts[&t];
    e.lastFrame = frame;
    if (e.stamp != l.stamp || e.atlasResets != glyphs->resets()) {
        // Laying out may empty the atlas: what is batched so far is drawn from it first.
        FlushWorldFlat(sceneViewProjection);
        const text::PlacedText placed{l.codePoints,          l.lines, l.origins, l.fontSize, t.font, l.metrics,
                                      engine::Color::White()};
        e.quads.clear();
        if (!layout.AppendPlaced(placed, kWorldGlyphPixels, e.quads)) {
            // The atlas was emptied on the way: this text is laid out again into the fresh one.
            e.quads.clear();
            layout.AppendPlaced(placed, kWorldGlyphPixels, e.quads);
        }
        e.stamp = l.stamp;
        e.atlasResets = glyphs->resets();
    }
    const glm::mat4& m = d.localToWorld;
    for (const text::GlyphQuad& q : e.quads) {
        Quad(At(m, q.min), At(m, {q.max.x, q.min.y}), At(m, q.max), At(m, {q.min.x, q.max.y}), q.uvMin, q.uvMax,
             t.color, 1.0f);
    }
}

void GlBackend::Impl::DrawWorldSprite(const MeshDraw& d) {
    const auto& s = static_cast<const SpriteRenderer&>(*d.renderer);
    const sprites::SpriteRegion& r = SpriteFor(s.sprite);
    const glm::vec2 half = s.size * 0.5f;
    glm::vec2 uv0 = r.uvMin, uv1 = r.uvMax;
    if (s.flipX) std::swap(uv0.x, uv1.x);
    const glm::mat4& m = d.localToWorld;
    Quad(At(m, -half), At(m, {half.x, -half.y}), At(m, half), At(m, {-half.x, half.y}), uv0, uv1, s.color, 0.0f);
}

void GlBackend::Impl::FlushWorldFlat(const glm::mat4& viewProjection) {
    if (flat.empty()) return;
    // Glyphs may have been rendered into the atlas while the batch was filled.
    UploadAtlases();
    SetSceneBlending(true);
    FlushFlat(viewProjection, false);
    // The flat batch took texture units 0 and 1; the lit shader reads fog from 1.
    BindFogTextures();
    glUseProgram(meshProgram);
}

void GlBackend::Impl::SetSceneBlending(bool on) {
    if (on == sceneBlending) return;
    sceneBlending = on;
    if (on) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

void GlBackend::Impl::SetStencil(StencilUse use) {
    if (use == stencilState) return;
    stencilState = use;
    switch (use.mode) {
        case StencilMode::None: glDisable(GL_STENCIL_TEST); return;
        case StencilMode::Write:
            glEnable(GL_STENCIL_TEST);
            glStencilMask(0xFF);
            glStencilFunc(GL_ALWAYS, use.ref, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            return;
        case StencilMode::Test:
            glEnable(GL_STENCIL_TEST);
            glStencilMask(0x00);
            glStencilFunc(GL_EQUAL, use.ref, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            return;
    }
}

void GlBackend::Impl::BindFogTextures() {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fogHorizontalTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, fogVerticalTexture);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace render
