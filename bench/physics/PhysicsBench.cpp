// Cost of one physics step (wheels, the rigid-body world, contacts) with 8 and 32 cars driving on a
// 20,000-triangle arena, with the time of each phase of the step.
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
    std::vector<wrk_test::CarRig> cars = wrk_test::MakeArenaScene(count);
    for (int i = 0; i < 50; ++i) Physics::Simulate(0.02f);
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
BENCHMARK(BM_PhysicsStep)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Result& r : g_results) {
        const PhysicsStepTimes& p = r.phases;
        double n = double(p.steps ? p.steps : 1);
        auto us = [n](double s) { return s * 1e6 / n; };
        std::printf("physics step, %d cars on a 20000-triangle arena: %.1f us CPU (%.1f us wall), %d of %d wheels "
                    "grounded\n",
                    r.cars, r.cpuMicros, r.wallMicros, r.grounded, 4 * r.cars);
        std::printf("  phases (us a step): sync %.1f, wheel casts %.1f, tyre solve %.1f, bullet step %.1f "
                    "(%.2f sub-steps), write-back %.1f, contacts %.1f\n",
                    us(p.sync), us(p.wheelCasts), us(p.tyreSolve), us(p.bulletStep), double(p.subSteps) / n,
                    us(p.writeBack), us(p.contacts));
    }
    return 0;
}
