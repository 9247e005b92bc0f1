// One dent of a car body of about 15,000 vertices in eight panel groups: wall time from the contact (JobDeform)
// to the completed jobs, on all cores and on one worker. Target 0.2 ms on all cores, at most 0.5 ms.
// A crash-heavy physics step of eight cars against a contact-free one, without the deformation: at most twice.
// Measured (Release, one core, before and after in turn, best of three; only the ratios compare): 2.06 while the
// yard's ground lay in 8192 one-triangle tiles (a fixed cost of every step), 2.51 with the ground one collider,
// 2.11 with sub-steps that end where a fast pair meets (contact-free 21.7 us, crash-heavy 45.8 us in that run);
// contact-begin delivery without heap lists and type look-ups a component: 2.16 -> 2.11 (best of three each, in
// turn with the build before it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "damage/CarAccess.h"
#include "audio/AudioManager.h"
#include "damage/CarCollision.h"
#include "damage/CarParts.h"
#include "damage/CarHealth.h"
#include "damage/CollisionManager.h"
#include "damage/MeshDeformer.h"
#include "platform/engine/Loop.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/VehicleHooks.h"
#include "vehicle/VehicleRig.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/jobs/Jobs.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

using namespace engine;

namespace {

std::shared_ptr<Mesh> Panel(int nx, int nz, float step) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nz; ++j) v.push_back({i * step - nx * step * 0.5f, 0.0f, j * step - nz * step * 0.5f});
    std::vector<uint32_t> t;
    for (int i = 0; i + 1 < nx; ++i)
        for (int j = 0; j + 1 < nz; ++j) {
            uint32_t a = i * nz + j;
            t.insert(t.end(), {a, a + static_cast<uint32_t>(nz), a + 1});
        }
    m->SetVertices(std::move(v));
    m->SetTriangles(std::move(t), 0);
    return m;
}

// A body of eight panels (body, hood, trunk, two doors, roof, two bumpers), 1,875 vertices each: 15,000.
MeshDeformer* MakeBody() {
    auto paint = std::make_shared<Material>(Shader::Find("Tarnwell/Car Paint"));
    GameObject* car = GameObject::Create("Car");
    auto* md = car->AddComponent<MeshDeformer>();
    const Vector3 at[8] = {{0, 1, 0}, {0, 1, 1.5f}, {0, 1, -1.5f}, {-0.9f, 0.8f, 0},
                           {0.9f, 0.8f, 0}, {0, 1.4f, 0}, {0, 0.5f, 2.1f}, {0, 0.5f, -2.1f}};
    for (int i = 0; i < 8; ++i) {
        GameObject* bone = GameObject::Create("Panel", car->transform());
        bone->transform()->SetLocalPosition(at[i]);
        bone->AddComponent<MeshFilter>()->SetSharedMesh(Panel(25, 75, 0.02f));
        bone->AddComponent<MeshRenderer>()->SetSharedMaterial(paint);
        MeshDeformer::MeshPart p;
        p.mF = bone->GetComponent<MeshFilter>();
        p.boneMD = bone->transform();
        p.radius = 1.0f;
        md->meshParts.push_back(p);
    }
    md->CombineMeshes(false);
    return md;
}

double g_micros[2] = {0, 0};

void BM_Dent(benchmark::State& state) {
    int workers = static_cast<int>(state.range(0));
    Jobs::SetWorkerCount(workers);
    RuntimeOptions options;
    Runtime::Init(options);
    MeshDeformer* md = MakeBody();
    Vector3 point = md->transform()->TransformPoint({0.3f, 1.0f, 1.2f});
    double total = 0.0;
    long n = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        md->JobDeform(point, {0, -1, 0.2f}, 1.0f);  // a light dent, so the body stays usable over the run
        md->CompleteAndUpload();
        auto t1 = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::micro>(t1 - t0).count();
        ++n;
    }
    g_micros[workers == 1 ? 1 : 0] = total / static_cast<double>(n);
    state.counters["vertices"] = md->me->vertexCount();
    state.counters["workers"] = Jobs::workerCount();
    Runtime::Shutdown();
}
BENCHMARK(BM_Dent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Eight cars with damage fitted (no body deformer) on a walled yard. Each measured frame: the cars are put
// where they stand (untimed), then one frame of two physics steps runs: in the crash case the cars stand in four
// head-on pairs touching, with the outer ones against the walls, closing at 15 m/s, so the first step finds
// sixteen new contacts and the second runs the damage pass over them; in the contact-free case they stand apart.
// The same runs with the damage components switched off: the physics' own share.
//
// The yard answers the cars as a single-player match does. A scene without a match manager would have every car
// search the scene for one each frame (the reset check asks), a cost no match has.
struct YardMatch final : VehicleMatchHooks {
    bool HasMatchManager() const override { return true; }
};
YardMatch g_yardMatch;

struct Yard {
    std::vector<vehicle_test::Rig> cars;
    std::vector<CarHealth*> health;
    std::vector<CarCollision*> receivers;
};

Yard MakeYard() {
    Yard y;
    Time::SetFixedDeltaTime(0.02f);
    Physics::Install();
    Physics::SetGravity({0, -9.81f, 0});
    CarAccess::InstallVehicleSeams();
    VehicleHooks::SetMatch([] { return static_cast<VehicleMatchHooks*>(&g_yardMatch); });
    // The match scene's managers that a crash reaches: the collision queue and the sound manager.
    GameObject::Create("CollisionManager")->AddComponent<CollisionManager>();
    GameObject::Create("AudioManager")->AddComponent<AudioManager>();
    vehicle_test::MakeGround();
    for (float x : {-5.3f, 5.3f}) {
        GameObject* wall = GameObject::Create("Wall");
        wall->transform()->SetPosition({x, 1, 50});
        wall->AddComponent<BoxCollider>()->SetSize({1, 2, 200});
    }
    for (int i = 0; i < 8; ++i) {
        vehicle_test::CarBuild b = vehicle_test::ReferenceCar();
        b.withDriver = true;
        b.position = {0, 0.6f, i * 10.0f};
        // Every generated car carries an engine part with a box reaching to the nose.
        const float nose = b.geometry.length * 0.5f - b.geometry.wheelBase * 0.5f;
        b.dress = [nose](GameObject& root) {
            if (Transform* engineModel = root.transform()->Find("Engine")) {
                auto* part = engineModel->gameObject()->AddComponent<CarPartEngine>();
                part->part = CarPart::Part::Engine;
                part->boxSizeHalf = {0.8f, 0.5f, nose + 0.3f};
            }
        };
        vehicle_test::Rig r = vehicle_test::BuildCar(b);
        auto* h = r.root->AddComponent<CarHealth>();
        h->invincible = true;
        y.receivers.push_back(r.root->AddComponent<CarCollision>());
        y.cars.push_back(r);
        y.health.push_back(h);
    }
    Loop::StepFrames(25, 0.02f);  // settle
    return y;
}

// Places the cars: crash = four pairs along x, nose to nose, the outer cars' tails on the walls.
void Place(Yard& y, bool crash, int round) {
    for (int i = 0; i < 8; ++i) {
        auto& r = y.cars[static_cast<std::size_t>(i)];
        int pair = i / 2;
        bool left = i % 2 == 0;
        float z = pair * 12.0f + (round % 2) * 0.01f;
        Vector3 p;
        float yaw;
        Vector3 v;
        if (crash) {
            // Noses touching at x = 0 and closing; the tails 0.1 m from the walls (inner faces at +-4.8).
            float half = 2.3f;  // half the reference car's length (4.57 m)
            p = {left ? -half : half, 0.6f, z};
            yaw = left ? 90.0f : -90.0f;
            v = {left ? 15.0f : -15.0f, 0, 0};
        } else {
            p = {left ? -12.0f : 12.0f, 0.6f, z + 60.0f};
            yaw = 0.0f;
            v = {0, 0, 0};
        }
        r.root->transform()->SetPositionAndRotation(p, Quaternion::Euler(0, yaw, 0));
        r.body->SetVelocity(v);
        r.body->SetAngularVelocity(Vector3::zero());
    }
}

// One measured kind of frame: its time and the physics world's phases.
struct Measured {
    double micros = 0.0;
    long frames = 0;
    PhysicsStepTimes world;

    void Add(double us, const PhysicsStepTimes& t) {
        micros += us;
        ++frames;
        world.sync += t.sync;
        world.wheelCasts += t.wheelCasts;
        world.tyreSolve += t.tyreSolve;
        world.bulletStep += t.bulletStep;
        world.writeBack += t.writeBack;
        world.contacts += t.contacts;
        world.steps += t.steps;
        world.subSteps += t.subSteps;
    }
    double perStep() const { return frames ? micros / double(frames) / 2.0 : 0.0; }
};
// [damage off, damage on][contact-free, crash-heavy]
Measured g_frames[2][2];

// The physics world's share of a measured step, by phase (us a step), and its sub-steps a step.
void PrintWorld(const char* name, const PhysicsStepTimes& t) {
    if (t.steps == 0) return;
    const double k = 1e6 / double(t.steps);
    std::printf("  %-34s world %.1f us (sync %.1f, wheel casts %.1f, tyres %.1f, rigid bodies %.1f, write-back %.1f, "
                "contacts %.1f), %.2f sub-steps a step\n",
                name, t.total() * k, t.sync * k, t.wheelCasts * k, t.tyreSolve * k, t.bulletStep * k,
                t.writeBack * k, t.contacts * k, double(t.subSteps) / double(t.steps));
}

// Each iteration measures a contact-free frame and a crash-heavy frame of the same yard one after the other, so
// that both meet the machine in the same state and their ratio holds whatever the clock does meanwhile.
void BM_CrashStep(benchmark::State& state) {
    const bool damage = state.range(0) != 0;
    RuntimeOptions options;
    Runtime::Init(options);
    Yard y = MakeYard();
    if (!damage) {
        for (auto* r : y.receivers) r->SetEnabled(false);
        if (auto* m = CollisionManager::I()) m->SetEnabled(false);
    }
    int round = 0;
    for (auto _ : state) {
        for (bool crash : {false, true}) {
            state.PauseTiming();
            // Apart first, so that every placement begins new contacts.
            Place(y, false, round);
            Loop::Step(0.02f);
            Place(y, crash, round++);
            Physics::ResetStepTimes();
            state.ResumeTiming();
            auto t0 = std::chrono::steady_clock::now();
            Loop::Step(0.04f);  // two physics steps: the contacts, then the damage pass
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            g_frames[damage ? 1 : 0][crash ? 1 : 0].Add(us, Physics::stepTimes());
        }
    }
    if (damage) {
        float lost = 0;
        for (auto* h : y.health) lost += 30.0f - h->curHealth;
        state.counters["health lost"] = lost;
    }
    Runtime::Shutdown();
}
BENCHMARK(BM_CrashStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("dent of a 15,000-vertex body, contact to completed jobs and upload: all cores %.1f us, one worker "
                "%.1f us, speed-up %.2fx (target 200 us, at most 500 us)\n",
                g_micros[0], g_micros[1], g_micros[0] > 0 ? g_micros[1] / g_micros[0] : 0.0);
    const Measured(&on)[2] = g_frames[1];
    const Measured(&off)[2] = g_frames[0];
    auto ratio = [](const Measured(&m)[2]) { return m[0].perStep() > 0 ? m[1].perStep() / m[0].perStep() : 0.0; };
    std::printf("physics step with eight damage-fitted cars: contact-free %.1f us, crash-heavy %.1f us, ratio %.2f "
                "(at most 2)\n",
                on[0].perStep(), on[1].perStep(), ratio(on));
    std::printf("  the same with the damage components off: contact-free %.1f us, crash-heavy %.1f us, ratio %.2f; "
                "damage's share of the crash %.1f us\n",
                off[0].perStep(), off[1].perStep(), ratio(off), on[1].perStep() - off[1].perStep());
    PrintWorld("contact-free:", on[0].world);
    PrintWorld("crash-heavy:", on[1].world);
    PrintWorld("crash-heavy, damage off:", off[1].world);
    return 0;
}
