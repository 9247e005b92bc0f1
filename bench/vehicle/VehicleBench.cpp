// The cost of the car code:
//   BM_OneCarStep: one car's controller, wheels and aids for one physics step and one frame step (the commands to
//     the wheels), the Bullet step excluded. Target: 10 us or less on one core.
//   BM_EightCarsArena: eight catalogue cars driving circles on the arena (20,000 triangles), one whole frame of one
//     physics step each (controllers, wheels, Bullet, contacts). Target: 100 us or less.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "BenchSetup.h"
#include "platform/engine/Engine.h"
#include "platform/physics/CarRig.h"
#include "vehicle/VehicleRig.h"

using namespace engine;
using namespace vehicle_test;

namespace {

void Fresh() {
    bench::FreshCarRuntime();
    Physics::SetGravity(Vector3(0.0f, -9.81f, 0.0f));
    GameSettings::behaviorType = GameSettings::BehaviorType::SemiArcade;
}

void BM_OneCarStep(benchmark::State& state) {
    Fresh();
    MakeGround(2000.0f, 40);
    CarBuild b = CatalogueCar(2);
    b.withDriver = false;
    Rig r = BuildCar(b);
    r.car->gasInput = 0.6f;
    r.car->steerInput = 0.3f;
    for (int i = 0; i < 200; ++i) {
        r.car->CustomFixedUpdate(0.02f);
        Loop::Step(0.02f);
        r.car->CustomUpdate(true);
    }
    for (auto _ : state) {
        r.car->CustomFixedUpdate(0.02f);
        r.car->CustomUpdate(true);
        benchmark::DoNotOptimize(r.car->rawEngineRPM);
    }
    Runtime::Shutdown();
}
BENCHMARK(BM_OneCarStep)->Unit(benchmark::kMicrosecond);

void BM_EightCarsArena(benchmark::State& state) {
    Fresh();
    GameObject* arena = GameObject::Create("Arena");
    arena->AddComponent<MeshCollider>()->SetSharedMesh(wrk_test::MakeArenaMesh(100, 300.0f, 0.3f));
    std::vector<Rig> cars;
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * 0.785398f;
        CarBuild b = CatalogueCar(i % 7);
        b.position = Vector3(std::cos(a) * 60.0f, 1.2f, std::sin(a) * 60.0f);
        b.rotation = Quaternion::Euler(0.0f, a * 57.29578f, 0.0f);
        cars.push_back(BuildCar(b));
    }
    for (Rig& r : cars) {
        r.driver->gas = 0.5f;
        r.driver->steer = 0.4f;
    }
    for (int i = 0; i < 300; ++i) Loop::Step(0.02f);
    for (auto _ : state) Loop::Step(0.02f);
    Runtime::Shutdown();
}
BENCHMARK(BM_EightCarsArena)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
