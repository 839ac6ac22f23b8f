// The engine's own cost per frame: an empty frame, a frame with many updating components, and
// starting and resuming many routines.

#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"

using namespace engine;

namespace {

class Spinner : public Component {
public:
    float angle = 0.0f;
    void Update() override { angle += Time::deltaTime(); }
};

void BM_EmptyFrame(benchmark::State& state) {
    Engine engine;
    engine.CreateScene("MainScene");
    engine.Step(1.0f / 60);
    for (auto _ : state) engine.Step(1.0f / 60);
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWithUpdatingComponents(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < state.range(0); ++i) GameObject::Create("spinner").AddComponent<Spinner>();
    engine.Step(1.0f / 60);  // runs every Start
    for (auto _ : state) engine.Step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithUpdatingComponents)->Arg(10000);

Routine Ticker(int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
}

// Starts N routines that each wait one frame twice, and runs the frames that finish them.
void BM_StartAndResumeRoutines(benchmark::State& state) {
    Engine engine;
    auto& host = GameObject::Create("host").AddComponent<Spinner>();
    engine.Step(1.0f / 60);
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) host.StartCoroutine(Ticker(2));
        engine.Step(1.0f / 60);
        engine.Step(1.0f / 60);
        engine.Step(1.0f / 60);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StartAndResumeRoutines)->Arg(10000);

}  // namespace
