/*
 * Converts points between world, viewport and screen, builds the view and projection matrices, and
 * tests boxes against the view volume. The camera looks along +z of its transform, the visible
 * viewport runs from 0 to 1, and z passes through the conversions as depth in world units.
 * HalfExtent is the common base of the point conversions and rays. Enabled cameras sit in the
 * registry list that main and allCameras read.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/render/render_registry.h"
#include "platform/render/render_settings.h"

namespace render {

namespace {

constexpr float kMinDepth = 1e-6f;

// Keeps the divide by depth finite for a point on the camera's own plane.
float SafeDepth(float z) {
    if (std::fabs(z) >= kMinDepth) return z;
    // Keeps the sign, so a point just behind the camera does not jump in front; exact zero counts
    // as in front.
    return z < 0.0f ? -kMinDepth : kMinDepth;
}

}  // namespace

float Camera::aspect() const {
    if (aspectSet_) return aspect_;
    return float(pixelWidth()) / float(pixelHeight());
}

void Camera::SetAspect(float aspect) {
    if (!(aspect > 0.0f) || !std::isfinite(aspect)) return;
    aspect_ = aspect;
    aspectSet_ = true;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Screen::height(); }

Camera* Camera::main() {
    RenderRegistry* registry = RenderRegistry::Current();
    if (!registry) return nullptr;
    for (Camera* c : registry->cameras) {
        if (c->gameObject().CompareTag(kMainCameraTag)) return c;
    }
    return nullptr;
}

// A view into the registry's own list, so enabling or disabling a camera while walking it can
// invalidate the span.
std::span<Camera* const> Camera::allCameras() {
    RenderRegistry* registry = RenderRegistry::Current();
    if (!registry) return {};
    return registry->cameras;
}

glm::mat4 Camera::cameraToWorldMatrix() const {
    const engine::Transform& t = transform();
    return glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}

glm::mat4 Camera::worldToCameraMatrix() const { return glm::inverse(cameraToWorldMatrix()); }

// Half the visible width and height: at depth 1 for perspective, at any depth for orthographic. A
// 90 degree view with aspect 2 gives tan(45) = 1, hence (2, 1). The clamp avoids the tangent's
// blow-up at 180.
glm::vec2 Camera::HalfExtent() const {
    const float a = aspect();
    if (orthographic) return {orthographicSize * a, orthographicSize};
    const float halfHeight = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)) * 0.5f);
    return {halfHeight * a, halfHeight};
}

glm::mat4 Camera::projectionMatrix() const {
    const float n = std::max(nearClipPlane, 0.01f);
    const float f = std::max(farClipPlane, n + 0.01f);
    const glm::vec2 h = HalfExtent();
    if (orthographic) {
        // Nothing is divided by depth here, so the near plane may be zero or negative and is used
        // unclamped.
        return glm::orthoLH_NO(-h.x, h.x, -h.y, h.y, nearClipPlane, std::max(farClipPlane, nearClipPlane + 0.01f));
    }
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)), aspect(), n, f);
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 world) const {
    const engine::Transform& t = transform();
    const glm::vec3 local = glm::inverse(t.rotation()) * (world - t.position());
    const glm::vec2 h = HalfExtent();
    if (orthographic) return {0.5f + 0.5f * local.x / h.x, 0.5f + 0.5f * local.y / h.y, local.z};
    const float z = SafeDepth(local.z);
    // With half extent (1, 1), local (1, 0, 2) gives x = 0.5 + 0.5 * 1 / 2 = 0.75. The returned z
    // is the real depth, negative behind the camera.
    return {0.5f + 0.5f * local.x / (h.x * z), 0.5f + 0.5f * local.y / (h.y * z), local.z};
}

// Undoes WorldToViewportPoint; z is depth along forward, not distance from the camera. In
// perspective a depth of 0 gives the camera's position whatever x and y are.
glm::vec3 Camera::ViewportToWorldPoint(glm::vec3 viewport) const {
    const engine::Transform& t = transform();
    const glm::vec2 h = HalfExtent();
    const float sx = (viewport.x - 0.5f) * 2.0f * h.x;
    const float sy = (viewport.y - 0.5f) * 2.0f * h.y;
    const glm::vec3 local =
        orthographic ? glm::vec3(sx, sy, viewport.z) : glm::vec3(sx * viewport.z, sy * viewport.z, viewport.z);
    return t.position() + t.rotation() * local;
}

glm::vec3 Camera::ScreenToViewportPoint(glm::vec3 screen) const {
    return {screen.x / float(pixelWidth()), screen.y / float(pixelHeight()), screen.z};
}

glm::vec3 Camera::ViewportToScreenPoint(glm::vec3 viewport) const {
    return {viewport.x * float(pixelWidth()), viewport.y * float(pixelHeight()), viewport.z};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(glm::vec2 viewport) const {
    const engine::Transform& t = transform();
    if (orthographic) {
        return {ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane}), t.forward()};
    }
    const glm::vec2 h = HalfExtent();
    const glm::vec3 through((viewport.x - 0.5f) * 2.0f * h.x, (viewport.y - 0.5f) * 2.0f * h.y, 1.0f);
    Ray ray;
    // through lies at depth 1, so scaling it by nearClipPlane puts the origin on the near plane.
    ray.origin = t.position() + t.rotation() * (through * nearClipPlane);
    ray.direction = glm::normalize(t.rotation() * through);
    return ray;
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    const glm::vec3 v = ScreenToViewportPoint({screen.x, screen.y, 0.0f});
    return ViewportPointToRay({v.x, v.y});
}

std::array<glm::vec4, 6> Camera::FrustumPlanes() const {
    const glm::mat4 m = projectionMatrix() * worldToCameraMatrix();
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    // A point is inside when x, y and z lie between -w and w in clip space; each of those limits,
    // written with matrix rows, is a plane whose value is not negative inside. Order: near, far,
    // left, right, bottom, top.
    std::array<glm::vec4, 6> planes = {row(3) + row(2), row(3) - row(2), row(3) + row(0),
                                       row(3) - row(0), row(3) + row(1), row(3) - row(1)};
    for (glm::vec4& p : planes) {
        const float length = glm::length(glm::vec3(p));
        if (length > 0.0f) p /= length;
    }
    return planes;
}

// False is certain, true is not: a box outside near an edge of the view can still pass all the
// planes.
bool Camera::Intersects(const std::array<glm::vec4, 6>& planes, const Bounds& worldBounds) {
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        // The corner of the box furthest along the plane's inward normal.
        const glm::vec3 corner = worldBounds.center + worldBounds.extents * glm::sign(n);
        if (glm::dot(n, corner) + p.w < 0.0f) return false;
    }
    return true;
}

void Camera::OnEnable() {
    // Remembered so that OnDisable leaves the same registry, even if Current has changed by then.
    registry_ = RenderRegistry::Current();
    if (registry_) RenderRegistry::Enlist(registry_->cameras, this);
}

void Camera::OnDisable() {
    if (registry_) RenderRegistry::Delist(registry_->cameras, this);
    registry_ = nullptr;
}

}  // namespace render
