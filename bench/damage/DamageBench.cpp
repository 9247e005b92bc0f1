// One dent of a car body of about 15,000 vertices in eight panel groups: wall time from the contact (JobDeform)
// to the completed jobs, on all cores and on one worker. Target 0.2 ms on all cores, at most 0.5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "damage/MeshDeformer.h"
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("dent of a 15,000-vertex body, contact to completed jobs and upload: all cores %.1f us, one worker "
                "%.1f us, speed-up %.2fx (target 200 us, at most 500 us)\n",
                g_micros[0], g_micros[1], g_micros[0] > 0 ? g_micros[1] / g_micros[0] : 0.0);
    return 0;
}
