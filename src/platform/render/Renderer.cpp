/*
 * Tracks the live renderers, gives them private material and mesh copies on demand, and supplies
 * the mesh and matrix to draw. A MeshRenderer passes on the mesh of its filter; a
 * SkinnedMeshRenderer keeps a CPU-skinned copy and rebuilds it when its inputs differ from those
 * of the last skin. Skin does the blending for both PrepareDraw and BakeMesh, and the matrices
 * handed to it decide whether the result lies in the renderer's space or in world space.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace engine {
namespace {

// A local static is built on first use, so renderers created during static initialisation find it
// ready. The pointers do not own: the constructor adds one and the destructor removes it.
std::vector<Renderer*>& Renderers() {
    static std::vector<Renderer*> all;
    return all;
}

// Gives the axis-aligned box around the transformed box. Absolute values keep negative matrix
// entries from shrinking it: a quarter turn about z takes extents (1, 2, 3) to (2, 1, 3).
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    const Vector3 c = m.MultiplyPoint3x4(local.center);
    const Vector3 e = local.extents;
    // Extents of the transformed box: |M| * e per axis.
    Vector3 ext(std::abs(m(0, 0)) * e.x + std::abs(m(0, 1)) * e.y + std::abs(m(0, 2)) * e.z,
                std::abs(m(1, 0)) * e.x + std::abs(m(1, 1)) * e.y + std::abs(m(1, 2)) * e.z,
                std::abs(m(2, 0)) * e.x + std::abs(m(2, 1)) * e.y + std::abs(m(2, 2)) * e.z);
    Bounds b;
    b.center = c;
    b.extents = ext;
    return b;
}

}  // namespace

// --- Renderer -------------------------------------------------------------------------------------------------
Renderer::Renderer() { Renderers().push_back(this); }
Renderer::~Renderer() { std::erase(Renderers(), this); }
const std::vector<Renderer*>& Renderer::All() { return Renderers(); }

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
}

// Replaces slot 0 and keeps the other slots; an empty list grows to one slot first.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) materials_.resize(1);
    materials_[0] = std::move(material);
}

// Copies each slot that does not already hold one of this renderer's copies; null slots stay null.
// Two slots sharing one material end up with separate copies, since the second still holds the
// original when its turn comes.
const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (auto& m : materials_) {
        if (!m) continue;
        // An expired entry locks to null and so cannot match `m`, which is not null here.
        if (std::any_of(instances_.begin(), instances_.end(), [&](const auto& w) { return w.lock() == m; })) continue;
        auto copy = std::make_shared<Material>(*m);
        copy->SetName(m->name() + " (Instance)");
        m = copy;
        instances_.push_back(copy);
    }
    // Forget copies that were replaced since.
    std::erase_if(instances_, [&](const std::weak_ptr<Material>& w) {
        // A copy no longer in any slot is forgotten. If it is assigned again later it counts as
        // shared and is copied once more.
        const auto p = w.lock();
        return !p || std::none_of(materials_.begin(), materials_.end(), [&](const auto& m) { return m == p; });
    });
    return materials_;
}

// Goes through materials(), so asking for the first material copies those in the other slots too.
std::shared_ptr<Material> Renderer::material() {
    const auto& m = materials();
    return m.empty() ? nullptr : m[0];
}

// A renderer marked in frame 10 still counts as visible in frame 11 but not in 12. The initial -2
// stands for never drawn.
bool Renderer::isVisible() const { return visibleFrame_ >= 0 && visibleFrame_ + 1 >= Time::frameCount(); }

// The overrides fall back on this box at the object's position when they have no mesh or transform
// to measure.
Bounds Renderer::bounds() const {
    Bounds b;
    if (const Transform* t = transform()) b.center = t->position();
    return b;
}

// --- MeshFilter -----------------------------------------------------------------------------------------------
std::shared_ptr<Mesh> MeshFilter::mesh() {
    // The flag keeps later calls from copying again. SetSharedMesh clears it, so a newly assigned
    // mesh is copied on its next access here, while users of sharedMesh() never cause a copy.
    if (mesh_ && !instanced_) {
        auto copy = mesh_->Copy();
        copy->SetName(mesh_->name() + " Instance");
        mesh_ = copy;
        instanced_ = true;
    }
    return mesh_;
}

// --- MeshRenderer ---------------------------------------------------------------------------------------------
Bounds MeshRenderer::bounds() const {
    const MeshFilter* f = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
    if (!f || !f->sharedMesh() || !transform()) return Renderer::bounds();
    return TransformBounds(f->sharedMesh()->bounds(), transform()->localToWorldMatrix());
}

// Null means there is nothing to draw, and `objectToWorld` is then left untouched. The returned
// pointer is borrowed from the filter.
Mesh* MeshRenderer::PrepareDraw(Matrix4x4& objectToWorld) {
    MeshFilter* f = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
    if (!f || !f->sharedMesh()) return nullptr;
    objectToWorld = transform()->localToWorldMatrix();
    return f->sharedMesh().get();
}

// --- SkinnedMeshRenderer --------------------------------------------------------------------------------------
SkinnedMeshRenderer::SkinnedMeshRenderer() = default;
SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

// Missing bones stay in the list as null, so position i still matches bone index i in the mesh
// weights.
std::vector<Transform*> SkinnedMeshRenderer::bones() const {
    std::vector<Transform*> out;
    out.reserve(bones_.size());
    for (const auto& b : bones_) out.push_back(b.get());
    return out;
}

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& bones) {
    bones_.clear();
    for (Transform* t : bones) bones_.emplace_back(t);
}

Bounds SkinnedMeshRenderer::localBounds() const {
    if (hasLocalBounds_) return localBounds_;
    return mesh_ ? mesh_->bounds() : Bounds();
}

Bounds SkinnedMeshRenderer::bounds() const {
    // With a root bone the local bounds are read in that bone's space, so the box follows the bone
    // rather than the renderer's object.
    const Transform* space = rootBone_.get() ? rootBone_.get() : transform();
    if (!space) return Renderer::bounds();
    return TransformBounds(localBounds(), space->localToWorldMatrix());
}

namespace {

// The pose of `node` relative to its ancestor `top` (exclusive): the product of the local poses in between.
Matrix4x4 ChainBelow(const Transform* node, const Transform* top) {
    // Walks upwards and multiplies each parent on the left: for a hand below an arm below `top`
    // the result is arm * hand. With a null `top` the walk runs to the root of the hierarchy.
    Matrix4x4 m = Matrix4x4::identity();
    bool first = true;
    for (const Transform* t = node; t && t != top; t = t->parent()) {
        const Matrix4x4 local = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
        m = first ? local : local * m;
        first = false;
    }
    return m;
}

// The pose of `bone` in the space of `space`, through their common ancestor: only the local poses below it
// count, so the result does not move by a bit when the ancestor (or anything above it) moves.
Matrix4x4 RelativePose(const Transform* bone, const Transform* space) {
    // The nearest shared ancestor is searched upwards from the bone. Without one `common` stays
    // null, and both chains below run to their own roots, which still gives the relative pose.
    if (bone == space) return Matrix4x4::identity();
    const Transform* common = nullptr;
    for (const Transform* a = bone; a && !common; a = a->parent())
        for (const Transform* b = space; b; b = b->parent())
            if (a == b) {
                common = a;
                break;
            }
    const Matrix4x4 below = ChainBelow(bone, common);
    // A bone below the renderer needs no inverse. If the bone is itself an ancestor of `space`,
    // `below` is the identity and the inverse chain alone gives the pose.
    if (common == space) return below;
    return ChainBelow(space, common).inverse() * below;
}

}  // namespace

// Needs a mesh, as mesh_ is dereferenced unchecked; both callers test it first. The output vectors
// are resized here, so they may arrive with any size.
void SkinnedMeshRenderer::Skin(const std::vector<Matrix4x4>& skin, const Matrix4x4& fallback,
                               std::vector<Vector3>& positions, std::vector<Vector3>& normals) const {
    const Mesh& m = *mesh_;
    const auto& v = m.vertices();
    const auto& n = m.normals();
    const auto& weights = m.boneWeights();
    const bool oneBone = quality == SkinQuality::Bone1;
    positions.resize(v.size());
    // Normals are skinned only when there is one per vertex. Otherwise the output is emptied, and
    // the tests below use that to skip them.
    normals.resize(n.size() == v.size() ? v.size() : 0);
    for (size_t i = 0; i < v.size(); ++i) {
        // Vertices without a weight entry, or a mesh drawn without bones, move rigidly with
        // `fallback`.
        if (i >= weights.size() || skin.empty()) {
            positions[i] = fallback.MultiplyPoint3x4(v[i]);
            if (!normals.empty()) normals[i] = fallback.MultiplyVector(n[i]).normalized();
            continue;
        }
        const BoneWeight& w = weights[i];
        const int idx[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
        const float wt[4] = {w.weight0, oneBone ? 0.0f : w.weight1, oneBone ? 0.0f : w.weight2,
                             oneBone ? 0.0f : w.weight3};
        Vector3 p = Vector3::zero(), nn = Vector3::zero();
        float total = 0.0f;
        for (int k = 0; k < 4; ++k) {
            // In one-bone mode the first influence passes even with weight 0 and then counts
            // fully: stored weights 0.4 and 0.6 become 1 and 0.
            if (wt[k] <= 0.0f && !(k == 0 && oneBone)) continue;
            const float weight = (k == 0 && oneBone) ? 1.0f : wt[k];
            // An index outside the bone list takes `fallback` instead of reading past the
            // matrices.
            const Matrix4x4& s = idx[k] >= 0 && static_cast<size_t>(idx[k]) < skin.size() ? skin[idx[k]] : fallback;
            p += s.MultiplyPoint3x4(v[i]) * weight;
            if (!normals.empty()) nn += s.MultiplyVector(n[i]) * weight;
            total += weight;
        }
        // No influence counted, so the vertex is placed rigidly, which also avoids dividing by
        // zero.
        if (total <= 0.0f) {
            positions[i] = fallback.MultiplyPoint3x4(v[i]);
            if (!normals.empty()) normals[i] = fallback.MultiplyVector(n[i]).normalized();
        } else {
            // Dividing by the sum keeps weights that do not add up to 1 from pulling the vertex
            // towards the origin: 0.5 and 0.3 are divided by 0.8. Normals need only their length
            // restored.
            positions[i] = p / total;
            if (!normals.empty()) normals[i] = nn.normalized();
        }
    }
}

// The bind pose applies first, taking a vertex from mesh space into the bone's space at rest; the
// relative pose then takes it into the renderer's space. Callers must have checked mesh_. A bone
// without a bind pose gets the identity as well.
void SkinnedMeshRenderer::LocalSkinMatrices(std::vector<Matrix4x4>& out) const {
    const auto& bind = mesh_->bindposes();
    const Transform* space = transform();
    out.resize(bones_.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        const Transform* b = bones_[i].get();
        out[i] = b && i < bind.size() ? RelativePose(b, space) * bind[i] : Matrix4x4::identity();
    }
}

// `out` is cleared before the source is read, so it must not be the source mesh itself; without a
// mesh it stays empty. The matrices lead straight to world space, and the cache of PrepareDraw is
// not touched.
void SkinnedMeshRenderer::BakeMesh(Mesh& out) {
    out.Clear();
    if (!mesh_) return;
    const auto& bind = mesh_->bindposes();
    const Matrix4x4 fallback = transform() ? transform()->localToWorldMatrix() : Matrix4x4::identity();
    // One skinning matrix per bone: bone to world after mesh to bone at rest.
    std::vector<Matrix4x4> skin(bones_.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        const Transform* b = bones_[i].get();
        skin[i] = b && i < bind.size() ? b->localToWorldMatrix() * bind[i] : fallback;
    }
    std::vector<Vector3> positions, normals;
    Skin(skin, fallback, positions, normals);
    out.SetVertices(std::move(positions));
    out.SetNormals(std::move(normals));
    out.SetColors(mesh_->colors());
    out.SetUVs(mesh_->uv());
    out.SetTangents(mesh_->tangents());
    out.SetSubMeshCount(mesh_->subMeshCount());
    for (int s = 0; s < mesh_->subMeshCount(); ++s) out.SetTriangles(mesh_->GetTriangles(s), s);
    out.RecalculateBounds();
}

Mesh* SkinnedMeshRenderer::PrepareDraw(Matrix4x4& objectToWorld) {
    if (!mesh_ || mesh_->vertexCount() == 0 || !transform()) return nullptr;
    if (!skinned_) skinned_ = std::make_unique<Mesh>();
    // Taken before skinnedFrom_ is updated below, because both the stream copy and the skinning
    // test depend on it.
    const bool sameMesh = skinnedFrom_ == mesh_.get();
    // Sub-meshes and the streams a pose leaves alone are copied again when they changed.
    if (!sameMesh || skinnedLayout_ != mesh_->layoutRevision() || skinned_->vertexCount() != mesh_->vertexCount()) {
        skinned_->Clear();
        skinned_->SetColors(mesh_->colors());
        skinned_->SetUVs(mesh_->uv());
        skinned_->SetTangents(mesh_->tangents());
        skinned_->SetSubMeshCount(mesh_->subMeshCount());
        for (int s = 0; s < mesh_->subMeshCount(); ++s) skinned_->SetTriangles(mesh_->GetTriangles(s), s);
        skinnedLayout_ = mesh_->layoutRevision();
        skinnedRevision_ = 0;  // skin again below
    }
    // The poses are computed on every call, which is how a moved bone is noticed without any
    // signal from the transforms.
    LocalSkinMatrices(poses_);
    if (!sameMesh || skinnedRevision_ != mesh_->revision() || skinnedQuality_ != quality || poses_ != skinnedPoses_) {
        // The result lies in the renderer's space, where an unposed vertex belongs at its mesh
        // position, hence the identity as fallback. The buffers are opened for editing inside this
        // branch alone, so an unchanged pose leaves the skinned mesh as it was.
        Skin(poses_, Matrix4x4::identity(), skinned_->EditVertices(), skinned_->EditNormals());
        skinnedFrom_ = mesh_.get();
        skinnedRevision_ = mesh_->revision();
        skinnedQuality_ = quality;
        // Swapping keeps both allocations in use; the older matrices left in poses_ are
        // overwritten by the next call.
        std::swap(skinnedPoses_, poses_);
    }
    // Read afresh even when the skin is reused, so a moving object follows its transform without
    // being skinned again.
    objectToWorld = transform()->localToWorldMatrix();
    return skinned_.get();
}

}  // namespace engine
