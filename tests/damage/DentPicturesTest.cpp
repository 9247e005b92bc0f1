// Off-screen pictures of a dented body: a boxy car body (paint) before and after three hits, kept in the build
// folder (dent_before.png, dent_after.png). The pictures must differ where the hits were and match elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "damage/MeshDeformer.h"
#include "platform/engine/Loop.h"
#include "platform/render/RenderTestSupport.h"
#include "platform/render/Light.h"

using namespace engine;

namespace {

// A closed box of w x h x l whose faces are grids of `n` x `n` quads, with smooth normals.
std::shared_ptr<Mesh> GridBox(float w, float h, float l, int n) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vector3> v, nn;
    std::vector<uint32_t> t;
    const Vector3 half{w * 0.5f, h * 0.5f, l * 0.5f};
    auto face = [&](Vector3 o, Vector3 du, Vector3 dv, Vector3 normal) {
        auto base = static_cast<uint32_t>(v.size());
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                v.push_back(o + du * (float(i) / n) + dv * (float(j) / n));
                nn.push_back(normal);
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                uint32_t a = base + i * (n + 1) + j, b = a + 1, c = a + (n + 1), d = c + 1;
                t.insert(t.end(), {a, c, b, b, c, d});
            }
    };
    Vector3 X{w, 0, 0}, Y{0, h, 0}, Z{0, 0, l};
    face(Vector3{-half.x, -half.y, -half.z}, Y, X, {0, 0, -1});
    face(Vector3{-half.x, -half.y, half.z}, X, Y, {0, 0, 1});
    face(Vector3{-half.x, -half.y, -half.z}, Z, Y, {-1, 0, 0});
    face(Vector3{half.x, -half.y, -half.z}, Y, Z, {1, 0, 0});
    face(Vector3{-half.x, half.y, -half.z}, Z, X, {0, 1, 0});
    face(Vector3{-half.x, -half.y, -half.z}, X, Z, {0, -1, 0});
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(nn));
    m->SetTriangles(std::move(t), 0);
    return m;
}

class DentPicturesTest : public rendertest::SceneTest {};

}  // namespace

TEST_F(DentPicturesTest, ACarBodyBeforeAndAfterThreeHits) {
    REQUIRE_GL();
    Screen::SetResolution(480, 320, false);
    GraphicsDevice::active()->SetScreenSize(480, 320);
    Camera* cam = MakeCamera({3.6f, 2.4f, 5.2f}, Color(0.55f, 0.62f, 0.7f, 1));
    cam->transform()->LookAt(Vector3{0, 0.6f, 0});
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({40, 210, 0});
    sun->AddComponent<Light>();

    auto paint = std::make_shared<Material>(Shader::Find("Tarnwell/Car Paint"));
    paint->SetColor("_Color0", Color(0.8f, 0.15f, 0.1f, 1));
    paint->SetColor("_Color", Color(0.8f, 0.15f, 0.1f, 1));
    GameObject* car = GameObject::Create("Car");
    auto* md = car->AddComponent<MeshDeformer>();
    GameObject* body = GameObject::Create("CarBody", car->transform());
    body->transform()->SetLocalPosition({0, 0.7f, 0});
    body->AddComponent<MeshFilter>()->SetSharedMesh(GridBox(1.8f, 1.1f, 4.2f, 40));  // 6 x 41 x 41 vertices
    body->AddComponent<MeshRenderer>()->SetSharedMaterial(paint);
    MeshDeformer::MeshPart p;
    p.mF = body->GetComponent<MeshFilter>();
    p.boneMD = body->transform();
    p.radius = 2.5f;
    p.bounds = Bounds(Vector3::zero(), {1.8f, 1.1f, 4.2f});
    md->meshParts.push_back(p);
    md->CombineMeshes(false);
    ASSERT_TRUE(md->setup);

    Loop::Step(1.0f / 60.0f);
    Image before = RenderScreen();
    ASSERT_TRUE(before.SavePng(WRK_BINARY_DIR "/dent_before.png"));
    // Three hits: the front right corner, the right side, the roof edge (normals point into the body).
    md->JobDeform(body->transform()->TransformPoint({0.9f, 0.2f, 2.1f}), {-0.6f, 0, -0.8f}, 100.0f);
    md->JobDeform(body->transform()->TransformPoint({0.9f, 0.0f, 0.3f}), {-1, 0, 0}, 100.0f);
    md->JobDeform(body->transform()->TransformPoint({0.8f, 0.55f, -0.8f}), {-0.5f, -0.5f, 0}, 100.0f);
    Loop::Step(1.0f / 60.0f);  // the end-of-frame pass uploads the dents
    Image after = RenderScreen();
    ASSERT_TRUE(after.SavePng(WRK_BINARY_DIR "/dent_after.png"));

    ASSERT_EQ(before.width, after.width);
    int changed = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const uint8_t* a = before.At(x, y);
            const uint8_t* b = after.At(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) ++changed;
        }
    EXPECT_GT(changed, 200) << "the dents show";
    EXPECT_LT(changed, before.width * before.height / 4) << "the rest of the body is as it was";
}
