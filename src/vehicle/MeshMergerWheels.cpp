/*
 * Copies the first wheel's rim and disk once per wheel into shared vertex lists, then gives the
 * resulting mesh to a skinned renderer on a new child object and keeps that renderer in smr. The
 * vertices stay in rim space and each wheel's copy names one bone, so skinning alone puts it in
 * place. The wheels' own renderers are switched off as their copies go in.
 */
#include "vehicle/MeshMergerWheels.h"

#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Matrix4x4.h"
#include "platform/render/Mesh.h"
#include "vehicle/WheelModel.h"

using namespace engine;

namespace {
Matrix4x4 WorldPose(const Transform& t) { return Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale()); }
}  // namespace

void MeshMergerWheels::CombineWheelMeshes(const std::vector<WheelModel*>& wheels) {
    if (wheels.empty() || !wheels.front()) return;
    MeshFilter* rim0 = wheels.front()->wheel.get();
    MeshFilter* disk0 = wheels.front()->brakeDisk.get();
    // Leaves before any renderer is switched off, so the wheels go on drawing themselves.
    if (!rim0 || !rim0->sharedMesh()) return;
    const Mesh& rim = *rim0->sharedMesh();
    const Mesh* disk = disk0 && disk0->sharedMesh() ? disk0->sharedMesh().get() : nullptr;
    std::shared_ptr<Material> material;
    if (auto* r = rim0->GetComponent<MeshRenderer>()) material = r->sharedMaterial();

    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> tri;
    std::vector<BoneWeight> weights;
    std::vector<Transform*> bones;
    std::vector<Matrix4x4> bindposes;
    const std::vector<uint32_t> rimTri = rim.triangles();
    const std::vector<uint32_t> diskTri = disk ? disk->triangles() : std::vector<uint32_t>{};
    // A null toRim means the vertices are in the rim's frame already.
    auto append = [&](const Mesh& m, const std::vector<uint32_t>& idx, const Matrix4x4* toRim, int bone) {
        // Taken before the vertices are added: with a 100-vertex rim and a 40-vertex disk, the
        // second wheel's rim starts at 140 and its index 5 becomes 145.
        const uint32_t base = static_cast<uint32_t>(v.size());
        for (uint32_t i : idx) tri.push_back(base + i);
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale.
        const Matrix4x4 normalM = toRim ? toRim->inverse().transpose() : Matrix4x4::identity();
        // Missing normals or UVs get a filler, so these lists stay as long as the vertex list.
        const bool hasN = m.normals().size() == m.vertices().size(), hasUV = m.uv().size() == m.vertices().size();
        for (size_t i = 0; i < m.vertices().size(); ++i) {
            v.push_back(toRim ? toRim->MultiplyPoint3x4(m.vertices()[i]) : m.vertices()[i]);
            Vector3 nn = hasN ? m.normals()[i] : Vector3(0, 1, 0);
            if (toRim) nn = normalM.MultiplyVector(nn).normalized();
            n.push_back(nn);
            uv.push_back(hasUV ? m.uv()[i] : Vector2(0, 0));
            BoneWeight w;
            w.boneIndex0 = bone;
            weights.push_back(w);
        }
    };
    // Counts the bones added, not list positions: for {A, null, C}, C gets bone 1, matching
    // bones[1].
    int bone = 0;
    for (WheelModel* w : wheels) {
        if (!w) continue;
        MeshFilter* r = w->wheel.get();
        if (!r) continue;
        bones.push_back(r->transform());
        // Identity, because the vertices are already in the bone's own space.
        bindposes.push_back(Matrix4x4::identity());
        append(rim, rimTri, nullptr, bone);
        if (auto* rr = r->GetComponent<MeshRenderer>()) rr->SetEnabled(false);
        // If the first wheel has no disk mesh, no disk is merged and the disk renderers stay as
        // they are.
        if (MeshFilter* d = w->brakeDisk.get(); d && disk) {
            // The disk in its rim's frame: inverse(rim pose) × disk pose.
            const Matrix4x4 toRim = WorldPose(*r->transform()).inverse() * WorldPose(*d->transform());
            append(*disk, diskTri, &toRim, bone);
            if (auto* dr = d->GetComponent<MeshRenderer>()) dr->SetEnabled(false);
        }
        ++bone;
    }
    if (bones.empty()) return;

    auto mesh = std::make_shared<Mesh>();
    mesh->SetName(gameObject()->name());
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(tri));
    mesh->SetBindposes(std::move(bindposes));
    mesh->SetBoneWeights(std::move(weights));
    const float huge = std::numeric_limits<float>::max();
    mesh->SetBounds(Bounds(Vector3::zero(), Vector3(huge, huge, huge)));

    GameObject* child = GameObject::Create("MergedWheels");
    child->transform()->SetParent(transform(), false);
    if (int layer = LayerMask::NameToLayer("Car"); layer >= 0) child->SetLayer(layer);
    auto* skinned = child->AddComponent<SkinnedMeshRenderer>();
    skinned->SetSharedMesh(mesh);
    skinned->SetBones(bones);
    // One bone is enough, as no vertex follows more than one rim.
    skinned->quality = SkinQuality::Bone1;
    // The first rim's material covers the disks too.
    skinned->SetSharedMaterial(material);
    skinned->shadowCastingMode = ShadowCastingMode::Off;
    skinned->receiveShadows = false;
    skinned->lightProbeUsage = LightProbeUsage::Off;
    skinned->reflectionProbeUsage = ReflectionProbeUsage::Off;
    smr = skinned;
}

WRK_TYPE(MeshMergerWheels) { t.Field("smr", &MeshMergerWheels::smr); }
