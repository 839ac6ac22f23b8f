#pragma once
// A camera: where the scene is seen from and how it maps onto the screen. It looks along its
// transform's forward (+z) with +y up, in the game's left-handed frame; the drawing backend
// converts to its own frame.
//
// Points: a viewport point is (x, y) in 0..1 across the camera's picture, bottom left (0, 0),
// and z the distance in metres in front of the camera (negative behind it). A screen point is
// the same in pixels of `Screen`. `Camera::main()` is the first enabled camera on an active
// object tagged "MainCamera".

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include <glm/glm.hpp>

#include "platform/engine/color.h"
#include "platform/engine/component.h"
#include "platform/render/bounds.h"
#include "platform/render/texture.h"

namespace render {

struct RenderRegistry;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
enum class DepthTextureMode { None, Depth, DepthNormals };
enum class RenderingPath { UsePlayerSettings, Forward, Deferred };
enum class CameraType { Game, SceneView, Preview };

class Camera : public engine::Component {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    bool orthographic = false;
    float fieldOfView = 60.0f;      // vertical, degrees
    float orthographicSize = 5.0f;  // half the picture's height in metres
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;  // cameras draw in order of depth, lowest first
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    engine::Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;  // layers it draws
    DepthTextureMode depthTextureMode = DepthTextureMode::None;
    RenderingPath renderingPath = RenderingPath::UsePlayerSettings;
    CameraType cameraType = CameraType::Game;
    std::shared_ptr<Texture2D> targetTexture;  // null: the screen
    bool allowHDR = true;
    bool allowMSAA = true;
    bool allowDynamicResolution = false;
    bool useOcclusionCulling = true;
    bool usePhysicalProperties = false;

    // Width over height: the screen's, unless set.
    float aspect() const;
    void SetAspect(float aspect);
    void ResetAspect() { aspectSet_ = false; }
    int pixelWidth() const;
    int pixelHeight() const;

    static Camera* main();
    static std::span<Camera* const> allCameras();
    static int allCamerasCount() { return int(allCameras().size()); }

    // Left-handed camera space (x right, y up, z forward), no scale.
    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 cameraToWorldMatrix() const;
    // Left-handed clip space with depth -1..1 between the near and far planes.
    glm::mat4 projectionMatrix() const;

    glm::vec3 WorldToViewportPoint(glm::vec3 world) const;
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    glm::vec3 ViewportToWorldPoint(glm::vec3 viewport) const;
    glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
    glm::vec3 ScreenToViewportPoint(glm::vec3 screen) const;
    glm::vec3 ViewportToScreenPoint(glm::vec3 viewport) const;
    // From the near plane through the point, unit direction.
    Ray ViewportPointToRay(glm::vec2 viewport) const;
    Ray ScreenPointToRay(glm::vec2 screen) const;

    // The six planes (near, far, left, right, bottom, top) as (normal, d), normals pointing in.
    std::array<glm::vec4, 6> FrustumPlanes() const;
    // Whether any part of the box may be inside the view.
    bool CanSee(const Bounds& worldBounds) const { return Intersects(FrustumPlanes(), worldBounds); }
    static bool Intersects(const std::array<glm::vec4, 6>& planes, const Bounds& worldBounds);

    void OnEnable() override;
    void OnDisable() override;

private:
    // Half the picture's size at one metre (perspective) or in metres (orthographic).
    glm::vec2 HalfExtent() const;

    float aspect_ = 16.0f / 9.0f;
    bool aspectSet_ = false;
    RenderRegistry* registry_ = nullptr;
};

}  // namespace render
