/*
 * Bakes the active frame parts into one mesh so the chassis is drawn once with one material.
 * Combine first sets the exhaust, then gathers the parts, appends their vertices and indices in
 * the space of frameParent, and finally puts the result on frameParent itself. The order matters,
 * because frameParent may be one of the sources and has its renderer switched off on the way.
 */
#include "vehicle/MeshMergerFrame.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Matrix4x4.h"
#include "platform/render/Mesh.h"

using namespace engine;

void MeshMergerFrame::SetExhaust(ExhaustType t) {
    if (GameObject* s = exhaustSingle.get()) s->SetActive(t == ExhaustType::Single);
    if (GameObject* d = exhaustDual.get()) d->SetActive(t == ExhaustType::Dual);
}

namespace {

Matrix4x4 WorldPose(const Transform& t) { return Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale()); }

// Normal transform of a pose matrix: the inverse transpose of its upper 3x3.
Vector3 TransformNormal(const Matrix4x4& inverseTranspose, const Vector3& n) {
    Vector3 r = inverseTranspose.MultiplyVector(n);
    float len = r.magnitude();
    // A normal that shrinks to nothing is returned untransformed, which avoids a division by zero.
    return len > 1e-12f ? r / len : n;
}

}  // namespace

void MeshMergerFrame::Combine(ExhaustType t) {
    // Comes before the gathering, which skips inactive objects: a hidden pipe under frameParent
    // stays out of the merged mesh.
    SetExhaust(t);
    if (alreadyCombined) return;
    Transform* parent = frameParent.get();
    if (!parent) return;

    // Filters on active objects under frameParent, frameParent included, in hierarchy order.
    std::vector<MeshFilter*> filters;
    for (MeshFilter* f : parent->gameObject()->GetComponentsInChildren<MeshFilter>(false))
        if (f->sharedMesh()) filters.push_back(f);
    if (filters.empty()) return;
    std::shared_ptr<Material> material;
    // The whole merged mesh takes the material of the first part, so the parts are expected to
    // share one.
    if (auto* r = filters.front()->GetComponent<MeshRenderer>()) material = r->sharedMaterial();

    size_t vertices = 0, indices = 0;
    for (MeshFilter* f : filters) {
        vertices += f->sharedMesh()->vertices().size();
        indices += f->sharedMesh()->triangles().size();
    }
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> tri;
    v.reserve(vertices);
    n.reserve(vertices);
    uv.reserve(vertices);
    tri.reserve(indices);

    const Matrix4x4 inv = WorldPose(*parent).inverse();
    for (MeshFilter* f : filters) {
        const Mesh& mesh = *f->sharedMesh();
        // Taken before this part's vertices are added: after a first part of 100 vertices, index 3
        // of the second becomes 103.
        const uint32_t base = static_cast<uint32_t>(v.size());
        std::vector<uint32_t> src = mesh.triangles();
        // Reversing the whole list flips every triangle: 0 1 2, 3 4 5 becomes 5 4 3, 2 1 0.
        if (f->transform()->localScale().x < 0.0f) std::reverse(src.begin(), src.end());
        for (uint32_t i : src) tri.push_back(base + i);
        const Matrix4x4 m = inv * WorldPose(*f->transform());
        const Matrix4x4 normalM = m.inverse().transpose();
        for (const Vector3& p : mesh.vertices()) v.push_back(m.MultiplyPoint3x4(p));
        // Parts without normals or UVs get filler values, so all vertex arrays keep the same
        // length.
        const bool hasNormals = mesh.normals().size() == mesh.vertices().size();
        for (size_t i = 0; i < mesh.vertices().size(); ++i)
            n.push_back(hasNormals ? TransformNormal(normalM, mesh.normals()[i]) : Vector3(0, 1, 0));
        const bool hasUV = mesh.uv().size() == mesh.vertices().size();
        for (size_t i = 0; i < mesh.vertices().size(); ++i) uv.push_back(hasUV ? mesh.uv()[i] : Vector2(0, 0));
        if (auto* r = f->GetComponent<MeshRenderer>()) r->SetEnabled(false);
    }

    auto merged = std::make_shared<Mesh>();
    merged->SetName(gameObject()->name());
    merged->SetVertices(std::move(v));
    merged->SetNormals(std::move(n));
    merged->SetUVs(std::move(uv));
    merged->SetTriangles(std::move(tri));
    // A marker scale of (1, 0.5, 2) gives bounds of size (2, 1, 4).
    if (Transform* b = bounds.get()) merged->SetBounds(Bounds(b->localPosition(), b->localScale() * 2.0f));

    GameObject* target = parent->gameObject();
    MeshFilter* filter = target->GetComponent<MeshFilter>();
    if (!filter) filter = target->AddComponent<MeshFilter>();
    // Safe to replace only now, as the old mesh here may have been read as a source.
    filter->SetSharedMesh(merged);
    MeshRenderer* renderer = target->GetComponent<MeshRenderer>();
    if (!renderer) renderer = target->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(material);
    // Needed because the loop above may have switched off this very renderer.
    renderer->SetEnabled(true);
    renderer->shadowCastingMode = ShadowCastingMode::Off;
    renderer->receiveShadows = false;
    renderer->lightProbeUsage = LightProbeUsage::Off;
    renderer->reflectionProbeUsage = ReflectionProbeUsage::Off;
    renderer->motionVectors = false;
    mR = renderer;
}

WRK_TYPE(MeshMergerFrame) {
    t.Field("frameParent", &MeshMergerFrame::frameParent)
        .Field("bounds", &MeshMergerFrame::bounds)
        .Field("exhaustSingle", &MeshMergerFrame::exhaustSingle)
        .Field("exhaustDual", &MeshMergerFrame::exhaustDual)
        .Field("mR", &MeshMergerFrame::mR)
        .Field("alreadyCombined", &MeshMergerFrame::alreadyCombined);
}
