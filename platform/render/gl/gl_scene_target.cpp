/*
 * Manages an optional smaller framebuffer for the scene. BeginSceneTarget creates or resizes it on
 * demand and redirects drawing into it; EndSceneTarget copies its colour to the screen and
 * restores the full viewport. The end call belongs only after a begin that returned true, because
 * false means drawing was not redirected.
 */
#include "platform/render/gl/gl_backend.h"

// The downsampled scene: the cameras draw into an offscreen picture of the scaled size, which
// is then stretched over the screen (bilinear) before the interface is drawn at full size. It has
// a stencil beside its depth, as the screen has, for masked draws.

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/render/gl/gl_backend_impl.h"

namespace render {

// Safe to call before anything exists, as GL ignores name 0. Clearing the struct makes the next
// begin build it anew.
void GlBackend::Impl::FreeSceneTarget() {
    glDeleteFramebuffers(1, &sceneTarget.fbo);
    glDeleteTextures(1, &sceneTarget.color);
    glDeleteRenderbuffers(1, &sceneTarget.depth);
    sceneTarget = {};
}

bool GlBackend::Impl::BeginSceneTarget(float scale) {
    counters.sceneWidth = width;
    counters.sceneHeight = height;
    // Written as a negated comparison so that NaN, like a scale of 1 or more, means full
    // resolution.
    if (!(scale < 1.0f) || sceneTargetUnavailable) return false;
    // At scale 0.75 a width of 1920 becomes 1440; a width of 3 at 0.1 rounds to 0 and is raised to
    // 1.
    const int w = std::max(1, int(std::lround(float(width) * scale)));
    const int h = std::max(1, int(std::lround(float(height) * scale)));
    if (sceneTarget.fbo == 0 || sceneTarget.width != w || sceneTarget.height != h) {
        FreeSceneTarget();
        glGenTextures(1, &sceneTarget.color);
        glBindTexture(GL_TEXTURE_2D, sceneTarget.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenRenderbuffers(1, &sceneTarget.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneTarget.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glGenFramebuffers(1, &sceneTarget.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTarget.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneTarget.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            engine::Debug::LogWarning(
                "gl: cannot draw the scene offscreen on this device; it stays at full resolution");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            FreeSceneTarget();
            // Remembered so that later frames neither try again nor repeat the warning.
            sceneTargetUnavailable = true;
            return false;
        }
        // The size is recorded only once the framebuffer is complete, after FreeSceneTarget has
        // cleared the old one.
        sceneTarget.width = w;
        sceneTarget.height = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget.fbo);
    glViewport(0, 0, w, h);
    // Overwrites the full size set at the top, so the counters report the resolution really drawn.
    counters.sceneWidth = w;
    counters.sceneHeight = h;
    return true;
}

void GlBackend::Impl::EndSceneTarget() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneTarget.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Only colour is copied; depth and stencil stay behind, and GL allows linear filtering for
    // colour alone.
    glBlitFramebuffer(0, 0, sceneTarget.width, sceneTarget.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
}

}  // namespace render
