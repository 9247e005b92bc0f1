#pragma once
// Mesh: vertex streams (positions, normals, tangents, colours, uv0, bone weights), 32-bit index lists per
// sub-mesh, bind poses and bounds. Streams are uploaded when they changed: a stream whose length stayed the same
// is rewritten in place (glBufferSubData), so a mesh deformed every frame costs one upload of its positions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"
#include "platform/render/Texture.h"

namespace engine {

// Axis-aligned box by centre and half size.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(const Vector3& lo, const Vector3& hi) {
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    void Encapsulate(const Vector3& p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    bool Contains(const Vector3& p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
};

// One bone per vertex is what the game needs; up to four are blended when given.
struct BoneWeight {
    int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
    float weight0 = 1.0f, weight1 = 0.0f, weight2 = 0.0f, weight3 = 0.0f;
};

class Mesh : public Asset {
public:
    Mesh();
    ~Mesh() override;

    // A deep copy (streams, sub-meshes, bind poses, bounds), without GPU objects.
    std::shared_ptr<Mesh> Copy() const;
    // Drops every stream and sub-mesh.
    void Clear();

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector4>& tangents() const { return tangents_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
    const std::vector<Matrix4x4>& bindposes() const { return bindposes_; }

    // Setting the positions recalculates the bounds; positions changed in place (EditVertices) keep them, so
    // call RecalculateBounds or SetBounds after deforming. Renderers whose bounds are outside a camera's view
    // are not drawn by it; bounds larger than 100 km are never culled.
    void SetVertices(std::vector<Vector3> v);
    void SetNormals(std::vector<Vector3> n);
    void SetTangents(std::vector<Vector4> t);
    void SetColors(std::vector<Color> c);
    void SetUVs(std::vector<Vector2> uv);
    void SetBoneWeights(std::vector<BoneWeight> w);
    void SetBindposes(std::vector<Matrix4x4> b) { bindposes_ = std::move(b); Touch(false); }

    // Writable positions for in-place deformation; the stream is uploaded again before the next draw.
    std::vector<Vector3>& EditVertices();
    std::vector<Vector3>& EditNormals();
    // Writable streams for an update of vertices [first, first + count) only: just that range is uploaded again
    // before the next draw (the ranges of several edits between two draws are merged). Write only inside the
    // range and keep the stream's length; positions keep their bounds (set them with SetBounds).
    std::vector<Vector3>& EditVertices(size_t first, size_t count) { return EditRange(kPosition, vertices_, first, count); }
    std::vector<Vector3>& EditNormals(size_t first, size_t count) { return EditRange(kNormal, normals_, first, count); }
    std::vector<Vector4>& EditTangents(size_t first, size_t count) { return EditRange(kTangent, tangents_, first, count); }
    std::vector<Color>& EditColors(size_t first, size_t count) { return EditRange(kColor, colors_, first, count); }
    std::vector<Vector2>& EditUVs(size_t first, size_t count) { return EditRange(kUV, uv_, first, count); }

    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void SetSubMeshCount(int count);
    // Triangle list of a sub-mesh (indices into the vertex streams). Sub-meshes beyond the count are added.
    void SetTriangles(std::vector<uint32_t> indices, int subMesh = 0);
    const std::vector<uint32_t>& GetTriangles(int subMesh) const;
    // The writable triangle list of an existing sub-mesh (uploaded again before the next draw); nullptr for a
    // sub-mesh index out of range.
    std::vector<uint32_t>* EditTriangles(int subMesh);
    // Every sub-mesh's triangles, one after the other.
    std::vector<uint32_t> triangles() const;

    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }
    void RecalculateBounds();
    // Smooth normals from the triangles (area weighted), over all sub-meshes.
    void RecalculateNormals();
    // Tangents (xyz along +u, w the side of +v) from the positions, normals and uv0, for normal maps; needs all
    // three streams, else leaves the tangents as they are.
    void RecalculateTangents();

    // Device use: binds the vertex array, uploading changed streams. 0 without a graphics device.
    unsigned Bind();

    // Grows with every write to the mesh (any stream, the triangles, the bind poses; EditVertices and
    // EditNormals count as writes). Values are unique over all meshes, so a (mesh, revision) pair seen once
    // never stands for different contents, not even after the mesh was freed and its address reused.
    std::uint64_t revision() const { return revision_; }
    // Grows only when the triangles, the sub-meshes or the streams a pose leaves alone (tangents, colours, uv)
    // change: what a copy of the mesh that is posed again and again must copy anew.
    std::uint64_t layoutRevision() const { return layoutRevision_; }

private:
    enum Stream { kPosition, kNormal, kTangent, kColor, kUV, kStreamCount };
    static constexpr size_t kAll = static_cast<size_t>(-1);
    void MarkDirty(Stream s) { MarkDirty(s, 0, kAll); }
    // Elements [first, last) of a stream changed.
    void MarkDirty(Stream s, size_t first, size_t last) {
        if (!dirty_[s]) {
            dirtyFirst_[s] = first;
            dirtyLast_[s] = last;
        } else {
            dirtyFirst_[s] = std::min(dirtyFirst_[s], first);
            dirtyLast_[s] = std::max(dirtyLast_[s], last);
        }
        dirty_[s] = true;
        Touch(s == kTangent || s == kColor || s == kUV);
    }
    template <class T>
    std::vector<T>& EditRange(Stream s, std::vector<T>& v, size_t first, size_t count) {
        MarkDirty(s, first, count > kAll - first ? kAll : first + count);
        return v;
    }
    // A write: a new revision, and a new layout revision when the layout changed too.
    void Touch(bool layout);

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<Color> colors_;
    std::vector<Vector2> uv_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<Matrix4x4> bindposes_;
    std::vector<std::vector<uint32_t>> subMeshes_;
    Bounds bounds_;

    GpuHandle vao_;
    GpuHandle buffers_[kStreamCount];
    GpuHandle indexBuffer_;
    size_t uploadedSize_[kStreamCount] = {};
    size_t uploadedIndexCount_ = 0;
    size_t uploadedVertexCount_ = 0;
    bool dirty_[kStreamCount] = {true, true, true, true, true};
    size_t dirtyFirst_[kStreamCount] = {};
    size_t dirtyLast_[kStreamCount] = {kAll, kAll, kAll, kAll, kAll};
    bool indicesDirty_ = true;
    std::uint64_t revision_ = 0;
    std::uint64_t layoutRevision_ = 0;

public:
    // Device use: where each sub-mesh starts in the shared index buffer, and its length.
    struct Range { size_t first; size_t count; };
    Range SubMeshRange(int subMesh) const;
    void ReleaseGpu();
};

}  // namespace engine
