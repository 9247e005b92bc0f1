#include <gtest/gtest.h>

#include <cstring>

#include "damage/CarPartHingeJoint.h"
#include "damage/DeformJob.h"
#include "damage/MeshDeformer.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/io/Log.h"
#include "platform/jobs/Jobs.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

using namespace engine;

namespace {

// A flat panel in its object's x-z plane: n x n vertices `step` apart, centred on the origin.
std::shared_ptr<Mesh> FlatPanel(int n, float step) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    std::vector<uint32_t> t;
    float half = (n - 1) * step * 0.5f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) v.push_back({i * step - half, 0.0f, j * step - half});
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            uint32_t a = i * n + j, b = a + 1, c = a + n, d = c + 1;
            t.insert(t.end(), {a, c, b, b, c, d});
        }
    m->SetVertices(std::move(v));
    m->SetTriangles(std::move(t), 0);
    return m;
}

bool SameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
}

class DeformerTest : public engine::testing::EngineFixture {
protected:
    // A "car": the deformer on the root; a flat body panel 1 m up (paint), a glass panel beside it, and a door
    // panel on its own bone to the left.
    void SetUp() override {
        EngineFixture::SetUp();
        paint = std::make_shared<Material>(Shader::Find("Tarnwell/Car Paint"));
        glass = std::make_shared<Material>(Shader::Find("Tarnwell/Car Glass"));
        car = GameObject::Create("Car");
        md = car->AddComponent<MeshDeformer>();
        body = AddPart("Body", car->transform(), nullptr, {0, 1, 0}, paint, 0, 41, 0.05f);  // 2 m x 2 m
        glassPart = AddPart("Glass", body->transform(), body->transform(), {0, 0.5f, 0}, glass, 1, 5, 0.1f);
        doorBone = GameObject::Create("DoorL", car->transform());
        doorBone->transform()->SetLocalPosition({-3, 1, 0});
        door = AddPart("DoorLPanel", doorBone->transform(), doorBone->transform(), {0, 0, 0}, paint, 0, 21, 0.05f);
    }

    // A part on `bone` (none: its own object is the bone).
    GameObject* AddPart(const char* name, Transform* parent, Transform* bone, const Vector3& at,
                        std::shared_ptr<Material> m, int id, int n, float step) {
        GameObject* go = GameObject::Create(name, parent);
        go->transform()->SetLocalPosition(at);
        go->AddComponent<MeshFilter>()->SetSharedMesh(FlatPanel(n, step));
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(m));
        MeshDeformer::MeshPart p;
        p.materialID = id;
        p.mF = go->GetComponent<MeshFilter>();
        p.boneMD = bone ? bone : go->transform();
        p.radius = n * step;
        p.bounds = Bounds(Vector3::zero(), {n * step, 0.2f, n * step});
        md->meshParts.push_back(p);
        return go;
    }

    std::vector<Vector3> Uploaded() const { return md->me->vertices(); }

    std::shared_ptr<Material> paint, glass;
    GameObject* car = nullptr;
    MeshDeformer* md = nullptr;
    GameObject *body = nullptr, *glassPart = nullptr, *doorBone = nullptr, *door = nullptr;
};

}  // namespace

TEST_F(DeformerTest, CombiningGroupsPartsByBoneAndMaterial) {
    md->CombineMeshes(false);
    ASSERT_TRUE(md->setup);
    ASSERT_TRUE(md->smR);
    ASSERT_EQ(md->meshes.size(), 3u);  // body paint, body glass, door paint
    EXPECT_EQ(md->meshes[0].countV, 41 * 41);
    EXPECT_EQ(md->meshes[1].offsetV, 41 * 41);
    EXPECT_EQ(md->meshes[1].countV, 25);
    EXPECT_EQ(md->meshes[2].bone.get(), doorBone->transform());
    EXPECT_EQ(md->me->vertexCount(), 41 * 41 + 25 + 21 * 21);
    EXPECT_EQ(md->me->subMeshCount(), 2);
    // The combined body draws with the car's own copies of the parts' paint and glass: its wear stays its own.
    ASSERT_TRUE(md->PaintMaterial() && md->GlassMaterial());
    EXPECT_NE(md->PaintMaterial(), paint);
    EXPECT_EQ(md->PaintMaterial()->shader(), paint->shader());
    EXPECT_NE(md->GlassMaterial(), glass);
    EXPECT_EQ(md->GlassMaterial()->shader(), glass->shader());
    md->PaintMaterial()->SetFloat("_Damage", 0.5f);
    EXPECT_EQ(paint->GetFloat("_Damage"), 0.0f) << "the shared paint is untouched";
    EXPECT_FALSE(body->GetComponent<MeshRenderer>()->enabled()) << "the combined renderer draws the parts";
    // The glass piece half a metre above the body lies in the body bone's frame.
    EXPECT_FLOAT_EQ(md->meV[41 * 41].y, 0.5f);
    EXPECT_TRUE(md->meshParts.empty());
    EXPECT_EQ(md->GetHoodParent(), nullptr) << "after combining there is no hood to open";
}

TEST_F(DeformerTest, ADentMovesNearVerticesByTheFormulaAddsUpAndResetsExactly) {
    md->CombineMeshes(false);
    const std::vector<Vector3> original = Uploaded();
    Vector3 point = body->transform()->TransformPoint({0.3f, 0.0f, -0.2f});
    Vector3 normal{0.0f, -0.3f, 1.0f};  // bone frame = world here (no rotation)
    float v = 40.0f;                      // squared relative speed: dmg 0.016
    float dmg = DeformJob::DentAmount(v);
    md->JobDeform(point, normal, v);
    EXPECT_FALSE(md->handles.empty());
    StepFrames(1);  // the end-of-frame pass completes and uploads
    EXPECT_TRUE(md->handles.empty());
    std::vector<Vector3> once = Uploaded();
    Vector3 local{0.3f, 0.0f, -0.2f};
    int moved = 0;
    for (int k = 0; k < 41 * 41; ++k) {
        float d = Vector3::Distance(local, original[k]);
        Vector3 want = d > 1.0f ? original[k] : original[k] + normal * (dmg / std::max(d, 0.1f));
        ASSERT_NEAR(once[k].x, want.x, 1e-6f) << k;
        ASSERT_NEAR(once[k].y, want.y, 1e-6f) << k;
        ASSERT_NEAR(once[k].z, want.z, 1e-6f) << k;
        moved += d <= 1.0f;
    }
    EXPECT_GT(moved, 500);
    // The door 3 m away is out of reach: its vertices did not move.
    for (int k = 41 * 41 + 25; k < static_cast<int>(once.size()); ++k) ASSERT_EQ(once[k].y, original[k].y);
    // A second dent at the same place adds to the first.
    md->JobDeform(point, normal, v);
    StepFrames(1);
    std::vector<Vector3> twice = Uploaded();
    int k0 = 26 * 41 + 16;  // the vertex at (0.3, 0, -0.2): the second dent starts where the first left it
    Vector3 first = original[k0] + normal * (dmg / 0.1f);
    Vector3 second = first + normal * (dmg / std::max(Vector3::Distance(local, first), 0.1f));
    EXPECT_NEAR(twice[k0].y, second.y, 1e-6f);
    EXPECT_NEAR(twice[k0].z, second.z, 1e-6f);
    // The reset restores the undented body exactly.
    md->ResetDeformation();
    EXPECT_TRUE(SameBits(Uploaded(), original));
    EXPECT_TRUE(SameBits(md->meV, original));
}

TEST_F(DeformerTest, ResetInTheFrameOfADentCompletesTheJobFirstAndTheNextDentStartsClean) {
    md->CombineMeshes(false);
    const std::vector<Vector3> original = Uploaded();
    Vector3 point = body->transform()->position();
    md->JobDeform(point, {0, -1, 0}, 100.0f);
    md->ResetDeformation();  // jobs pending: completed before the buffer is rewritten
    StepFrames(1);
    EXPECT_TRUE(SameBits(Uploaded(), original));
    md->JobDeform(point, {0, -1, 0}, 100.0f);
    StepFrames(1);
    // One capped dent at the point, with the vertical normal flattened to 0.5: 0.5 * 0.025 / 0.1.
    EXPECT_NEAR(original[20 * 41 + 20].y - Uploaded()[20 * 41 + 20].y, 0.125f, 1e-6f);
}

TEST_F(DeformerTest, TwoHitsInOneFrameBothShowAndFallenPanelsStopDenting) {
    md->CombineMeshes(false);
    const std::vector<Vector3> original = Uploaded();
    Vector3 doorPoint = door->transform()->position();
    md->RemoveMeshGroupFromDeformation(doorBone->transform());
    md->JobDeform(body->transform()->position(), {0, -1, 0}, 100.0f);
    md->JobDeform(doorPoint, {0, -1, 0}, 100.0f);
    md->JobDeform(body->transform()->TransformPoint({-0.5f, 0, 0}), {0, -1, 0}, 100.0f);
    StepFrames(1);
    auto now = Uploaded();
    int centre = 20 * 41 + 20, left = 10 * 41 + 20;
    EXPECT_LT(now[centre].y, original[centre].y);
    // Its own hit (0.5 * 0.025 / 0.1) and the first hit's 0.5 m away (0.5 * 0.025 / 0.5).
    EXPECT_NEAR(original[left].y - now[left].y, 0.15f, 1e-6f) << "the second body hit of the frame shows too";
    for (int k = 41 * 41 + 25; k < static_cast<int>(now.size()); ++k) ASSERT_EQ(now[k].y, original[k].y);
}

TEST_F(DeformerTest, UnsafeDentsAreRefusedAndLogged) {
    md->CombineMeshes(false);
    const std::vector<Vector3> original = Uploaded();
    LogCapture log;
    float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    md->MP_Deform({nan, 0, 0}, {0, -1, 0}, 10.0f);
    md->MP_Deform({0, 1, 0}, {0, inf, 0}, 10.0f);
    md->MP_Deform({0, 1, 0}, {0, -1, 0}, nan);
    md->MP_Deform({0, 1, 0}, {0, -1, 0}, -5.0f);
    EXPECT_TRUE(md->handles.empty());
    StepFrames(1);
    EXPECT_TRUE(SameBits(Uploaded(), original));
    int errors = 0;
    for (auto& l : log.Lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 4);
    // A dent before combining does nothing.
    MeshDeformer* raw = GameObject::Create("Other")->AddComponent<MeshDeformer>();
    raw->JobDeform({0, 0, 0}, {0, -1, 0}, 10.0f);
    EXPECT_TRUE(raw->handles.empty());
}

TEST_F(DeformerTest, ACarDestroyedOrASceneUnloadedWhileDentsArePendingIsSafe) {
    md->CombineMeshes(false);
    for (int i = 0; i < 20; ++i) md->JobDeform(body->transform()->position(), {0, -1, 0}, 100.0f);
    Object::Destroy(car);
    StepFrames(2);  // the car is freed at the end of the frame: its jobs complete first (sanitizers watch)
    EXPECT_EQ(Object::FindFirstObjectOfType<MeshDeformer>(), nullptr);
    // Again, this time the runtime goes down with the jobs in flight (a scene unload).
    GameObject* again = GameObject::Create("Car2");
    auto* md2 = again->AddComponent<MeshDeformer>();
    GameObject* panel = GameObject::Create("Panel", again->transform());
    panel->AddComponent<MeshFilter>()->SetSharedMesh(FlatPanel(121, 0.01f));
    panel->AddComponent<MeshRenderer>()->SetSharedMaterial(paint);
    MeshDeformer::MeshPart p;
    p.mF = panel->GetComponent<MeshFilter>();
    p.boneMD = panel->transform();
    p.radius = 1.0f;
    md2->meshParts.push_back(p);
    md2->CombineMeshes(false);
    for (int i = 0; i < 20; ++i) md2->JobDeform(panel->transform()->position(), {0, -1, 0}, 100.0f);
    // TearDown unloads everything now.
}

TEST_F(DeformerTest, TheSameCrashGivesTheSameVerticesWithOneWorkerAndWithAll) {
    int before = Jobs::workerCount();
    md->CombineMeshes(false);
    const std::vector<Vector3> original = Uploaded();
    std::vector<std::vector<Vector3>> results;
    for (int workers : {1, 0}) {
        Jobs::SetWorkerCount(workers);
        md->ResetDeformation();
        for (int i = 0; i < 12; ++i)
            md->JobDeform(body->transform()->TransformPoint({0.1f * i - 0.6f, 0, 0.05f * i}), {0.1f, -1, 0.2f}, 90.0f);
        StepFrames(1);
        results.push_back(Uploaded());
    }
    Jobs::SetWorkerCount(before);
    EXPECT_TRUE(SameBits(results[0], results[1]));
    EXPECT_FALSE(SameBits(results[0], original));
}

TEST_F(DeformerTest, HoodSwitchingBeforeCombining) {
    // Parts 1 and 2 play the full and the cut-out hood.
    md->partsHoodFull = {1};
    md->partsHoodCutout = {2};
    md->ChangeHood(true);
    EXPECT_FALSE(glassPart->GetComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(door->GetComponent<MeshRenderer>()->enabled());
    EXPECT_EQ(md->GetHoodParent(), body->transform());
    md->ChangeHood(false);
    EXPECT_TRUE(glassPart->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(door->GetComponent<MeshRenderer>()->enabled());
    md->partsHoodFull.clear();
    md->partsHoodCutout.clear();
    EXPECT_EQ(md->GetHoodParent(), nullptr) << "no hood lists: none";
}
