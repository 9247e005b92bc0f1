#pragma once
// Renderers: `MeshRenderer` draws the mesh of the object's `MeshFilter`; `SkinnedMeshRenderer` draws a mesh
// bent by arbitrary transforms as bones (skinned on the CPU, so bones may be any objects, active or not). Every
// renderer has shared materials (one per sub-mesh) and, on first access to `materials()`, its own copies of them.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/math/Matrix4x4.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace engine {

class Camera;
class Transform;

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };
enum class LightProbeUsage { Off, BlendProbes };
enum class ReflectionProbeUsage { Off, BlendProbes };
enum class SkinQuality { Auto, Bone1, Bone2, Bone4 };

struct RenderTypeAccess;

class Renderer : public Behaviour {
public:
    Renderer();
    ~Renderer() override;

    // --- materials ------------------------------------------------------------------------------------------
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own materials: the first call replaces every shared material by a copy that belongs to
    // this renderer (later calls return the same copies); changing them leaves other renderers alone.
    const std::vector<std::shared_ptr<Material>>& materials();
    std::shared_ptr<Material> material();
    // Sets the materials as given (they count as shared until materials() copies them).
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials) { SetSharedMaterials(std::move(materials)); }
    void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }

    // --- flags ----------------------------------------------------------------------------------------------
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;
    ReflectionProbeUsage reflectionProbeUsage = ReflectionProbeUsage::BlendProbes;
    bool allowOcclusionWhenDynamic = true;
    bool motionVectors = true;

    // Called for every camera that is about to draw this renderer, before that camera draws anything; a
    // listener may render another camera from here (planar reflections do).
    Event<Camera&> onWillRender;

    // World-space bounds.
    virtual Bounds bounds() const;
    // True when a camera drew it in the last frame.
    bool isVisible() const;

    // Device use: the mesh to draw this frame and its object-to-world matrix.
    virtual Mesh* PrepareDraw(Matrix4x4& objectToWorld) = 0;
    // Every renderer that exists, in creation order.
    static const std::vector<Renderer*>& All();
    void MarkVisible(int frame) { visibleFrame_ = frame; }

private:
    friend struct RenderTypeAccess;
    std::vector<std::shared_ptr<Material>> materials_;
    // Copies made by materials(), held weakly: a freed copy's address may come back as a new shared material.
    std::vector<std::weak_ptr<Material>> instances_;
    int visibleFrame_ = -2;
};

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); instanced_ = false; }
    // A copy of the shared mesh that belongs to this filter (made on first access).
    std::shared_ptr<Mesh> mesh();
    void SetMesh(std::shared_ptr<Mesh> mesh) { SetSharedMesh(std::move(mesh)); }

private:
    friend struct RenderTypeAccess;
    std::shared_ptr<Mesh> mesh_;
    bool instanced_ = false;
};

class MeshRenderer : public Renderer {
public:
    Bounds bounds() const override;
    Mesh* PrepareDraw(Matrix4x4& objectToWorld) override;
};

class SkinnedMeshRenderer : public Renderer {
public:
    SkinnedMeshRenderer();
    ~SkinnedMeshRenderer() override;

    std::shared_ptr<Mesh> sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
    // Bone i moves the vertices whose bone index is i; its bind pose (from the mesh) maps mesh space into the
    // bone's space at rest. A destroyed bone leaves its vertices where the renderer's transform puts them.
    std::vector<Transform*> bones() const;
    void SetBones(const std::vector<Transform*>& bones);
    Transform* rootBone() const { return rootBone_.get(); }
    void SetRootBone(Transform* bone) { rootBone_ = Ref<Transform>(bone); }
    SkinQuality quality = SkinQuality::Auto;
    bool updateWhenOffscreen = false;
    // Bounds in the root bone's (or the renderer's) space; by default the mesh's.
    Bounds localBounds() const;
    void SetLocalBounds(const Bounds& b) { localBounds_ = b; hasLocalBounds_ = true; }

    Bounds bounds() const override;
    // The posed mesh in world space, written into `out` (positions and normals; the other streams copied).
    void BakeMesh(Mesh& out);
    // The posed mesh in the renderer's own space, drawn with the renderer's localToWorldMatrix. Each bone's
    // pose is taken relative to the renderer through the local poses below their common ancestor, so moving
    // that ancestor (a car driving) changes no bit of it. The mesh is skinned again only when one of those
    // relative poses, the source mesh (its revision) or the quality changed; otherwise the last result is
    // drawn as it is and nothing is uploaded.
    Mesh* PrepareDraw(Matrix4x4& objectToWorld) override;

private:
    friend struct RenderTypeAccess;
    // Skins the mesh with one matrix per bone; `fallback` places vertices without a (live) bone.
    void Skin(const std::vector<Matrix4x4>& skin, const Matrix4x4& fallback, std::vector<Vector3>& positions,
              std::vector<Vector3>& normals) const;
    // One skinning matrix per bone into the renderer's space (bind pose included); the identity for a bone
    // that is gone.
    void LocalSkinMatrices(std::vector<Matrix4x4>& out) const;
    std::shared_ptr<Mesh> mesh_;
    std::vector<Ref<Transform>> bones_;
    Ref<Transform> rootBone_;
    Bounds localBounds_;
    bool hasLocalBounds_ = false;
    // The last skin: its result, and what it was made from.
    std::unique_ptr<Mesh> skinned_;
    const Mesh* skinnedFrom_ = nullptr;
    std::uint64_t skinnedRevision_ = 0;
    std::uint64_t skinnedLayout_ = 0;
    SkinQuality skinnedQuality_ = SkinQuality::Auto;
    std::vector<Matrix4x4> skinnedPoses_;
    std::vector<Matrix4x4> poses_;  // scratch
};

}  // namespace engine
