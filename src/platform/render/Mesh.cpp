/*
 * Holds mesh data on the CPU and mirrors it lazily into OpenGL buffers. Writers change the
 * vectors, mark streams or indices dirty and take a new revision; nothing reaches the GPU until
 * Bind, which uploads what is marked and returns the vertex array. GPU objects carry the device
 * generation they were made in, so after a device change they count as gone and are rebuilt from
 * the CPU data. The recalculation methods derive bounds, normals and tangents from the current
 * streams; tangents need the normals to be up to date first.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <atomic>

#include "platform/render/GraphicsDevice.h"
#include "platform/render/gl/GL.h"

namespace engine {
namespace {

// An id from an earlier generation may now name some other object, so it must be neither bound nor
// deleted.
bool Live(const GpuHandle& h) { return h.id != 0 && h.generation == GraphicsDevice::currentGeneration(); }
const std::vector<uint32_t> kNoIndices;

// One counter serves all meshes. It starts at 1, leaving 0 for a mesh not yet touched; relaxed
// order is enough because only uniqueness matters.
std::uint64_t NextRevision() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Mesh::Mesh() {
    // There is at least one sub-mesh from the start; Clear and SetSubMeshCount keep it that way.
    subMeshes_.resize(1);
    Touch(true);
}

void Mesh::Touch(bool layout) {
    revision_ = NextRevision();
    // After a layout write both numbers are equal, say 7. A later position write may raise
    // revision_ to 9 and leave layoutRevision_ at 7.
    if (layout) layoutRevision_ = revision_;
}

Mesh::~Mesh() { ReleaseGpu(); }

std::shared_ptr<Mesh> Mesh::Copy() const {
    // The new mesh starts with every stream dirty and its own revision, so its first Bind uploads
    // everything. Bounds are copied, not recalculated, which preserves a box set by SetBounds.
    auto m = std::make_shared<Mesh>();
    m->SetName(name());
    m->vertices_ = vertices_;
    m->normals_ = normals_;
    m->tangents_ = tangents_;
    m->colors_ = colors_;
    m->uv_ = uv_;
    m->boneWeights_ = boneWeights_;
    m->bindposes_ = bindposes_;
    m->subMeshes_ = subMeshes_;
    m->bounds_ = bounds_;
    return m;
}

// Bind poses are kept, and one empty sub-mesh remains.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    uv_.clear();
    boneWeights_.clear();
    subMeshes_.assign(1, {});
    bounds_ = Bounds();
    for (int st = 0; st < kStreamCount; ++st) MarkDirty(static_cast<Stream>(st));
    indicesDirty_ = true;
    Touch(true);
}

void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    MarkDirty(kPosition);
    RecalculateBounds();
}
void Mesh::SetNormals(std::vector<Vector3> n) { normals_ = std::move(n); MarkDirty(kNormal); }
void Mesh::SetTangents(std::vector<Vector4> t) { tangents_ = std::move(t); MarkDirty(kTangent); }
void Mesh::SetColors(std::vector<Color> c) { colors_ = std::move(c); MarkDirty(kColor); }
void Mesh::SetUVs(std::vector<Vector2> uv) { uv_ = std::move(uv); MarkDirty(kUV); }
void Mesh::SetBoneWeights(std::vector<BoneWeight> w) {
    boneWeights_ = std::move(w);
    // Bone weights have no GPU stream here, so there is nothing to mark dirty; the new revision
    // alone announces the change.
    Touch(false);
}

// The mark is made at the call, not at the write. After a Bind has cleared it, writing through an
// old reference goes unnoticed, so call this again for each round of edits.
std::vector<Vector3>& Mesh::EditVertices() { MarkDirty(kPosition); return vertices_; }
std::vector<Vector3>& Mesh::EditNormals() { MarkDirty(kNormal); return normals_; }

void Mesh::SetSubMeshCount(int count) {
    subMeshes_.resize(static_cast<size_t>(std::max(1, count)));
    indicesDirty_ = true;
    Touch(true);
}

void Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh) {
    if (subMesh < 0) return;
    if (static_cast<size_t>(subMesh) >= subMeshes_.size()) subMeshes_.resize(static_cast<size_t>(subMesh) + 1);
    subMeshes_[static_cast<size_t>(subMesh)] = std::move(indices);
    indicesDirty_ = true;
    Touch(true);
}

std::vector<uint32_t>* Mesh::EditTriangles(int subMesh) {
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= subMeshes_.size()) return nullptr;
    indicesDirty_ = true;
    Touch(true);
    // The pointer is good until the sub-mesh list is resized or replaced, as by SetSubMeshCount or
    // Clear.
    return &subMeshes_[static_cast<size_t>(subMesh)];
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= subMeshes_.size()) return kNoIndices;
    return subMeshes_[static_cast<size_t>(subMesh)];
}

std::vector<uint32_t> Mesh::triangles() const {
    std::vector<uint32_t> all;
    for (const auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starting from the first vertex rather than from zero keeps the origin out of the box when
    // the mesh lies away from it.
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const Vector3& v : vertices_) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds_.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size(), Vector3::zero());
    for (const auto& s : subMeshes_) {
        // Leftover indices that form no whole triangle are ignored: with 7 indices, i takes 0 and
        // 3.
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            const uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
            // Clockwise triangles face their viewer in this left-handed space: (b - a) x (c - a) points to it.
            Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // The cross product is left unnormalised: its length is twice the triangle's area, so
            // larger faces weigh more in the sum.
            n[a] += face;
            n[b] += face;
            n[c] += face;
        }
    }
    for (Vector3& v : n) v = v.normalized();
    SetNormals(std::move(n));
}

void Mesh::RecalculateTangents() {
    const size_t n = vertices_.size();
    if (n == 0 || normals_.size() != n || uv_.size() != n) return;
    std::vector<Vector3> tu(n, Vector3::zero()), tv(n, Vector3::zero());
    for (const auto& s : subMeshes_) {
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            const uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            if (a >= n || b >= n || c >= n) continue;
            const Vector3 e1 = vertices_[b] - vertices_[a], e2 = vertices_[c] - vertices_[a];
            const Vector2 d1 = uv_[b] - uv_[a], d2 = uv_[c] - uv_[a];
            const float det = d1.x * d2.y - d2.x * d1.y;
            // The triangle's uv have practically no area, so no direction can be solved and the
            // division would blow up.
            if (std::fabs(det) < 1e-12f) continue;
            const float r = 1.0f / det;
            // Solves the two edge equations for the position change per unit of u and of v. With
            // uv (0,0), (1,0), (0,1) det is 1, su is e1 and sv is e2.
            const Vector3 su = (e1 * d2.y - e2 * d1.y) * r, sv = (e2 * d1.x - e1 * d2.x) * r;
            for (uint32_t v : {a, b, c}) {
                tu[v] += su;
                tv[v] += sv;
            }
        }
    }
    std::vector<Vector4> t(n);
    for (size_t i = 0; i < n; ++i) {
        const Vector3& nn = normals_[i];
        // Removes the part along the normal, so the tangent lies in the surface even where
        // neighbouring triangles were averaged.
        Vector3 u = tu[i] - nn * Vector3::Dot(nn, tu[i]);
        if (u.sqrMagnitude() < 1e-20f) {
            // No uv change here: any direction across the normal.
            u = Vector3::Cross(nn, std::fabs(nn.y) < 0.9f ? Vector3::up() : Vector3::right());
        }
        u = u.normalized();
        // w is -1 where the uv are mirrored: cross(normal, tangent) then points against the
        // direction in which v grows.
        const float w = Vector3::Dot(Vector3::Cross(nn, u), tv[i]) < 0.0f ? -1.0f : 1.0f;
        t[i] = Vector4(u.x, u.y, u.z, w);
    }
    SetTangents(std::move(t));
}

// Offsets follow the order in which triangles() joins the lists. With lists of 6, 3 and 9 indices,
// sub-mesh 2 gives {9, 9}; an index past the end, such as 5, gives {18, 0}.
Mesh::Range Mesh::SubMeshRange(int subMesh) const {
    size_t first = 0;
    for (int i = 0; i < subMesh && static_cast<size_t>(i) < subMeshes_.size(); ++i) first += subMeshes_[i].size();
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= subMeshes_.size()) return {first, 0};
    return {first, subMeshes_[static_cast<size_t>(subMesh)].size()};
}

// Deletes just the objects of the current generation and forgets the others. Sizes go to zero and
// everything is marked dirty, so the next Bind recreates it all.
void Mesh::ReleaseGpu() {
    for (auto& b : buffers_) {
        if (Live(b)) {
            GLuint id = b.id;
            glDeleteBuffers(1, &id);
        }
        b = {};
    }
    if (Live(indexBuffer_)) {
        GLuint id = indexBuffer_.id;
        glDeleteBuffers(1, &id);
    }
    if (Live(vao_)) {
        GLuint id = vao_.id;
        glDeleteVertexArrays(1, &id);
    }
    indexBuffer_ = vao_ = {};
    for (size_t& s : uploadedSize_) s = 0;
    uploadedIndexCount_ = 0;
    uploadedVertexCount_ = 0;
    for (int st = 0; st < kStreamCount; ++st) {
        dirty_[st] = true;
        dirtyFirst_[st] = 0;
        dirtyLast_[st] = kAll;
    }
    indicesDirty_ = true;
}

unsigned Mesh::Bind() {
    if (!GraphicsDevice::active()) return 0;
    const uint64_t generation = GraphicsDevice::currentGeneration();
    // A missing or outdated vertex array means that attribute setup and index binding are lost as
    // well, so everything is rebuilt.
    if (!Live(vao_)) {
        ReleaseGpu();
        GLuint id = 0;
        glGenVertexArrays(1, &id);
        vao_ = {id, generation};
    }
    // The vertex array must be bound before the calls below, because it records the attribute
    // state and the index buffer. That is why clean streams can be skipped later.
    glBindVertexArray(vao_.id);
    const size_t count = vertices_.size();
    // EditVertices can change the length without any setter running, so the count is compared
    // here.
    if (count != uploadedVertexCount_) {
        // Streams that matched the old length may not match the new one (and the other way round).
        for (int st = 0; st < kStreamCount; ++st) {
            dirty_[st] = true;
            dirtyFirst_[st] = 0;
            dirtyLast_[st] = kAll;
        }
        indicesDirty_ = true;
        uploadedVertexCount_ = count;
    }
    struct StreamInfo { const void* data; size_t elementSize; size_t size; int components; };
    const StreamInfo streams[kStreamCount] = {
        {vertices_.data(), sizeof(Vector3), vertices_.size(), 3},
        {normals_.data(), sizeof(Vector3), normals_.size(), 3},
        {tangents_.data(), sizeof(Vector4), tangents_.size(), 4},
        {colors_.data(), sizeof(Color), colors_.size(), 4},
        {uv_.data(), sizeof(Vector2), uv_.size(), 2},
    };
    for (int s = 0; s < kStreamCount; ++s) {
        const StreamInfo& info = streams[s];
        // A stream whose length does not match the positions is not used (its attribute takes the default).
        const bool usable = info.size == count && count > 0;
        if (!dirty_[s]) continue;
        if (!usable) {
            glDisableVertexAttribArray(static_cast<GLuint>(s));
            // Cleared although nothing was uploaded; the stream is looked at again once it is
            // written or the vertex count changes.
            dirty_[s] = false;
            continue;
        }
        if (!Live(buffers_[s])) {
            GLuint id = 0;
            glGenBuffers(1, &id);
            buffers_[s] = {id, generation};
            uploadedSize_[s] = 0;
        }
        // glVertexAttribPointer below takes its source from the buffer bound here.
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[s].id);
        const size_t bytes = info.size * info.elementSize;
        // Same size, so the storage is reused. Edits of [10, 15) and [40, 42) were merged to [10,
        // 42), and 32 elements are sent. An end of kAll is clipped to the stream's length.
        if (uploadedSize_[s] == bytes) {
            // Only the changed elements.
            const size_t first = std::min(dirtyFirst_[s], info.size), last = std::min(dirtyLast_[s], info.size);
            if (last > first)
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * info.elementSize),
                                static_cast<GLsizeiptr>((last - first) * info.elementSize),
                                static_cast<const char*>(info.data) + first * info.elementSize);
        } else {
            // A new or resized buffer has no contents to keep, so the whole stream is sent
            // whatever range was marked.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), info.data, GL_DYNAMIC_DRAW);
            uploadedSize_[s] = bytes;
        }
        glEnableVertexAttribArray(static_cast<GLuint>(s));
        glVertexAttribPointer(static_cast<GLuint>(s), info.components, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(info.elementSize), nullptr);
        dirty_[s] = false;
    }
    if (indicesDirty_) {
        // A joined copy: the replacement below leaves the sub-mesh lists as they are, and the
        // total length still agrees with SubMeshRange.
        std::vector<uint32_t> all = triangles();
        // Indices past the vertex streams would read outside the buffers: they are dropped to vertex 0.
        for (uint32_t& i : all)
            if (i >= count) i = 0;
        if (!Live(indexBuffer_)) {
            GLuint id = 0;
            glGenBuffers(1, &id);
            indexBuffer_ = {id, generation};
            uploadedIndexCount_ = 0;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.id);
        // An empty list takes the other branch, which gives the buffer a size of zero.
        if (uploadedIndexCount_ == all.size() && !all.empty()) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(all.size() * 4), all.data());
        } else {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * 4), all.data(), GL_DYNAMIC_DRAW);
            uploadedIndexCount_ = all.size();
        }
        indicesDirty_ = false;
    }
    return vao_.id;
}

}  // namespace engine
