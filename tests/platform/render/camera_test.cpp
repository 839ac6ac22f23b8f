/*
 * Checks the camera's mappings between world, viewport and screen, its rays, its view culling and
 * the choice of the main camera. Most tests share one camera with a 90 degree view and an aspect
 * of 2, so at depth d the view reaches d up and down and 2d to each side. Objects are created
 * through static calls that find the current engine, so a test declares its Engine before it makes
 * a camera.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/render/camera.h"
#include "platform/render/render_settings.h"

using namespace render;
using engine::Engine;
using engine::GameObject;

namespace {

void ExpectVec(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The run camera: 10 m to the car's right, looking back along -x at the track.
Camera& SideCamera() {
    GameObject& object = GameObject::Create("RunCamera");
    // Unrotated, the camera looks along +z; the turn of -90 degrees about y points it along -x, so
    // the depth of a point is 10 - x.
    object.transform().SetPositionAndRotation({10, 1, 0}, engine::Quat::Euler(0, -90, 0));
    Camera& camera = object.AddComponent<Camera>();
    camera.fieldOfView = 90.0f;  // tan(45) = 1: easy numbers
    // Fixes the aspect by hand, so the results do not depend on the screen size until ResetAspect
    // is called.
    camera.SetAspect(2.0f);
    return camera;
}

// In viewport, x and y run from 0 at the left and bottom to 1 at the right and top, and z is the
// depth in world units. The point {5, 1, -10} has depth 5 and half width 10, so it lies on the
// left edge, x = 0.
struct ViewportCase {
    glm::vec3 world;
    glm::vec3 viewport;
};
class SideCameraViewport : public testing::TestWithParam<ViewportCase> {};

TEST_P(SideCameraViewport, MapsWorldPointsAndBack) {
    Engine engine;
    Camera& camera = SideCamera();
    const auto [world, viewport] = GetParam();
    ExpectVec(camera.WorldToViewportPoint(world), viewport);
    // Only points in front are mapped back; at depth 0 the view has no width, so the way back is
    // not defined.
    if (viewport.z > 0.0f) ExpectVec(camera.ViewportToWorldPoint(viewport), world);
    // The projection matrix agrees with the direct mapping for points in front.
    if (viewport.z > camera.nearClipPlane) {
        // Dividing by w gives coordinates from -1 to 1, and * 0.5 + 0.5 moves them to the
        // viewport's 0 to 1.
        const glm::vec4 clip = camera.projectionMatrix() * camera.worldToCameraMatrix() * glm::vec4(world, 1.0f);
        EXPECT_NEAR(clip.x / clip.w * 0.5f + 0.5f, viewport.x, 1e-4f);
        EXPECT_NEAR(clip.y / clip.w * 0.5f + 0.5f, viewport.y, 1e-4f);
    }
}

// Looking along -x, the camera's right is +z (forward along the track).
INSTANTIATE_TEST_SUITE_P(Render, SideCameraViewport,
                         testing::Values(ViewportCase{{0, 1, 0}, {0.5f, 0.5f, 10}},
                                         ViewportCase{{0, 1, 20}, {1.0f, 0.5f, 10}},  // half width: 2 × 10 m
                                         ViewportCase{{0, 11, 0}, {0.5f, 1.0f, 10}},  // half height: 10 m
                                         ViewportCase{{5, 1, -10}, {0.0f, 0.5f, 5}},
                                         ViewportCase{{20, 1, 0}, {0.5f, 0.5f, -10}},  // behind the camera
                                         ViewportCase{{10, 1, 0}, {0.5f, 0.5f, 0}}));  // on the camera: finite

TEST(Camera, ScreenPointsScaleTheViewportByTheScreen) {
    Engine engine;
    Screen::SetResolution(800, 400);
    Camera& camera = SideCamera();
    // Drops the fixed aspect in favour of the screen's, 800 / 400 = 2, so the numbers of the
    // shared camera still hold.
    camera.ResetAspect();
    EXPECT_FLOAT_EQ(camera.aspect(), 2.0f);
    ExpectVec(camera.WorldToScreenPoint({0, 1, 20}), {800, 200, 10});
    // Pixel (400, 400) is viewport (0.5, 1), the middle of the top edge; at depth 10 that is 10
    // above the camera's height of 1.
    ExpectVec(camera.ScreenToWorldPoint({400, 400, 10}), {0, 11, 0});
    // Sizes below 1 are raised to 1, which keeps width / height from dividing by zero.
    Screen::SetResolution(0, -5);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
}

TEST(Camera, ScreenPointRayStartsOnTheNearPlaneAndPassesThroughThePoint) {
    Engine engine;
    Camera& camera = SideCamera();
    const glm::vec3 target(-3, 4, 7);
    const glm::vec3 screen = camera.WorldToScreenPoint(target);
    const Ray ray = camera.ScreenPointToRay({screen.x, screen.y});
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    EXPECT_NEAR(camera.WorldToViewportPoint(ray.origin).z, camera.nearClipPlane, 1e-4f);
    // The direction is a unit vector, so this dot product is the distance along the ray to the
    // point nearest the target. That point equals the target only if the ray passes through it.
    const float along = glm::dot(target - ray.origin, ray.direction);
    ExpectVec(ray.GetPoint(along), target, 1e-3f);

    camera.orthographic = true;
    camera.orthographicSize = 3.0f;
    ExpectVec(camera.WorldToViewportPoint({0, 4, 6}), {1.0f, 1.0f, 10});  // 6 = size × aspect
    // In an orthographic view the rays are parallel, so the offset to the top right corner shows
    // in the origin and the direction stays -x.
    const Ray straight = camera.ViewportPointToRay({1.0f, 1.0f});
    ExpectVec(straight.direction, {-1, 0, 0});
    ExpectVec(straight.origin, {10 - camera.nearClipPlane, 4, 6});
}

TEST(Camera, FrustumKeepsWhatIsInViewOnly) {
    Engine engine;
    Camera& camera = SideCamera();
    camera.farClipPlane = 100.0f;
    EXPECT_TRUE(camera.CanSee(Bounds({0, 1, 0}, {1, 1, 1})));
    // The second argument of Bounds is the full size. This box reaches depth 12, where the half
    // width is 24, and starts at z = 20.5, so it is partly seen; the next starts at 24.5 and is
    // not.
    EXPECT_TRUE(camera.CanSee(Bounds({0, 1, 21}, {4, 1, 1})));    // pokes in at the right edge
    EXPECT_FALSE(camera.CanSee(Bounds({0, 1, 25}, {4, 1, 1})));   // wholly right of the view
    EXPECT_FALSE(camera.CanSee(Bounds({20, 1, 0}, {1, 1, 1})));   // behind
    EXPECT_FALSE(camera.CanSee(Bounds({-95, 1, 0}, {1, 1, 1})));  // past the far plane
}

TEST(Camera, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject& untagged = GameObject::Create("Side");
    // Made first but without the tag, so it must never become the main camera, though it does
    // count among all cameras.
    untagged.AddComponent<Camera>();
    GameObject& first = GameObject::Create("Main");
    first.tag = Camera::kMainCameraTag;
    Camera& a = first.AddComponent<Camera>();
    GameObject& second = GameObject::Create("SceneCamera");
    second.tag = "MainCamera";
    Camera& b = second.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &a);
    EXPECT_EQ(Camera::allCamerasCount(), 3);
    // A disabled camera loses its place to the next tagged one, and below, deactivating the object
    // does the same as disabling its camera.
    a.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &b);
    second.SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCamerasCount(), 1);
    // Switched on again so that the destruction below removes a camera that would be the main one;
    // a must not be used after that.
    a.SetEnabled(true);
    engine.DestroyImmediate(&first);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCamerasCount(), 1);
}

}  // namespace
