#include "platform/render/gl/gl_backend.h"

// The shadow pass: hard sun shadows from one depth map. The map covers a square of ground that
// follows the first camera (centred a little ahead of it along its view) and moves in whole
// texels, so standing shadows do not shimmer as the camera glides. The casters are the first
// camera's opaque draws whose renderer casts shadows; the track's ground does not.

#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/log.h"
#include "platform/render/gl/gl_backend_impl.h"
#include "platform/render/renderer.h"

namespace render {
namespace {

// A view from the sun onto `centre`, its square moved so the centre falls on a whole texel.
glm::mat4 SunViewProjection(glm::vec3 sunDirection, glm::vec3 centre) {
    const float half = ShadowMap::kHalfExtent;
    const float range = ShadowMap::kDepthRange;
    const glm::vec3 up = std::fabs(sunDirection.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(centre - sunDirection * (range * 0.5f), centre, up);
    const float texel = 2.0f * half / float(ShadowMap::kSize);
    const glm::vec4 c = view * glm::vec4(centre, 1.0f);
    const glm::vec2 snapped = glm::floor(glm::vec2(c) / texel) * texel;
    view = glm::translate(glm::mat4(1.0f), glm::vec3(snapped - glm::vec2(c), 0.0f)) * view;
    return glm::ortho(-half, half, -half, half, 0.0f, range) * view;
}

}  // namespace

bool GlBackend::Impl::BuildShadowMap() {
    glGenTextures(1, &shadow.depth);
    glBindTexture(GL_TEXTURE_2D, shadow.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, ShadowMap::kSize, ShadowMap::kSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Unfiltered: each look-up is one texel, in or out of shadow.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &shadow.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow.depth, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        engine::Debug::LogWarning("gl: the shadow map cannot be drawn on this device; shadows stay off");
        FreeShadowMap();
        shadowsUnavailable = true;
    }
    return complete;
}

void GlBackend::Impl::FreeShadowMap() {
    glDeleteFramebuffers(1, &shadow.fbo);
    glDeleteTextures(1, &shadow.depth);
    shadow.fbo = shadow.depth = 0;
}

void GlBackend::Impl::DrawShadowMap(const RenderFrame& f) {
    shadow.drawn = false;
    if (!f.shadows || f.cameras.empty() || shadowsUnavailable) return;
    if (!shadow.fbo && !BuildShadowMap()) return;
    const CameraView& view = f.cameras.front();
    const glm::mat4 cameraToWorld = glm::inverse(view.view);
    const glm::vec3 eye(cameraToWorld[3]);
    // The view is left-handed: the camera looks along its +z.
    const glm::vec3 forward = glm::normalize(glm::vec3(cameraToWorld * glm::vec4(0, 0, 1, 0)));
    shadow.viewProjection = SunViewProjection(SunDirection(f), eye + forward * ShadowMap::kAhead);
    if (measureShadowPass) glFinish();
    const auto started = std::chrono::steady_clock::now();

    glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
    glViewport(0, 0, ShadowMap::kSize, ShadowMap::kSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadow.program);
    glUniformMatrix4fv(shadow.lightViewProjection, 1, GL_FALSE, glm::value_ptr(shadow.viewProjection));
    glUniform1i(shadow.instanced, 0);
    for (const MeshDraw& d : f.draws) {
        if (d.cameraIndex != 0 || !d.mesh || !d.renderer || d.queue >= kFirstTransparentQueue) continue;
        if (d.renderer->shadowCastingMode == ShadowCastingMode::Off) continue;
        MeshEntry* e = UploadFor(d);
        if (d.subMesh < 0 || size_t(d.subMesh) >= e->subMeshes.size()) continue;
        const auto [first, count] = e->subMeshes[size_t(d.subMesh)];
        if (count == 0) continue;
        glUniformMatrix4fv(shadow.model, 1, GL_FALSE, glm::value_ptr(d.localToWorld));
        glBindVertexArray(e->vao);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(first * sizeof(uint32_t)));
        ++counters.drawCalls;
        ++counters.shadowCasters;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (measureShadowPass) {
        glFinish();
        counters.shadowPassMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    shadow.drawn = true;
}

}  // namespace render
