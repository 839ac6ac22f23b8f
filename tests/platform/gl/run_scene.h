/*
 * Builds a small moving scene of boxes with known sizes, so a test can work out where things stand
 * at a given time. BuildRunScene is the way in: it fills the current render settings, makes the
 * road and car through MeshObject and BoxMesh, adds the camera and interface, and hands the parts
 * back in a RunScene. Stepping the engine then moves the car in DriveForward's Update, and
 * FollowFromSide places the camera from the car's position in LateUpdate. An engine with an active
 * scene must exist before the call.
 */
#pragma once
// A small stand-in for a run, for tests and benchmarks that look at real pixels: a long road
// along +z, a red box "car" driving along it at 10 m/s, a sun, the sky colour, a side camera
// that follows the car, and an interface label with a coin icon in the top-left corner.

#include <memory>

#include <glm/glm.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/time.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

namespace testing_support {

inline constexpr engine::Color kSky{0.49f, 0.68f, 0.86f, 1.0f};
inline constexpr engine::Color kRoad{0.42f, 0.36f, 0.30f, 1.0f};
inline constexpr engine::Color kCarPaint{0.85f, 0.12f, 0.10f, 1.0f};
inline constexpr float kCarSpeed = 10.0f;  // m/s along +z

// A box of `size` centred on the origin, with flat normals and white vertex colours.
inline std::shared_ptr<render::Mesh> BoxMesh(glm::vec3 size) {
    auto mesh = std::make_shared<render::Mesh>("box");
    // Corners are laid out on a cube from -1 to 1 and scaled by the half size: the road's {6, 1,
    // 600} gives h = {3, 0.5, 300}, so corner (-1, 1, -1) lands at (-3, 0.5, -300).
    const glm::vec3 h = size * 0.5f;
    std::vector<glm::vec3> v, n;
    std::vector<uint32_t> tri;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float s : {-1.0f, 1.0f}) {
            const glm::vec3 normal = axes[a] * s;
            // u and w are the other two axes in cyclic order: for a = 1 the normal lies along y, u
            // is z and w is x.
            const glm::vec3 u = axes[(a + 1) % 3];
            const glm::vec3 w = axes[(a + 2) % 3];
            // Each face adds four vertices of its own, 24 in all, because a shared corner could
            // not carry three different flat normals.
            const auto base = uint32_t(v.size());
            for (auto [du, dw] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
                v.push_back((normal + u * du + w * dw) * h);
                n.push_back(normal);
            }
            tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    mesh->SetVertices(v);
    (void)mesh->SetNormals(n);
    std::vector<engine::Color> white(v.size(), engine::Color::White());
    (void)mesh->SetColors(white);
    (void)mesh->SetTriangles(tri);
    return mesh;
}

class DriveForward final : public engine::Component {
public:
    void Update() override {
        // Scaling by the frame time ties the distance to time, not to the number of frames: a step
        // of 1/60 s adds about 0.167 m.
        transform().SetPosition(transform().position() + glm::vec3(0, 0, kCarSpeed * engine::Time::deltaTime()));
    }
};

// Keeps its object at a fixed offset from the target. Working in LateUpdate lets it use the
// position the car took in this frame's Update; read earlier, the view could trail by a frame.
class FollowFromSide final : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;
    glm::vec3 offset{12.0f, 2.0f, 0.0f};
    void LateUpdate() override {
        engine::GameObject* t = target.Get();
        // Without a target the object stays where it was.
        if (!t) return;
        const glm::vec3 focus = t->transform().position();
        // The direction -offset points back at the target: with the car at (0, 0.6, 0) the camera
        // stands at (12, 2.6, 0), looking towards -x and slightly down.
        transform().SetPositionAndRotation(focus + offset, engine::Quat::LookRotation(-offset));
    }
};

// Plain pointers to parts of the built scene; the struct owns none of them, so don't use it once
// those objects are gone.
struct RunScene {
    engine::GameObject* car = nullptr;
    render::MeshRenderer* carRenderer = nullptr;
    render::MeshRenderer* roadRenderer = nullptr;
    render::Camera* camera = nullptr;
    ui::Text* label = nullptr;
    ui::Image* coin = nullptr;
};

inline engine::GameObject& MeshObject(const char* name, std::shared_ptr<render::Mesh> mesh, engine::Color color,
                                      glm::vec3 position) {
    engine::GameObject& o = engine::GameObject::Create(name);
    o.transform().SetPosition(position);
    o.AddComponent<render::MeshFilter>().SetSharedMesh(std::move(mesh));
    auto material = std::make_shared<render::Material>("Standard", name);
    material->SetColor(color);
    o.AddComponent<render::MeshRenderer>().SetSharedMaterial(material);
    return o;
}

// Builds the scene into the active scene of the current engine; `ui` lays out the label.
inline RunScene BuildRunScene(glm::vec2 screen) {
    RunScene s;
    render::RenderSettings& rs = render::RenderSettings::Current();
    rs.skyColor = kSky;
    rs.ambientLight = {0.55f, 0.55f, 0.6f, 1.0f};

    engine::GameObject& sun = engine::GameObject::Create("Sun");
    sun.transform().SetRotation(engine::Quat::Euler(50.0f, -30.0f, 0.0f));
    render::Light& light = sun.AddComponent<render::Light>();
    light.color = {1.0f, 0.96f, 0.9f, 1.0f};
    light.intensity = 0.6f;
    rs.sun = &light;

    // The road's top face is at y = 0.
    engine::GameObject& road = MeshObject("Road", BoxMesh({6.0f, 1.0f, 600.0f}), kRoad, {0.0f, -0.5f, 250.0f});
    s.roadRenderer = road.GetComponent<render::MeshRenderer>();
    // Centred at 0.6 with a height of 1.2, the car stands on y = 0. The road spans z = -50 to 550,
    // so the car's centre reaches its end after 55 s.
    engine::GameObject& car = MeshObject("Car", BoxMesh({1.8f, 1.2f, 3.6f}), kCarPaint, {0.0f, 0.6f, 0.0f});
    car.tag = "Player";
    car.AddComponent<DriveForward>();
    s.car = &car;
    s.carRenderer = car.GetComponent<render::MeshRenderer>();

    engine::GameObject& cam = engine::GameObject::Create("Main Camera");
    cam.tag = render::Camera::kMainCameraTag;
    s.camera = &cam.AddComponent<render::Camera>();
    s.camera->fieldOfView = 50.0f;
    cam.AddComponent<FollowFromSide>().target = &car;

    engine::GameObject& canvas = ui::CreateUIObject("Canvas");
    canvas.AddComponent<ui::Canvas>();
    ui::CanvasScaler& scaler = canvas.AddComponent<ui::CanvasScaler>();
    scaler.uiScaleMode = ui::CanvasScaler::ScaleMode::ConstantPixelSize;
    (void)screen;

    engine::GameObject& coin = ui::CreateUIObject("Coin", &canvas.transform());
    auto* coinRect = coin.GetComponent<ui::RectTransform>();
    // Anchor and pivot share the top-left corner and y counts upwards, so (20, -20) means 20 right
    // and 20 down; the icon spans 20 to 84 across.
    coinRect->anchorMin = coinRect->anchorMax = {0.0f, 1.0f};
    coinRect->pivot = {0.0f, 1.0f};
    coinRect->anchoredPosition = {20.0f, -20.0f};
    coinRect->sizeDelta = {64.0f, 64.0f};
    s.coin = &coin.AddComponent<ui::Image>();
    s.coin->sprite = "coin_gold";

    engine::GameObject& label = ui::CreateUIObject("Distance", &canvas.transform());
    auto* labelRect = label.GetComponent<ui::RectTransform>();
    labelRect->anchorMin = labelRect->anchorMax = {0.0f, 1.0f};
    labelRect->pivot = {0.0f, 1.0f};
    // Leaves a gap of 16 after the icon; the equal top and height let the middle alignment centre
    // the text on it.
    labelRect->anchoredPosition = {100.0f, -20.0f};
    labelRect->sizeDelta = {600.0f, 64.0f};
    s.label = &label.AddComponent<ui::Text>();
    s.label->fontSize = 44.0f;
    s.label->color = engine::Color::White();
    s.label->horizontalOverflow = ui::Text::HorizontalWrap::Overflow;
    s.label->alignment = ui::TextAnchor::MiddleLeft;
    s.label->SetText("Distance 50 m");
    return s;
}

}  // namespace testing_support
