// The skinned renderer's draw: the mesh posed in the renderer's own space, placed by its transform, and posed
// again only when something that shapes it changed.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "platform/render/Shader.h"

using namespace engine;
using rendertest::MakeQuad;

namespace {

// A car-like rig: a root, the renderer on a child of it ("Body", offset and turned), a door below the body on a
// bone of its own, a bone on the root itself (above the renderer) and one bone with no object left.
struct Rig {
    Transform* root = nullptr;
    Transform* body = nullptr;
    Transform* door = nullptr;
    SkinnedMeshRenderer* smr = nullptr;
    std::shared_ptr<Mesh> mesh;
};

Rig MakeRig() {
    Rig r;
    r.root = GameObject::Create("Car")->transform();
    r.body = GameObject::Create("Body", r.root)->transform();
    r.body->SetLocalPositionAndRotation(Vector3(0.1f, 0.45f, -0.2f), Quaternion::Euler(0, 3, 0));
    r.door = GameObject::Create("Door", r.body)->transform();
    r.door->SetLocalPositionAndRotation(Vector3(-0.9f, 0.2f, 0.6f), Quaternion::Euler(0, -10, 0));
    GameObject* gone = GameObject::Create("Gone", r.body);

    // Four quads, one per bone: body (0), door (1), root (2), the bone whose object is destroyed (3).
    std::vector<Vector3> v;
    std::vector<uint32_t> idx;
    std::vector<BoneWeight> w;
    for (int b = 0; b < 4; ++b) {
        auto q = MakeQuad(-1.5f + b, 0.3f * b, 0.8f, 0.8f);
        const auto base = static_cast<uint32_t>(v.size());
        v.insert(v.end(), q->vertices().begin(), q->vertices().end());
        for (uint32_t i : q->GetTriangles(0)) idx.push_back(base + i);
        for (size_t i = 0; i < q->vertices().size(); ++i) {
            BoneWeight bw;
            bw.boneIndex0 = b;
            w.push_back(bw);
        }
    }
    r.mesh = std::make_shared<Mesh>();
    r.mesh->SetVertices(v);
    r.mesh->SetTriangles(idx);
    r.mesh->SetBoneWeights(w);
    r.mesh->RecalculateNormals();
    // Bind poses: the body's space into each bone's space at rest (the body and the door as a deformer binds
    // them: identity, vertices given in the bone's frame).
    const Matrix4x4 bodyToWorld = r.body->localToWorldMatrix();
    r.mesh->SetBindposes({Matrix4x4::identity(), Matrix4x4::identity(), r.root->worldToLocalMatrix() * bodyToWorld,
                          gone->transform()->worldToLocalMatrix() * bodyToWorld});
    r.smr = r.body->gameObject()->AddComponent<SkinnedMeshRenderer>();
    r.smr->SetSharedMesh(r.mesh);
    r.smr->SetBones({r.body, r.door, r.root, gone->transform()});
    r.smr->quality = SkinQuality::Bone1;
    auto m = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    m->SetColor("_Color", Color(0, 1, 0, 1));
    r.smr->SetSharedMaterial(m);
    Object::DestroyImmediate(gone);
    return r;
}

struct Drawn {
    Mesh* mesh = nullptr;
    Matrix4x4 objectToWorld;
    std::uint64_t revision = 0;
    std::vector<Vector3> vertices;
};

Drawn Draw(SkinnedMeshRenderer& smr) {
    Drawn d;
    d.mesh = smr.PrepareDraw(d.objectToWorld);
    if (d.mesh) {
        d.revision = d.mesh->revision();
        d.vertices = d.mesh->vertices();
    }
    return d;
}

bool SameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
}

// The drawn mesh placed by its matrix matches the world-space bake of the same pose.
void ExpectDrawMatchesBake(SkinnedMeshRenderer& smr, const Drawn& d) {
    Mesh baked;
    smr.BakeMesh(baked);
    ASSERT_EQ(baked.vertexCount(), static_cast<int>(d.vertices.size()));
    for (size_t i = 0; i < d.vertices.size(); ++i) {
        const Vector3 world = d.objectToWorld.MultiplyPoint3x4(d.vertices[i]);
        EXPECT_NEAR(world.x, baked.vertices()[i].x, 2e-3f) << "vertex " << i;
        EXPECT_NEAR(world.y, baked.vertices()[i].y, 2e-3f) << "vertex " << i;
        EXPECT_NEAR(world.z, baked.vertices()[i].z, 2e-3f) << "vertex " << i;
    }
}

class SkinnedDraw : public rendertest::SceneTest {};

TEST_F(SkinnedDraw, DrivingTheCarAnywhereLeavesEveryBitOfTheSkinnedMesh) {
    Rig rig = MakeRig();
    const Drawn first = Draw(*rig.smr);
    ASSERT_NE(first.mesh, nullptr);
    ExpectDrawMatchesBake(*rig.smr, first);
    EXPECT_TRUE(first.objectToWorld == rig.body->localToWorldMatrix());

    // Far away and turned (as after a long drive), then back near the origin.
    for (const Vector3& at : {Vector3(1834.25f, 12.5f, -2291.75f), Vector3(-3.0f, 0.2f, 7.0f)}) {
        rig.root->SetPositionAndRotation(at, Quaternion::Euler(2.0f, at.x * 0.1f, -1.0f));
        const Drawn moved = Draw(*rig.smr);
        EXPECT_EQ(moved.mesh, first.mesh);
        EXPECT_EQ(moved.revision, first.revision) << "posed again although no bone moved relative to the body";
        EXPECT_TRUE(SameBits(moved.vertices, first.vertices));
        EXPECT_TRUE(moved.objectToWorld == rig.body->localToWorldMatrix()) << "drawn where the body is now";
        ExpectDrawMatchesBake(*rig.smr, moved);
    }
}

// What poses the mesh again, and what does not; after each change the drawn mesh matches the world bake.
struct Change {
    const char* name;
    std::function<void(Rig&)> apply;
    bool posesAgain;
};

TEST_F(SkinnedDraw, PosesAgainExactlyWhenSomethingThatShapesTheMeshChanged) {
    const std::vector<Change> changes = {
        {"nothing", [](Rig&) {}, false},
        {"the root drives on", [](Rig& r) { r.root->Translate(Vector3(0, 0, 4.5f)); }, false},
        {"the root turns", [](Rig& r) { r.root->Rotate(Vector3(0, 35, 0)); }, false},
        {"the door swings", [](Rig& r) { r.door->SetLocalRotation(Quaternion::Euler(0, -40, 0)); }, true},
        {"the door falls off", [](Rig& r) { r.door->SetParent(nullptr, true); r.door->Translate(Vector3(0, -0.3f, 0)); },
         true},
        {"the body shifts on the root", [](Rig& r) { r.body->SetLocalPosition(Vector3(0.1f, 0.5f, -0.2f)); }, true},
        {"a dent", [](Rig& r) { r.mesh->EditVertices()[5].z += 0.05f; }, true},
        {"new normals", [](Rig& r) { r.mesh->RecalculateNormals(); }, true},
        {"the quality", [](Rig& r) { r.smr->quality = SkinQuality::Bone4; }, true},
        {"another mesh", [](Rig& r) { r.smr->SetSharedMesh(r.mesh->Copy()); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Rig rig = MakeRig();
        const Drawn before = Draw(*rig.smr);
        ASSERT_NE(before.mesh, nullptr);
        EXPECT_EQ(Draw(*rig.smr).revision, before.revision) << "a second draw of the same frame posed again";
        c.apply(rig);
        const Drawn after = Draw(*rig.smr);
        ASSERT_NE(after.mesh, nullptr);
        EXPECT_EQ(after.revision != before.revision, c.posesAgain);
        ExpectDrawMatchesBake(*rig.smr, after);
    }
}

TEST_F(SkinnedDraw, ADentShowsOnTheNextDrawAndOnlyWhereItWasMade) {
    Rig rig = MakeRig();
    const Drawn before = Draw(*rig.smr);
    rig.mesh->EditVertices()[4].z += 0.25f;  // the door quad's first corner, in the door's frame
    const Drawn after = Draw(*rig.smr);
    for (size_t i = 0; i < before.vertices.size(); ++i) {
        if (i == 4) {
            // Pushed along the door's z, seen from the body: turned by the door's -10 degrees.
            const Vector3 d = after.vertices[i] - before.vertices[i];
            const Vector3 expected = rig.door->localRotation() * Vector3(0, 0, 0.25f);
            EXPECT_NEAR(d.x, expected.x, 1e-5f);
            EXPECT_NEAR(d.y, expected.y, 1e-5f);
            EXPECT_NEAR(d.z, expected.z, 1e-5f);
        } else {
            EXPECT_TRUE(after.vertices[i] == before.vertices[i]) << "vertex " << i;
        }
    }
}

// On the screen: the body drawn, then the car and the camera moved together far away, is the same picture.
TEST_F(SkinnedDraw, TheSamePictureWhereverTheCarIs) {
    REQUIRE_GL();
    Rig rig = MakeRig();
    Camera* cam = MakeCamera(Vector3(0, 0.5f, -3.5f), Color(0.1f, 0.2f, 0.3f, 1));
    cam->transform()->SetParent(rig.root, true);
    const Image near = RenderScreen();
    rig.root->SetPosition(Vector3(613.0f, 4.0f, -377.0f));
    const Image far = RenderScreen();
    ASSERT_EQ(near.pixels.size(), far.pixels.size());
    int green = 0, differing = 0;
    for (size_t i = 0; i + 3 < near.pixels.size(); i += 4) {
        if (near.pixels[i + 1] > 200 && near.pixels[i] < 50) ++green;
        for (int k = 0; k < 3; ++k)
            if (std::abs(near.pixels[i + k] - far.pixels[i + k]) > 2) {
                ++differing;
                break;
            }
    }
    EXPECT_GT(green, kWidth * kHeight / 20) << "the quads are in view";
    // Far from the origin the camera's own matrices round a little differently: a few edge pixels may flip.
    EXPECT_LE(differing, kWidth * kHeight / 100);
}

}  // namespace
