// Per-frame cost of the engine core: 10,000 behaviours with a per-frame hook, stepped frame by frame.
// The figure is "ns_per_component": nanoseconds per component per frame (target: under 20).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/engine/Engine.h"

namespace {

double g_nsPerComponent = 0.0;

class Spinner : public engine::Behaviour {
public:
    float angle = 0.0f;
    void OnUpdate() override { angle += 1.0f; }
};

// Components with a per-frame hook on N objects; the loop runs whole frames with no physics step (the frame
// time stays below the fixed step) so that the figure is the per-frame dispatch.
void BM_PerFrameHooks(benchmark::State& state) {
    const int n = int(state.range(0));
    engine::RuntimeOptions options;
    options.resourcesDir = std::filesystem::temp_directory_path().string();
    options.loadBuildSettings = false;
    engine::Runtime::Init(options);
    engine::Time::SetTimeScale(0.0f);
    for (int i = 0; i < n; ++i) engine::GameObject::Create("S")->AddComponent<Spinner>();
    engine::Loop::Step(0.001f);  // first frame: OnStart of everything
    double ns = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        engine::Loop::Step(0.001f);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    double perComponent = ns / (double(state.iterations()) * double(n));
    state.counters["ns_per_component"] = perComponent;
    g_nsPerComponent = perComponent;
    engine::Runtime::Shutdown();
}
BENCHMARK(BM_PerFrameHooks)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Unloading a scene of N root objects (each with a behaviour), measured as the runtime's shutdown; the cost
// must grow linearly with N.
void BM_SceneUnload(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        engine::RuntimeOptions options;
        options.resourcesDir = std::filesystem::temp_directory_path().string();
        options.loadBuildSettings = false;
        engine::Runtime::Init(options);
        for (int i = 0; i < n; ++i) engine::GameObject::Create("S")->AddComponent<Spinner>();
        engine::Loop::Step(0.001f);
        state.ResumeTiming();
        engine::Runtime::Shutdown();
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneUnload)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("per-frame hook cost: %.2f ns per component per frame (target < 20)\n", g_nsPerComponent);
    return 0;
}
