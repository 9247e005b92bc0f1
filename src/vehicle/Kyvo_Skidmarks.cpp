#include "vehicle/Kyvo_Skidmarks.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace {
Ref<Kyvo_Skidmarks>& Known() {
    static Ref<Kyvo_Skidmarks> known;
    return known;
}
}  // namespace

Kyvo_Skidmarks* Kyvo_Skidmarks::I() {
    if (Kyvo_Skidmarks* s = Known().get()) return s;
    if (Kyvo_Skidmarks* s = Object::FindFirstObjectOfType<Kyvo_Skidmarks>()) {
        Known() = s;
        return s;
    }
    return nullptr;
}

void Kyvo_Skidmarks::OnCreate() {
    maxMarks = std::max(1, maxMarks);
    skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    mF = filter;
    mesh = filter->sharedMesh();
    if (!mesh) {
        mesh = std::make_shared<Mesh>();
        mesh->SetName("Skidmarks");
    }
    if (!Known().get()) Known() = this;
}

void Kyvo_Skidmarks::OnStart() {
    // The marks are in world space.
    transform()->SetPosition(Vector3::zero());
    transform()->SetRotation(Quaternion::identity());
    transform()->SetLocalScale(Vector3::one());
    sCount = std::max(sCount, maxMarks + 1);
    const size_t n = static_cast<size_t>(sCount) * 4;
    vertices_.assign(n, Vector3::zero());
    normals_.assign(n, Vector3::up());
    tangents_.assign(n, Vector4(1, 0, 0, 1));
    colors_.assign(n, Color(0, 0, 0, 0));
    uvs_.assign(n, Vector2(0, 0));
}

void Kyvo_Skidmarks::OnDestroyed() {
    if (Known().get() == this) Known() = nullptr;
}

int Kyvo_Skidmarks::AddSkidMark(const Vector3& pos, const Vector3& normal, float intensity, int lastIndex,
                                const std::array<Vector2, 4>& uv, float halfWidth) {
    intensity = std::min(intensity, 1.0f);
    if (!(intensity >= 0.0f)) return -1;  // negative or NaN
    if (skidmarks.empty()) return -1;
    markSection& curr = skidmarks[static_cast<size_t>(numMarks % maxMarks)];
    curr.pos = pos + normal * groundOffset;
    curr.normal = normal;
    curr.intensity = intensity;
    curr.lastIndex = lastIndex;
    curr.uvCoordinatesSkid = uv;
    if (lastIndex != -1 && lastIndex >= 0) {
        markSection& last = skidmarks[static_cast<size_t>(lastIndex % maxMarks)];
        curr.alpha = Mathf::Clamp01(last.alpha + 0.1f);
        const Vector3 x = Vector3::Cross(curr.pos - last.pos, normal).normalized();
        curr.posl = curr.pos + x * halfWidth * 0.5f;
        curr.posr = curr.pos - x * halfWidth * 0.5f;
        curr.tangent = Vector4(x.x, x.y, x.z, 1.0f);
        if (last.lastIndex == -1) {
            last.tangent = curr.tangent;
            last.posl = last.pos + x * halfWidth * 0.5f;
            last.posr = last.pos - x * halfWidth * 0.5f;
        }
    } else {
        curr.alpha = 0.0f;
    }
    updated = true;
    return numMarks++;
}

void Kyvo_Skidmarks::OnLateUpdate() {
    if (!updated) return;
    updated = false;
    Rebuild();
}

void Kyvo_Skidmarks::Rebuild() {
    if (vertices_.empty()) OnStart();
    std::vector<uint32_t> triangles;
    triangles.reserve(static_cast<size_t>(std::min(numMarks, maxMarks)) * 6);
    int k = 0;
    for (int i = 0; i < numMarks && i < maxMarks; ++i) {
        const markSection& curr = skidmarks[static_cast<size_t>(i)];
        if (curr.lastIndex == -1 || curr.lastIndex <= numMarks - maxMarks) continue;
        const markSection& last = skidmarks[static_cast<size_t>(curr.lastIndex % maxMarks)];
        const size_t v = static_cast<size_t>(k) * 4;
        if (v + 3 >= vertices_.size()) break;
        vertices_[v] = last.posl;
        vertices_[v + 1] = last.posr;
        vertices_[v + 2] = curr.posl;
        vertices_[v + 3] = curr.posr;
        normals_[v] = normals_[v + 1] = last.normal;
        normals_[v + 2] = normals_[v + 3] = curr.normal;
        tangents_[v] = tangents_[v + 1] = last.tangent;
        tangents_[v + 2] = tangents_[v + 3] = curr.tangent;
        lastIntensity = Color(0, 0, 0, last.intensity * last.alpha);
        currIntensity = Color(0, 0, 0, last.intensity * curr.alpha);
        colors_[v] = colors_[v + 1] = lastIntensity;
        colors_[v + 2] = colors_[v + 3] = currIntensity;
        for (int c = 0; c < 4; ++c) uvs_[v + static_cast<size_t>(c)] = curr.uvCoordinatesSkid[static_cast<size_t>(c)];
        const uint32_t b = static_cast<uint32_t>(v);
        triangles.insert(triangles.end(), {b, b + 2, b + 1, b + 2, b + 3, b + 1});
        ++k;
    }
    quads_ = k;
    mesh->Clear();
    mesh->SetVertices(vertices_);
    mesh->SetNormals(normals_);
    mesh->SetTangents(tangents_);
    mesh->SetColors(colors_);
    mesh->SetUVs(uvs_);
    // Only the quads of this rebuild; entries past them keep stale contents that must not be drawn.
    mesh->SetTriangles(std::move(triangles));
    if (MeshFilter* f = mF.get()) f->SetSharedMesh(mesh);
}

WRK_TYPE(Kyvo_Skidmarks) {
    t.Field("maxMarks", &Kyvo_Skidmarks::maxMarks)
        .Field("groundOffset", &Kyvo_Skidmarks::groundOffset)
        .Field("sCount", &Kyvo_Skidmarks::sCount);
}
