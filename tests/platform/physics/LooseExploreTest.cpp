/*
 * Lays a thin box on an arena mesh, lets it settle, then places a heavy box over it and prints how
 * low the thin one went and how fast it moved. It is an experiment to be read from its output,
 * with its sizes and speeds taken from environment variables.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "platform/physics/CarRig.h"
#include "platform/physics/PhysicsFixture.h"
using namespace engine;
namespace {
class LooseExplore : public wrk_test::PhysicsTest {};
// An unset variable gives the default, but text without a number gives 0.
float Env(const char* n, float d) { const char* v = std::getenv(n); return v ? float(std::atof(v)) : d; }
TEST_F(LooseExplore, Under) {
    GameObject::Create("Arena")->AddComponent<MeshCollider>()->SetSharedMesh(wrk_test::MakeArenaMesh(64, 8000.0f, 0.0f));
    GameObject* h = GameObject::Create("Hood");
    float t = Env("HT", 0.04f);
    h->transform()->SetPosition(Vector3(0, t * 0.5f, 0));
    auto* box = h->AddComponent<BoxCollider>();
    box->SetSize(Vector3(1.4f, t, 1.0f));
    auto* rb = h->AddComponent<Rigidbody>();
    Seconds(0.5f);
    GameObject* w = GameObject::Create("Wreck");
    // By default the underside is at 0.32 - 0.3 = 0.02, so it starts 2 cm inside the 4 cm box.
    w->transform()->SetPosition(Vector3(0.2f, Env("WY", 0.32f), 1.0f));
    w->AddComponent<BoxCollider>()->SetSize(Vector3(1.8f, 0.6f, 4.2f));
    auto* wb = w->AddComponent<Rigidbody>();
    wb->SetMass(1170.0f);
    wb->SetVelocity(Vector3(Env("VX", 0.0f), Env("VY", 0.0f), 0));
    float minY = 1e9f, maxV = 0;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        minY = std::min(minY, h->transform()->position().y);
        maxV = std::max(maxV, rb->velocity().magnitude());
    }
    std::printf("RESULT t %.2f wy %.2f: hood y end %.3f min %.3f maxv %.1f wreck y %.3f\n", t, Env("WY", 0.32f), h->transform()->position().y, minY, maxV, w->transform()->position().y);
}
}
