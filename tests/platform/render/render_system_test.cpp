/*
 * Checks what a RenderSystem hands to its backend when the engine steps. The fixture builds a
 * small scene around one camera, and a NullBackend records the last frame, so tests change
 * components, call Frame() and then read counts, draw order and visibility. Instanced draws have
 * to be asked for again before each frame that should show them. A second fixture swaps in a
 * backend that declines frames, and the final test follows the frame-wide scale and shadow
 * settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/render/camera.h"
#include "platform/render/downsampling.h"
#include "platform/render/light.h"
#include "platform/render/null/null_backend.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"

using namespace render;
using engine::Engine;
using engine::GameObject;

namespace {

std::shared_ptr<Mesh> Cube() {
    auto m = std::make_shared<Mesh>("cube");
    std::vector<glm::vec3> v;
    // The bits of i choose the corner: 1 for +x, 2 for +y, 4 for +z, so i = 6 is (-0.5, 0.5, 0.5).
    for (int i = 0; i < 8; ++i) v.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    m->SetVertices(v);
    // Only the face at z = -0.5 gets triangles, so one box counts as 2 triangles in the frame,
    // while its bounds cover the whole cube.
    const std::vector<uint32_t> front = {0, 2, 3, 0, 3, 1};
    EXPECT_TRUE(m->SetTriangles(front));
    return m;
}

// A scene of the run seen from the side: a null renderer, a camera at x = 10 looking along -x.
class RenderScene : public testing::Test {
protected:
    explicit RenderScene(std::unique_ptr<RenderBackend> backend = std::make_unique<NullBackend>())
        : system(std::move(backend)) {
        engine.AddSubsystem(&system);
        GameObject& cam = GameObject::Create("Main Camera");
        cam.tag = Camera::kMainCameraTag;
        cam.transform().SetPositionAndRotation({10, 0, 0}, engine::Quat::Euler(0, -90, 0));
        camera = &cam.AddComponent<Camera>();
        camera->farClipPlane = 200.0f;
    }
    // The engine was given a plain pointer to system, and members are destroyed in reverse order,
    // system before engine. Without this call the engine would be left holding a pointer to a
    // destroyed subsystem.
    ~RenderScene() override { engine.RemoveSubsystem(&system); }

    MeshRenderer& Box(const char* name, glm::vec3 position) {
        GameObject& object = GameObject::Create(name);
        object.transform().SetPosition(position);
        object.AddComponent<MeshFilter>().SetSharedMesh(cube);
        auto& r = object.AddComponent<MeshRenderer>();
        r.SetSharedMaterial(lit);
        return r;
    }
    NullBackend& backend() { return *system.backendAs<NullBackend>(); }
    void Frame() { engine.Step(1.0f / 60.0f); }

    Engine engine;
    RenderSystem system;
    Camera* camera = nullptr;
    std::shared_ptr<Mesh> cube = Cube();
    std::shared_ptr<Material> lit = std::make_shared<Material>("Lit", "Ground");
};

TEST_F(RenderScene, DrawsOnlyWhatIsEnabledActiveOnAShownLayerAndInView) {
    MeshRenderer& seen = Box("seen", {0, 0, 0});
    MeshRenderer& behind = Box("behind", {20, 0, 0});
    // Looking along -x from x = 10, the camera has "behind" at its back and "aside" 40 to the side
    // at a distance of 10. The remaining boxes stand in view, 1 apart, so only their own switch,
    // layer or missing material can keep them out.
    MeshRenderer& aside = Box("aside", {0, 0, 40});
    MeshRenderer& disabled = Box("disabled", {0, 0, 1});
    MeshRenderer& inactive = Box("inactive", {0, 0, 2});
    MeshRenderer& hiddenLayer = Box("hiddenLayer", {0, 0, 3});
    MeshRenderer& noMaterial = Box("noMaterial", {0, 0, 4});
    disabled.SetEnabled(false);
    inactive.gameObject().SetActive(false);
    hiddenLayer.gameObject().layer = 5;
    camera->cullingMask = ~(1u << 5);
    noMaterial.SetSharedMaterials({});
    Frame();

    EXPECT_TRUE(backend().Drew(seen));
    EXPECT_TRUE(seen.isVisible());
    for (MeshRenderer* r : {&behind, &aside, &disabled, &inactive, &hiddenLayer, &noMaterial}) {
        EXPECT_FALSE(backend().Drew(*r)) << r->gameObject().name;
        EXPECT_FALSE(r->isVisible()) << r->gameObject().name;
    }
    EXPECT_EQ(backend().lastFrame().meshDraws, 1);
    EXPECT_EQ(backend().lastFrame().triangles, 2);
    EXPECT_EQ(backend().lastFrame().cameras, 1);

    // Moving into view is seen on the next frame; leaving it clears isVisible.
    aside.transform().SetPosition({0, 0, 5});
    // At z = 5 "aside" is about 27 degrees off the view axis, and at z = 80 "seen" is about 83
    // degrees off, so the two change places.
    seen.transform().SetPosition({0, 0, 80});
    Frame();
    EXPECT_TRUE(aside.isVisible());
    EXPECT_FALSE(seen.isVisible());

    // A destroyed renderer is gone from the next frame, with no dangling draw.
    engine.Destroy(&aside.gameObject());
    Frame();
    Frame();
    EXPECT_EQ(backend().lastFrame().meshDraws, 0);
}

TEST_F(RenderScene, EverySubMeshDrawsWithItsMaterialAndTransparentOnesFarToNear) {
    auto twoPart = std::make_shared<Mesh>(*cube);
    // Working on a copy leaves the fixture's cube with one sub-mesh. The count is raised first so
    // that index 1 exists when its triangles are set.
    twoPart->SetSubMeshCount(2);
    const std::vector<uint32_t> back = {4, 7, 6, 4, 5, 7};
    ASSERT_TRUE(twoPart->SetTriangles(back, 1));
    auto glass = std::make_shared<Material>("Transparent", "Glass");
    glass->renderQueue = kTransparentQueue;

    MeshRenderer& car = Box("car", {0, 0, 0});
    car.GetComponent<MeshFilter>()->SetSharedMesh(twoPart);
    car.SetSharedMaterials({lit, glass});
    MeshRenderer& nearGlass = Box("nearGlass", {5, 0, 0});
    nearGlass.SetSharedMaterial(glass);
    MeshRenderer& farGlass = Box("farGlass", {-20, 0, 0});
    farGlass.SetSharedMaterial(glass);
    MeshRenderer& onTop = Box("onTop", {6, 0, 0});
    onTop.SetSharedMaterial(glass);
    onTop.sortingOrder = 1;
    Frame();

    EXPECT_EQ(backend().DrawCount(car), 2);
    const std::vector<engine::ObjectId> order = backend().DrawOrder(0);
    // The opaque part of the car goes first. From x = 10 the glass of farGlass, car and nearGlass
    // lies 30, 10 and 5 away, so they follow in that order, and onTop, with the higher
    // sortingOrder, ends the list. The car appears twice because each sub-mesh is a draw of its
    // own.
    const std::vector<engine::ObjectId> expected = {car.id(), farGlass.id(), car.id(), nearGlass.id(), onTop.id()};
    EXPECT_EQ(order, expected);
}

TEST_F(RenderScene, InstancedDrawsLastOneFrameAndRefuseWhatCannotBeDrawn) {
    auto grass = std::make_shared<Material>("Grass", "Grass");
    grass->enableInstancing = true;
    std::vector<glm::mat4> blades(150, glm::mat4(1.0f));
    MaterialPropertyBlock block;
    const std::vector<glm::vec4> colours(150, glm::vec4(0, 1, 0, 1));
    block.SetVectorArray("_Color", colours);

    EXPECT_TRUE(SystemInfo::supportsInstancing());
    EXPECT_TRUE(Graphics::DrawMeshInstanced(cube, 0, grass, blades, &block));
    Frame();
    EXPECT_EQ(backend().lastFrame().instancedDraws, 1);
    EXPECT_EQ(backend().lastFrame().instances, 150);
    EXPECT_EQ(backend().lastFrame().triangles, 300);
    Frame();  // not asked again: nothing drawn
    EXPECT_EQ(backend().lastFrame().instancedDraws, 0);

    engine::LogCapture log;
    std::vector<glm::mat4> tooMany(kMaxInstancesPerDraw + 1, glm::mat4(1.0f));
    EXPECT_FALSE(Graphics::DrawMeshInstanced(cube, 0, grass, tooMany));
    // The limit itself is accepted and one more is refused; an oversized batch is turned down
    // whole, not cut to fit.
    EXPECT_TRUE(Graphics::DrawMeshInstanced(cube, 0, grass, std::span(tooMany).first(kMaxInstancesPerDraw)));
    // The cube has one sub-mesh, so index 1 does not exist. This refusal adds nothing to the error
    // count checked below.
    EXPECT_FALSE(Graphics::DrawMeshInstanced(cube, 1, grass, blades));
    // A material without instancing is refused, and said so once, not every frame.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Graphics::DrawMeshInstanced(cube, 0, lit, blades));
    EXPECT_EQ(log.Count("does not have instancing on"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);  // too many (grass), instancing off (ground)
    Frame();
    EXPECT_EQ(backend().lastFrame().instances, kMaxInstancesPerDraw);
}

TEST_F(RenderScene, CamerasGoInDepthOrderWithTheirClearColours) {
    GameObject& overlay = GameObject::Create("Overlay");
    overlay.transform().SetPositionAndRotation({10, 0, 0}, engine::Quat::Euler(0, -90, 0));
    Camera& top = overlay.AddComponent<Camera>();
    top.depth = 5.0f;
    top.clearFlags = CameraClearFlags::SolidColor;
    top.backgroundColor = engine::Color::Magenta();
    // Lower depth goes first, so the main camera is camera 0 and the overlay camera 1. Both share
    // one position and turn, so the box is in view of each and drawn once by each.
    camera->depth = -1.0f;
    RenderSettings::Current().skyColor = engine::Color::Cyan();
    overlay.AddComponent<Light>();
    MeshRenderer& box = Box("box", {0, 0, 0});
    Frame();
    EXPECT_EQ(backend().lastFrame().cameras, 2);
    EXPECT_EQ(backend().lastFrame().lights, 1);
    EXPECT_EQ(backend().DrawCount(box, 0), 1);
    EXPECT_EQ(backend().DrawCount(box, 1), 1);
}

TEST_F(RenderScene, ParticleSystemsWithParticlesAreDrawn) {
    GameObject& sparks = GameObject::Create("Sparks");
    auto& ps = sparks.AddComponent<ParticleSystem>();
    ps.playOnAwake = false;
    Frame();
    // A system with no live particles is left out of the frame rather than counted as empty.
    EXPECT_EQ(backend().lastFrame().particleSystems, 0);
    ps.Emit(7);
    Frame();
    EXPECT_EQ(backend().lastFrame().particleSystems, 1);
    EXPECT_EQ(backend().lastFrame().particles, 7);
}

// A backend that wants no frames, counting the frames it is handed all the same.
class Blind : public RenderBackend {
public:
    bool SupportsInstancing() const override { return true; }
    bool WantsFrames() const override { return false; }
    void Submit(const RenderFrame&) override { ++submitted; }
    int submitted = 0;
};

class BlindRenderScene : public RenderScene {
protected:
    // Passes its own backend to the base fixture, so the scene, camera and Box() are reused while
    // blind() takes the place of backend().
    BlindRenderScene() : RenderScene(std::make_unique<Blind>()) {}
    Blind& blind() { return *system.backendAs<Blind>(); }
};

TEST_F(BlindRenderScene, IsHandedNoFrameAndNothingCountsAsSeen) {
    MeshRenderer& inView = Box("inView", {0, 0, 0});
    auto grass = std::make_shared<Material>("Grass", "Grass");
    grass->enableInstancing = true;
    const std::vector<glm::mat4> blades(10, glm::mat4(1.0f));
    engine::LogCapture log;
    // Instanced draws are accepted or refused as with a backend that draws.
    EXPECT_TRUE(Graphics::DrawMeshInstanced(cube, 0, grass, blades));
    EXPECT_FALSE(Graphics::DrawMeshInstanced(cube, 0, lit, blades));
    EXPECT_EQ(log.Count("does not have instancing on"), 1);
    Frame();
    Frame();
    EXPECT_EQ(blind().submitted, 0);
    // Visibility follows drawing: the box stands in front of the camera, yet no frame was drawn,
    // so it stays unseen.
    EXPECT_FALSE(inView.isVisible());
}

}  // namespace

namespace {

// The frame-wide quality choices reach the backend with the frame: the first enabled
// downsampling component's scale (its static factor while the camera stands still), and shadows
// only while the quality allows them and the sun has them on.
TEST_F(RenderScene, FramesCarryTheSceneScaleAndTheSunsShadows) {
    Box("Box", {0, 0, 0});
    GameObject& sunObject = GameObject::Create("Sun");
    auto& sun = sunObject.AddComponent<render::Light>();
    RenderSettings::Current().sun = &sun;
    Frame();
    EXPECT_EQ(backend().lastFrame().sceneScale, 1.0f);
    EXPECT_FALSE(backend().lastFrame().shadows) << "the sun casts none";

    sun.shadows = LightShadows::Hard;
    Frame();
    EXPECT_TRUE(backend().lastFrame().shadows);
    QualitySettings::Current().shadows = ShadowQuality::Disable;
    Frame();
    EXPECT_FALSE(backend().lastFrame().shadows) << "quality off wins over the sun";

    auto& scale = GameObject::Create("Downsampling").AddComponent<Downsampling>();
    scale.downsamplingFactor = 0.5f;
    scale.staticCameraDownsamplingFactor = 0.8f;
    Frame();
    EXPECT_EQ(backend().lastFrame().sceneScale, 1.0f) << "method disabled";
    scale.method = DownsamplingMethod::QuadDownsampling;
    // Moving the camera before the first frame with the method on makes that frame use
    // downsamplingFactor; the next one, without a move, uses the static factor.
    camera->transform().SetPosition({11, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(backend().lastFrame().sceneScale, 0.5f) << "the camera moved";
    Frame();
    EXPECT_FLOAT_EQ(backend().lastFrame().sceneScale, 0.8f) << "the camera stood still";
    // Neither factor is usable as it stands now. The moving frame raises 0.01 to kMinFactor; the
    // still frame meets the factor that is not a number and falls back to full scale, 1.
    scale.staticCameraDownsamplingFactor = std::nanf("");
    scale.downsamplingFactor = 0.01f;
    camera->transform().SetPosition({12, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(backend().lastFrame().sceneScale, Downsampling::kMinFactor);
    Frame();
    EXPECT_EQ(backend().lastFrame().sceneScale, 1.0f) << "a factor that is not a number";
    scale.SetEnabled(false);
    Frame();
    EXPECT_EQ(backend().lastFrame().sceneScale, 1.0f);
}

}  // namespace
