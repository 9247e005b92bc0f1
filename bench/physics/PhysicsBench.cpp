// Cost of one physics step (wheels and the rigid-body world) with eight cars driving on a 20,000-triangle arena.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/CarRig.h"
#include "platform/physics/Physics.h"

using namespace engine;

namespace {

double g_microsPerStep = 0.0;  // thread CPU time
double g_wallPerStep = 0.0;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_PhysicsStepEightCars(benchmark::State& state) {
    RuntimeOptions o;
    o.loadBuildSettings = false;
    Runtime::Init(o);
    Time::SetFixedDeltaTime(0.02f);
    Physics::Install();
    GameObject* arena = GameObject::Create("Arena");
    auto* mesh = arena->AddComponent<MeshCollider>();
    mesh->SetSharedMesh(wrk_test::MakeArenaMesh(100, 300.0f, 0.3f));  // 100 x 100 cells, 2 triangles each
    std::vector<wrk_test::CarRig> cars;
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * 0.785398f;
        Vector3 at(std::cos(a) * 60.0f, 1.0f, std::sin(a) * 60.0f);  // circles of about 19 m do not meet
        cars.push_back(wrk_test::MakeCar(at, Quaternion::Euler(0.0f, float(i) * 45.0f, 0.0f)));
    }
    for (int i = 0; i < 50; ++i) Physics::Simulate(0.02f);
    for (auto& c : cars) c.Drive(400.0f, 0.0f, 0.0f, 8.0f);
    for (int i = 0; i < 100; ++i) Physics::Simulate(0.02f);

    std::int64_t steps = 0;
    auto t0 = std::chrono::steady_clock::now();
    double c0 = ThreadSeconds();
    for (auto _ : state) {
        Physics::Simulate(0.02f);
        ++steps;
    }
    double c1 = ThreadSeconds();
    auto t1 = std::chrono::steady_clock::now();
    g_wallPerStep = std::chrono::duration<double, std::micro>(t1 - t0).count() / double(steps ? steps : 1);
    g_microsPerStep = (c1 - c0) * 1e6 / double(steps ? steps : 1);
    state.counters["us_per_step"] = g_microsPerStep;
    int grounded = 0;
    for (auto& c : cars)
        for (auto* w : c.wheels) grounded += w->isGrounded() ? 1 : 0;
    state.counters["grounded_wheels"] = grounded;
    Runtime::Shutdown();
}
BENCHMARK(BM_PhysicsStepEightCars)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("physics step, 8 cars on a 20000-triangle arena: %.1f us CPU (%.1f us wall)\n", g_microsPerStep,
                g_wallPerStep);
    return 0;
}
