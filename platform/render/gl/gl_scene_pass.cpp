/*
 * Draws each camera's share of the frame with the mesh program, breaking off to flush batched flat
 * quads. SetGlobals fills the per-camera uniforms, then the draw list is walked in its given
 * order, and each mesh is uploaded if needed, given its material and drawn. World text and sprites
 * gather in a batch that must be flushed before anything changes the state they were queued under.
 * The blending and stencil members mirror GL's state and are reset with it for each camera.
 */
#include "platform/render/gl/gl_backend.h"

// The scene pass, per camera: clear to the sky or background colour, the track's look and the
// sun in the lit shader's globals, opaque meshes, instanced meshes, transparent meshes back to
// front, then particles.

#include <span>
#include <string>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "platform/render/camera.h"
#include "platform/render/gl/gl_backend_impl.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace render {
namespace {

// The game's frame is left-handed; GL's clip space does not care, but the winding of front
// faces flips, so faces are drawn from both sides rather than culled.
glm::mat4 ViewProjection(const CameraView& view) { return view.projection * view.view; }

// The sun named in the settings wins; otherwise the first directional light in the frame's list is
// taken. Null means the frame has no sun, which both callers handle.
const Light* FrameSun(const RenderFrame& f) {
    const RenderSettings& rs = f.settings ? *f.settings : RenderSettings::Current();
    if (const Light* sun = rs.sun.Get()) return sun;
    for (const Light* l : f.lights) {
        if (l->type == LightType::Directional) return l;
    }
    return nullptr;
}

}  // namespace

// Returns a unit vector pointing the way the light travels; the fragment shader negates it to face
// the sun.
glm::vec3 GlBackend::Impl::SunDirection(const RenderFrame& f) {
    const Light* sun = FrameSun(f);
    // Without a sun SetGlobals sends black as its colour, yet this default still matters: the
    // shader fades the shadow tint by the angle to this direction.
    const glm::vec3 dir = sun ? sun->direction() : glm::vec3(0.3f, -1.0f, 0.4f);
    const float len = glm::length(dir);
    // A zero direction would divide by zero and spread NaN through the lighting, so it becomes
    // straight down.
    return len > 0.0f ? dir / len : glm::vec3(0, -1, 0);
}

// Finds a shared owner so the upload can outlive a frame in which it is not drawn. The renderer's
// shared mesh counts only if it is the very mesh being drawn; otherwise the entry is tracked by
// raw pointer. The draw's mesh must not be null, which DrawMesh checks first.
GlBackend::Impl::MeshEntry* GlBackend::Impl::UploadFor(const MeshDraw& d) {
    std::shared_ptr<const Mesh> owner;
    if (const auto* mr = dynamic_cast<const MeshRenderer*>(d.renderer)) owner = mr->sharedMesh();
    if (owner.get() != d.mesh) owner.reset();
    return Upload(*d.mesh, owner);
}

void GlBackend::Impl::SetGlobals(const RenderFrame& f, const CameraView& view) {
    const RenderSettings& rs = f.settings ? *f.settings : RenderSettings::Current();
    const PropertySheet& g = f.globals ? *f.globals : Shader::globals();
    // glUniform calls act on the program in use, so this comes before all of them.
    glUseProgram(meshProgram);
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(ViewProjection(view)));
    // The inverse view matrix maps camera space to world space, so its fourth column is the
    // camera's position. The shader measures fog distance from it.
    const glm::vec3 cameraPos = glm::vec3(glm::inverse(view.view)[3]);
    glUniform3fv(u.cameraPosition, 1, glm::value_ptr(cameraPos));
    const glm::vec3 sunDir = SunDirection(f);
    glm::vec3 sunColor(0.0f);
    if (const Light* sun = FrameSun(f)) {
        const engine::Color c = sun->finalColor();
        sunColor = {c.r, c.g, c.b};
    }
    glUniform3fv(u.sunDirection, 1, glm::value_ptr(sunDir));
    glUniform3fv(u.sunColor, 1, glm::value_ptr(sunColor));
    const engine::Color a = rs.ambientLight * rs.ambientIntensity;
    glUniform3f(u.ambient, a.r, a.g, a.b);
    const int tint = Shader::PropertyToID("_ColorTint");
    const int shadowTintId = Shader::PropertyToID("_ShadowTint");
    // The defaults change nothing: a white tint multiplies by one and a black shadow tint adds
    // zero.
    const glm::vec4 colorTint = g.GetVector(tint, glm::vec4(1.0f));
    const glm::vec4 shadowTint = g.GetVector(shadowTintId, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    glUniform4fv(u.colorTint, 1, glm::value_ptr(colorTint));
    glUniform4fv(u.shadowTint, 1, glm::value_ptr(shadowTint));
    // The number is compared directly in the fragment shader, where 0 is no fog, 1 linear, 2
    // exponential and 3 exponential squared. The enum's values have to stay in step with it.
    glUniform1i(u.fogMode, rs.fog ? int(rs.fogMode) : 0);
    glUniform1f(u.fogDensity, rs.fogDensity);
    glUniform1f(u.fogStart, rs.fogStartDistance);
    glUniform1f(u.fogEnd, rs.fogEndDistance);
    glUniform4f(u.fogColor, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b, rs.fogColor.a);
    // Both look-ups may upload, which binds on the active unit, so they are finished before the
    // fog units are bound.
    const GLuint fogH = Texture(g.GetTexture(Shader::PropertyToID("_FogHorizontal")));
    const GLuint fogV = Texture(g.GetTexture(Shader::PropertyToID("_FogVertical")));
    glUniform1i(u.hasFogHorizontal, fogH ? 1 : 0);
    glUniform1i(u.hasFogVertical, fogV ? 1 : 0);
    fogHorizontalTexture = fogH;
    fogVerticalTexture = fogV;
    BindFogTextures();
    // x is the height below which the low fog starts, y the depth over which it builds up and z
    // its strength. The default strength of 0 leaves the picture unchanged even when a vertical
    // fog texture is set.
    const glm::vec4 fogY = g.GetVector(Shader::PropertyToID("_FogY"), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    glUniform4fv(u.fogY, 1, glm::value_ptr(fogY));
    glUniform1f(u.fogBlurYbyX, g.GetFloat(Shader::PropertyToID("_FogBlurYbyX")));
    glUniformMatrix4fv(u.lightViewProjection, 1, GL_FALSE, glm::value_ptr(shadow.viewProjection));
    // The width of one shadow map texel in world units: the map spans twice the half extent. The
    // shader scales its offset along the normal by this.
    glUniform1f(u.shadowTexel, 2.0f * ShadowMap::kHalfExtent / float(ShadowMap::kSize));
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, shadow.drawn ? shadow.depth : 0);
    // Unit 0 is made active again so that a texture uploaded by a later SetMaterial does not
    // replace the fog or shadow binding.
    glActiveTexture(GL_TEXTURE0);
}

// Material values with the draw's block laid over them.
void GlBackend::Impl::SetMaterial(const Material& m, const MaterialPropertyBlock* block) {
    // The ids are looked up on the first call and kept, as this runs for every draw.
    static const int kColor = Shader::PropertyToID("_Color");
    static const int kColorR = Shader::PropertyToID("_ColorR");
    static const int kColorG = Shader::PropertyToID("_ColorG");
    static const int kColorB = Shader::PropertyToID("_ColorB");
    static const int kOpacity = Shader::PropertyToID("_Opacity");
    static const int kCutoff = Shader::PropertyToID("_Cutoff");
    static const int kMainTex = Shader::PropertyToID("_MainTex");
    const PropertySheet& p = m.properties();
    const PropertySheet* b = block ? &block->properties() : nullptr;
    // A block value counts only if its type matches; otherwise the material's value is used, and
    // the fallback after that.
    auto vec = [&](int id, glm::vec4 fallback) {
        if (b && b->Find(id) && b->Find(id)->type == PropertyType::Vector) return b->GetVector(id);
        return p.GetVector(id, fallback);
    };
    auto num = [&](int id, float fallback) {
        if (b && b->Find(id) && b->Find(id)->type == PropertyType::Float) return b->GetFloat(id);
        return p.GetFloat(id, fallback);
    };
    glUniform4fv(u.color, 1, glm::value_ptr(vec(kColor, glm::vec4(1.0f))));
    // Any one of the three turns recolouring on, and a missing one falls back to its own pure
    // channel. With only _ColorR set, to blue, a vertex colour of (1, 0.5, 0) becomes (0, 0.5, 1).
    const bool recolor = p.Has(kColorR) || p.Has(kColorG) || p.Has(kColorB) ||
                         (b && (b->Has(kColorR) || b->Has(kColorG) || b->Has(kColorB)));
    glUniform1i(u.recolor, recolor ? 1 : 0);
    if (recolor) {
        glUniform4fv(u.colorR, 1, glm::value_ptr(vec(kColorR, glm::vec4(1, 0, 0, 1))));
        glUniform4fv(u.colorG, 1, glm::value_ptr(vec(kColorG, glm::vec4(0, 1, 0, 1))));
        glUniform4fv(u.colorB, 1, glm::value_ptr(vec(kColorB, glm::vec4(0, 0, 1, 1))));
    }
    static const int kColorBleed = Shader::PropertyToID("_ColorBleedRGB");
    static const int kLightMapEffect = Shader::PropertyToID("_LightMapEffect");
    static const int kLightMapAttenuation = Shader::PropertyToID("_LightMapAttenuation");
    glUniform3fv(u.colorBleed, 1, glm::value_ptr(glm::vec3(vec(kColorBleed, glm::vec4(0.0f)))));
    glUniform1f(u.lightMapEffect, num(kLightMapEffect, 1.0f));
    glUniform1f(u.lightMapAttenuation, num(kLightMapAttenuation, 1.0f));
    glUniform1f(u.opacity, num(kOpacity, 1.0f));
    glUniform1f(u.cutoff, num(kCutoff, 0.0f));
    // A block without a texture leaves the material's own in place.
    std::shared_ptr<Texture2D> tex = b ? b->GetTexture(kMainTex) : nullptr;
    if (!tex) tex = p.GetTexture(kMainTex);
    // Fetched before the bind below because an upload binds as it goes.
    const GLuint id = Texture(tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, id);
    glUniform1i(u.hasTexture, id ? 1 : 0);
    // Lighting is decided by the shader's name: any name containing "Unlit", in that exact case,
    // skips it.
    glUniform1i(u.lit, m.shaderName.find("Unlit") == std::string::npos ? 1 : 0);
}

// Expects the mesh program in use with its globals set, since only the per-draw uniforms are
// written here.
void GlBackend::Impl::DrawMesh(const MeshDraw& d) {
    if (d.shadowsOnly || !d.mesh || !d.material) return;
    MeshEntry* e = UploadFor(d);
    // The check follows the upload because the submesh table is filled there. An index out of
    // range or an empty submesh draws nothing, though the mesh still counts as used this frame.
    if (d.subMesh < 0 || size_t(d.subMesh) >= e->subMeshes.size() || e->subMeshes[size_t(d.subMesh)].second == 0)
        return;
    SetMaterial(*d.material, d.block);
    // A draw with no renderer receives shadows; one with a renderer follows its setting.
    glUniform1i(u.shadows, shadow.drawn && (!d.renderer || d.renderer->receiveShadows) ? 1 : 0);
    glUniform1i(u.instanced, 0);
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(d.localToWorld));
    glBindVertexArray(e->vao);
    const auto [first, count] = e->subMeshes[size_t(d.subMesh)];
    // With an index buffer bound, GL takes the last argument as a byte offset, hence the
    // multiplication by the index size.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(first * sizeof(uint32_t)));
    ++counters.drawCalls;
    ++counters.meshDraws;
}

void GlBackend::Impl::DrawInstanced(const InstancedDraw& d) {
    if (!d.mesh || !d.material || d.matrices.empty()) return;
    // No owner is passed, so a mesh known only from instanced draws loses its upload in the first
    // frame that does not draw it.
    MeshEntry* e = Upload(*d.mesh, nullptr);
    if (d.subMesh < 0 || size_t(d.subMesh) >= e->subMeshes.size() || e->subMeshes[size_t(d.subMesh)].second == 0)
        return;
    static const int kColor = Shader::PropertyToID("_Color");
    const std::span<const glm::vec4> colors =
        d.block ? d.block->properties().GetVectorArray(kColor) : std::span<const glm::vec4>();
    instanceData.clear();
    for (size_t i = 0; i < d.matrices.size(); ++i) {
        const float* m = glm::value_ptr(d.matrices[i]);
        // glm stores matrices by column, so the 16 floats fall straight into the four column
        // attributes. The colour must follow at once to keep the 20-float step that Upload
        // declared.
        instanceData.insert(instanceData.end(), m, m + 16);
        // Instances beyond the end of the colour array are white, which leaves the vertex colour
        // as it is.
        const glm::vec4 c = i < colors.size() ? colors[i] : glm::vec4(1.0f);
        instanceData.insert(instanceData.end(), {c.r, c.g, c.b, c.a});
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Replaces the whole buffer for each instanced draw. The mesh vertex arrays refer to it by
    // name, so their attribute pointers stay valid whatever its new size.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData.size() * sizeof(float)), instanceData.data(), GL_STREAM_DRAW);
    SetMaterial(*d.material, d.block);
    glUniform1i(u.shadows, shadow.drawn ? 1 : 0);
    glUniform1i(u.instanced, 1);
    glBindVertexArray(e->vao);
    const auto [first, count] = e->subMeshes[size_t(d.subMesh)];
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(first * sizeof(uint32_t)),
                            GLsizei(d.matrices.size()));
    ++counters.drawCalls;
    ++counters.instancedDraws;
}

void GlBackend::Impl::DrawParticles(const RenderFrame& f, const CameraView& view) {
    if (f.particleSystems.empty()) return;
    // Camera-facing quads: the view's right and up axes in world space.
    const glm::mat4 inv = glm::inverse(view.view);
    // The first two columns of the inverse view are the camera's right and up in world space.
    const glm::vec3 right = glm::vec3(inv[0]);
    const glm::vec3 up = glm::vec3(inv[1]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Particles are still tested against the scene's depth but do not write it, so overlapping
    // soft quads do not cut one another out.
    glDepthMask(GL_FALSE);
    for (const ParticleSystem* ps : f.particleSystems) {
        for (const Particle& p : ps->particles()) {
            const glm::vec3 r = right * (p.size * 0.5f);
            const glm::vec3 u2 = up * (p.size * 0.5f);
            // The corners run around the quad with UVs from 0 to 1, and mode 2 makes the flat
            // shader draw a round spot inside it.
            Quad(p.position - r - u2, p.position + r - u2, p.position + r + u2, p.position - r + u2, {0, 0}, {1, 1},
                 p.color, 2.0f);
        }
        // Flushed once per system, so systems blend over one another in list order.
        FlushFlat(ViewProjection(view), false);
    }
    // Leaves GL as DrawScene's tracked state has it: depth writes on and blending off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlBackend::Impl::DrawScene(const RenderFrame& f) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    // Every frame starts without masks, whatever its cameras clear.
    glDisable(GL_STENCIL_TEST);
    // glClear obeys the stencil write mask, so a mask left narrower by an earlier draw would keep
    // old bits alive.
    glStencilMask(0xFF);
    glClear(GL_STENCIL_BUFFER_BIT);
    for (size_t ci = 0; ci < f.cameras.size(); ++ci) {
        const CameraView& view = f.cameras[ci];
        GLbitfield clear = 0;
        // A view without a camera is cleared as if it asked for a sky.
        const CameraClearFlags flags = view.camera ? view.camera->clearFlags : CameraClearFlags::Skybox;
        // Other flags keep the colour, so that camera draws over the picture made by the ones
        // before it.
        if (flags == CameraClearFlags::Skybox || flags == CameraClearFlags::SolidColor) {
            glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, 1.0f);
            clear |= GL_COLOR_BUFFER_BIT;
        }
        // The stencil goes with the depth: a camera that starts its depth afresh starts its masks too.
        if (flags != CameraClearFlags::Nothing) clear |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        // These resets come before the clear because the depth and stencil masks limit what it can
        // wipe. The members are set along with GL so that later changes start from a true record.
        sceneBlending = false;
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        stencilState = {};
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        if (clear) glClear(clear);
        SetGlobals(f, view);
        const glm::mat4 viewProjection = ViewProjection(view);
        sceneViewProjection = viewProjection;
        // Draws arrive in queue order, opaque and see-through alike, each setting its own
        // blending and stencil; instanced draws (grass, opaque cut-outs) go once, before the
        // first see-through queue.
        bool instancedDrawn = false;
        // Called from two places, but the flag lets it run once per camera. It flushes first, as
        // the waiting quads were queued under the old stencil and blending.
        auto drawInstanced = [&] {
            if (instancedDrawn) return;
            instancedDrawn = true;
            FlushWorldFlat(viewProjection);
            SetStencil({});
            SetSceneBlending(false);
            for (const InstancedDraw& inst : f.instanced) DrawInstanced(inst);
        };
        for (const MeshDraw& d : f.draws) {
            if (d.cameraIndex != int(ci)) continue;
            // Position in the order is judged by orderQueue, while blending further down goes by
            // the draw's own queue; the two can differ.
            if (d.orderQueue >= kFirstTransparentQueue) drawInstanced();
            // Quads already waiting belong to the old stencil state, so they go out before it
            // changes.
            if (!(d.stencil == stencilState)) FlushWorldFlat(viewProjection);
            SetStencil(d.stencil);
            switch (d.kind) {
                case DrawKind::Mesh:
                    // Leaves before the flush, so a mesh that only casts shadows does not split a
                    // batch.
                    if (d.shadowsOnly) break;
                    // Text and sprites queued earlier must reach the screen before this mesh to
                    // keep the order.
                    FlushWorldFlat(viewProjection);
                    SetSceneBlending(d.queue >= kFirstTransparentQueue);
                    DrawMesh(d);
                    glUseProgram(meshProgram);
                    break;
                case DrawKind::Text: DrawWorldText(d); break;
                case DrawKind::Sprite: DrawWorldSprite(d); break;
            }
        }
        // Sends whatever the last text or sprite draws left waiting.
        FlushWorldFlat(viewProjection);
        // Covers a camera that had no see-through draw to trigger the instanced ones.
        drawInstanced();
        SetStencil({});
        SetSceneBlending(false);
        DrawParticles(f, view);
    }
}

}  // namespace render
