// Cost of one physics step (wheels, the rigid-body world, contacts) with 8 and 32 cars driving on a
// 20,000-triangle arena, and with 8 cars among the wrecks and loose parts of a late demolition (at rest on the
// arena, asleep), with the time of each phase of the step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/CarRig.h"
#include "platform/physics/Physics.h"

using namespace engine;

namespace {

struct Result {
    int cars = 0;
    int resting = 0;
    int asleep = 0;  // of the resting ones, after the measured steps
    double cpuMicros = 0.0;   // thread CPU time a step
    double wallMicros = 0.0;
    PhysicsStepTimes phases;  // accumulated over the measured steps
    int grounded = 0;
};
std::vector<Result> g_results;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_PhysicsStep(benchmark::State& state) {
    const int count = int(state.range(0));
    RuntimeOptions o;
    o.loadBuildSettings = false;
    Runtime::Init(o);
    Time::SetFixedDeltaTime(0.02f);
    Physics::Install();
    const int resting = int(state.range(1));
    std::vector<wrk_test::CarRig> cars = wrk_test::MakeArenaScene(count);
    // Wrecks (car bodies without wheels) and loose parts (doors, wheels: boxes of 0.25 x 0.8 x 0.8) dropped on
    // the arena away from the cars' circles; they come to rest and fall asleep before the measured steps.
    std::vector<Rigidbody*> pieces;
    for (int i = 0; i < resting; ++i) {
        const bool wreck = i % 4 == 0;
        GameObject* g = GameObject::Create(wreck ? "Wreck" : "Part");
        const float a = float(i) * 2.39996f, r = 10.0f + 4.0f * float(i % 7);
        g->transform()->SetPosition(Vector3(std::cos(a) * r, wreck ? 1.0f : 0.8f, std::sin(a) * r));
        g->transform()->SetRotation(Quaternion::Euler(0.0f, a * 57.29578f, 0.0f));
        g->AddComponent<BoxCollider>()->SetSize(wreck ? Vector3(1.8f, 1.1f, 4.3f) : Vector3(0.25f, 0.8f, 0.8f));
        pieces.push_back(g->AddComponent<Rigidbody>());
        pieces.back()->SetMass(wreck ? 1500.0f : 1.0f);
    }
    for (int i = 0; i < (resting > 0 ? 250 : 50); ++i) Physics::Simulate(0.02f);
    wrk_test::DriveArenaCars(cars);
    for (int i = 0; i < 100; ++i) Physics::Simulate(0.02f);

    Physics::ResetStepTimes();
    std::int64_t steps = 0;
    auto t0 = std::chrono::steady_clock::now();
    double c0 = ThreadSeconds();
    for (auto _ : state) {
        Physics::Simulate(0.02f);
        ++steps;
    }
    double c1 = ThreadSeconds();
    auto t1 = std::chrono::steady_clock::now();
    Result r;
    r.cars = count;
    r.resting = resting;
    for (const Rigidbody* p : pieces) r.asleep += p->IsSleeping() ? 1 : 0;
    r.wallMicros = std::chrono::duration<double, std::micro>(t1 - t0).count() / double(steps ? steps : 1);
    r.cpuMicros = (c1 - c0) * 1e6 / double(steps ? steps : 1);
    r.phases = Physics::stepTimes();
    for (auto& c : cars)
        for (auto* w : c.wheels) r.grounded += w->isGrounded() ? 1 : 0;
    state.counters["us_per_step"] = r.cpuMicros;
    state.counters["grounded_wheels"] = r.grounded;
    g_results.push_back(r);
    Runtime::Shutdown();
}
BENCHMARK(BM_PhysicsStep)->Args({8, 0})->Args({32, 0})->Args({8, 32})->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Result& r : g_results) {
        const PhysicsStepTimes& p = r.phases;
        double n = double(p.steps ? p.steps : 1);
        auto us = [n](double s) { return s * 1e6 / n; };
        std::printf("physics step, %d cars and %d wrecks and parts at rest on a 20000-triangle arena: %.1f us CPU "
                    "(%.1f us wall), %d of %d wheels grounded, %d of the %d at rest asleep\n",
                    r.cars, r.resting, r.cpuMicros, r.wallMicros, r.grounded, 4 * r.cars, r.asleep, r.resting);
        std::printf("  phases (us a step): sync %.1f, wheel casts %.1f, tyre solve %.1f, bullet step %.1f "
                    "(%.2f sub-steps), write-back %.1f, contacts %.1f\n",
                    us(p.sync), us(p.wheelCasts), us(p.tyreSolve), us(p.bulletStep), double(p.subSteps) / n,
                    us(p.writeBack), us(p.contacts));
    }
    return 0;
}
