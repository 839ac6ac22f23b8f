// Cost of gathering one frame for drawing: a stretch of track with a few hundred renderers, the
// run camera, a grass field drawn instanced and a dust cloud, on the null backend.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/render/camera.h"
#include "platform/render/null/null_backend.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"

namespace {

// Fills a scene with copies of one small mesh sharing one material, adds a camera and a particle
// emitter, and times whole engine steps with the render system attached as a subsystem. The pieces
// and the dust live in the scene as game objects, while the grass is handed over again before each
// timed step. The number of pieces is the benchmark's argument.
std::shared_ptr<render::Mesh> Block() {
    auto m = std::make_shared<render::Mesh>("block");
    std::vector<glm::vec3> v;
    // The three low bits of i pick the signs of x, y and z: i = 5 (binary 101) gives (1, -1, 1).
    for (int i = 0; i < 8; ++i) v.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    m->SetVertices(v);
    // Four triangles close only the z = -1 face (corners 0 to 3) and the z = 1 face (corners 4 to
    // 7).
    const std::vector<uint32_t> t = {0, 2, 3, 0, 3, 1, 4, 7, 6, 4, 5, 7};
    (void)m->SetTriangles(t);
    return m;
}

void BM_RenderFrame(benchmark::State& state) {
    engine::Engine engine;
    render::RenderSystem system(std::make_unique<render::NullBackend>());
    engine.AddSubsystem(&system);
    engine::GameObject& cam = engine::GameObject::Create("Main Camera");
    cam.tag = render::Camera::kMainCameraTag;
    cam.transform().SetPositionAndRotation({30, 5, 0}, engine::Quat::Euler(0, -90, 0));
    cam.AddComponent<render::Camera>();

    auto mesh = Block();
    auto material = std::make_shared<render::Material>("Lit", "Ground");
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        engine::GameObject& o = engine::GameObject::Create("piece");
        // Seven columns from x = -10 to 8, with z centred near the camera's 0: 100 pieces run from
        // -100 to 98.
        o.transform().SetPosition({float(i % 7) * 3.0f - 10.0f, 0.0f, float(i) * 2.0f - float(count)});
        o.AddComponent<render::MeshFilter>().SetSharedMesh(mesh);
        o.AddComponent<render::MeshRenderer>().SetSharedMaterial(material);
    }
    auto grass = std::make_shared<render::Material>("Grass", "Grass");
    grass->enableInstancing = true;
    std::vector<glm::mat4> blades(150, glm::mat4(1.0f));
    render::MaterialPropertyBlock block;
    // One colour for each of the 150 blade matrices, so the two counts have to change together.
    const std::vector<glm::vec4> colours(150, glm::vec4(0.2f, 0.8f, 0.2f, 1.0f));
    block.SetVectorArray("_Color", colours);
    engine::GameObject::Create("Dust").AddComponent<render::ParticleSystem>().rateOverTime = 60.0f;

    engine.Step(1.0f / 60.0f);  // first frame sizes the buffers
    for (auto _ : state) {
        render::Graphics::DrawMeshInstanced(mesh, 0, grass, blades, &block);
        engine.Step(1.0f / 60.0f);
    }
    state.counters["draws"] = system.backendAs<render::NullBackend>()->lastFrame().drawCalls();
    // The engine was given a plain pointer to system, which is destroyed before engine as the
    // later local, so it is taken out first.
    engine.RemoveSubsystem(&system);
}
BENCHMARK(BM_RenderFrame)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
