// The cost of a dressed car:
//   BM_DressCar/merge: a car template instantiated and dressed from the saved choices with its wheels and frame
//     merged (what a match does for each car at its start). Target: 5 ms or less per car, so a 16-car arena
//     is ready within a loading screen's frame budget.
//   BM_DressCar/garage: the same without merging (the garage).
// Counters: "renderers" = mesh and skinned renderers left enabled on the car (its draw calls before batching).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchSetup.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/render/Renderer.h"
#include "vehicle/CarInfo.h"
#include "vehicle/VehicleRig.h"

using namespace engine;

namespace {

int EnabledRenderers(GameObject* car) {
    int n = 0;
    for (Renderer* r : car->GetComponentsInChildren<Renderer>(false))
        if (r->enabled()) ++n;
    return n;
}

void BM_DressCar(benchmark::State& state) {
    bench::FreshCarRuntime();
    const bool merge = state.range(0) != 0;
    int car = 0, renderers = 0;
    // Warm the resource cache: the first car of each model pays for its file loads.
    for (int n = 0; n < 7; ++n) {
        if (auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(n)))
            Object::DestroyImmediate(Object::Instantiate(*t));
    }
    for (auto _ : state) {
        auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(car % 7));
        GameObject* go = Object::Instantiate(*t, Vector3(float(car % 7) * 8.0f, 0.5f, 0.0f), Quaternion::identity());
        go->GetComponent<CarInfo>()->ApplyCarSettings(nullptr, true, merge, false);
        state.PauseTiming();
        renderers = EnabledRenderers(go);
        Object::DestroyImmediate(go);
        state.ResumeTiming();
        ++car;
    }
    state.counters["renderers"] = renderers;
    Runtime::Shutdown();
}
BENCHMARK(BM_DressCar)->Arg(1)->ArgName("merge")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DressCar)->Arg(0)->ArgName("merge")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
