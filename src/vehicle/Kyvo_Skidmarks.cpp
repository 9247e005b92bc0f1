#include "vehicle/Kyvo_Skidmarks.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace {
Ref<Kyvo_Skidmarks>& Known() {
    static Ref<Kyvo_Skidmarks> known;
    return known;
}
// Moves entries [from, from + n) of a stream to [to, to + n) (the ranges may overlap).
template <class T>
void Move(std::vector<T>& stream, size_t from, size_t to, size_t n) {
    const auto src = stream.begin() + static_cast<std::ptrdiff_t>(from);
    if (to < from)
        std::copy(src, src + static_cast<std::ptrdiff_t>(n), stream.begin() + static_cast<std::ptrdiff_t>(to));
    else
        std::copy_backward(src, src + static_cast<std::ptrdiff_t>(n), stream.begin() + static_cast<std::ptrdiff_t>(to + n));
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
    links_.assign(static_cast<size_t>(maxMarks), -1);
    drawn_.assign(static_cast<size_t>(maxMarks), 0);
    allocated_ = false;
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
    Allocate();
}

void Kyvo_Skidmarks::Allocate() {
    sCount = std::max(sCount, maxMarks + 1);
    const size_t n = static_cast<size_t>(sCount) * 4;
    mesh->Clear();
    mesh->SetVertices(std::vector<Vector3>(n, Vector3::zero()));
    mesh->SetNormals(std::vector<Vector3>(n, Vector3::up()));
    mesh->SetTangents(std::vector<Vector4>(n, Vector4(1, 0, 0, 1)));
    mesh->SetColors(std::vector<Color>(n, Color(0, 0, 0, 0)));
    mesh->SetUVs(std::vector<Vector2>(n, Vector2(0, 0)));
    mesh->SetTriangles({});
    for (size_t i = 0; i < links_.size() && i < skidmarks.size(); ++i) links_[i] = skidmarks[i].lastIndex;
    std::fill(drawn_.begin(), drawn_.end(), 0);
    quads_ = 0;
    // Everything is built anew.
    writtenFirst_ = 0;
    writtenLast_ = maxMarks - 1;
    allocated_ = true;
}

void Kyvo_Skidmarks::OnDestroyed() {
    if (Known().get() == this) Known() = nullptr;
}

int Kyvo_Skidmarks::AddSkidMark(const Vector3& pos, const Vector3& normal, float intensity, int lastIndex,
                                const std::array<Vector2, 4>& uv, float halfWidth) {
    intensity = std::min(intensity, 1.0f);
    if (!(intensity >= 0.0f)) return -1;  // negative or NaN
    if (skidmarks.empty()) return -1;
    const int slot = numMarks % maxMarks;
    markSection& curr = skidmarks[static_cast<size_t>(slot)];
    curr.pos = pos + normal * groundOffset;
    curr.normal = normal;
    curr.intensity = intensity;
    curr.lastIndex = lastIndex;
    curr.uvCoordinatesSkid = uv;
    if (lastIndex >= 0) {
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
            startsTouched_.push_back(lastIndex);
        }
    } else {
        curr.alpha = 0.0f;
    }
    if (static_cast<size_t>(slot) < links_.size()) links_[static_cast<size_t>(slot)] = lastIndex;
    if (writtenFirst_ > writtenLast_) writtenFirst_ = writtenLast_ = slot;
    writtenFirst_ = std::min(writtenFirst_, slot);
    writtenLast_ = std::max(writtenLast_, slot);
    updated = true;
    return numMarks++;
}

void Kyvo_Skidmarks::OnLateUpdate() {
    // Nothing draws the marks without a graphics device: the rebuild waits until one runs or the mesh is asked for.
    if (!updated || !GraphicsDevice::active()) return;
    updated = false;
    Rebuild();
}

const Mesh& Kyvo_Skidmarks::CurrentMesh() {
    if (updated) {
        updated = false;
        Rebuild();
    }
    return *mesh;
}

void Kyvo_Skidmarks::Rebuild() {
    if (!allocated_ || mesh->vertexCount() != sCount * 4 || mesh->normals().size() != mesh->vertices().size() ||
        mesh->tangents().size() != mesh->vertices().size() || mesh->colors().size() != mesh->vertices().size() ||
        mesh->uv().size() != mesh->vertices().size() || mesh->subMeshCount() != 1 ||
        mesh->GetTriangles(0).size() != static_cast<size_t>(quads_) * 6)
        Allocate();
    // Slot i draws a quad when its section follows another that has not been overwritten. Find the first and
    // last slot whose quad changed, with the quads built before the first and up to the last, then and now.
    const int n = std::min(numMarks, maxMarks);
    const int threshold = numMarks - maxMarks;
    int first = -1, last = -1, before = 0, total = 0, oldCount = 0, newThrough = 0, oldThrough = 0;
    for (int i = 0; i < n; ++i) {
        const size_t si = static_cast<size_t>(i);
        const int link = links_[si];
        const bool draws = link >= 0 && link > threshold;
        bool changed = draws != (drawn_[si] != 0) || (i >= writtenFirst_ && i <= writtenLast_);
        if (!changed && draws && !startsTouched_.empty())
            changed = std::find(startsTouched_.begin(), startsTouched_.end(), link) != startsTouched_.end();
        oldCount += drawn_[si];
        if (changed && first < 0) {
            first = i;
            before = total;
        }
        total += draws ? 1 : 0;
        if (changed) {
            last = i;
            newThrough = total;
            oldThrough = oldCount;
        }
        drawn_[si] = draws ? 1 : 0;
    }
    writtenFirst_ = 0;
    writtenLast_ = -1;
    startsTouched_.clear();
    if (first < 0) return;  // no quad changed
    // The quads past the last change are those of the last rebuild, moved when the count before them changed.
    const size_t v0 = static_cast<size_t>(before) * 4, count = static_cast<size_t>(total - before) * 4;
    if (static_cast<size_t>(std::max(total, quads_)) * 4 > mesh->vertices().size()) return;  // sCount > maxMarks
    std::vector<Vector3>& vertices = mesh->EditVertices(v0, count);
    std::vector<Vector3>& normals = mesh->EditNormals(v0, count);
    std::vector<Vector4>& tangents = mesh->EditTangents(v0, count);
    std::vector<Color>& colors = mesh->EditColors(v0, count);
    std::vector<Vector2>& uvs = mesh->EditUVs(v0, count);
    Vector3 lo = mesh->bounds().min(), hi = mesh->bounds().max();
    size_t v = v0;
    if (newThrough != oldThrough) {
        // Moved as they are (the entries they leave keep their contents, as a whole build would leave them).
        const size_t from = static_cast<size_t>(oldThrough) * 4, to = static_cast<size_t>(newThrough) * 4;
        const size_t moved = static_cast<size_t>(total - newThrough) * 4;
        Move(vertices, from, to, moved);
        Move(normals, from, to, moved);
        Move(tangents, from, to, moved);
        Move(colors, from, to, moved);
        Move(uvs, from, to, moved);
    }
    for (int i = first; i <= last; ++i) {
        if (!drawn_[static_cast<size_t>(i)]) continue;
        // Quad k = (v / 4) from the section and the one before it in its trail.
        const markSection& curr = skidmarks[static_cast<size_t>(i)];
        const markSection& prev = skidmarks[static_cast<size_t>(links_[static_cast<size_t>(i)] % maxMarks)];
        vertices[v] = prev.posl;
        vertices[v + 1] = prev.posr;
        vertices[v + 2] = curr.posl;
        vertices[v + 3] = curr.posr;
        normals[v] = normals[v + 1] = prev.normal;
        normals[v + 2] = normals[v + 3] = curr.normal;
        tangents[v] = tangents[v + 1] = prev.tangent;
        tangents[v + 2] = tangents[v + 3] = curr.tangent;
        lastIntensity = Color(0, 0, 0, prev.intensity * prev.alpha);
        currIntensity = Color(0, 0, 0, prev.intensity * curr.alpha);
        colors[v] = colors[v + 1] = lastIntensity;
        colors[v + 2] = colors[v + 3] = currIntensity;
        for (size_t c = 0; c < 4; ++c) uvs[v + c] = curr.uvCoordinatesSkid[c];
        for (size_t c = 0; c < 4; ++c) {
            lo = Vector3::Min(lo, vertices[v + c]);
            hi = Vector3::Max(hi, vertices[v + c]);
        }
        v += 4;
    }
    // The bounds only grow: they hold every quad drawn (and stale entries that are not).
    Bounds b;
    b.SetMinMax(lo, hi);
    mesh->SetBounds(b);
    // Only the quads of this rebuild are drawn; entries past them keep stale contents. Quad q's two triangles
    // are (4q, 4q+2, 4q+1) and (4q+2, 4q+3, 4q+1), whatever the rest, so only new quads need their indices.
    if (total != quads_) {
        std::vector<uint32_t>& tris = *mesh->EditTriangles(0);
        const size_t had = tris.size() / 6;
        tris.resize(static_cast<size_t>(total) * 6);
        for (size_t q = had; q < static_cast<size_t>(total); ++q) {
            const uint32_t b4 = static_cast<uint32_t>(q * 4);
            const uint32_t quad[6] = {b4, b4 + 2, b4 + 1, b4 + 2, b4 + 3, b4 + 1};
            std::copy(quad, quad + 6, tris.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
    }
    quads_ = total;
    if (MeshFilter* f = mF.get()) f->SetSharedMesh(mesh);
}

WRK_TYPE(Kyvo_Skidmarks) {
    t.Field("maxMarks", &Kyvo_Skidmarks::maxMarks)
        .Field("groundOffset", &Kyvo_Skidmarks::groundOffset)
        .Field("sCount", &Kyvo_Skidmarks::sCount);
}
