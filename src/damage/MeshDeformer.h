#pragma once
// MeshDeformer: a car's combined, dentable body (CarInfo::md).
//
// Before combining (the garage) it only switches between the full and the cut-out hood and names the hood's
// object. CombineMeshes merges the authored part meshes into one skinned mesh with two sub-meshes (material 0
// paint, material 1 glass) and one bone per panel object, so that doors, hood and trunk swing and fall off while
// the body is drawn at once. Parts are grouped by bone, then by material id; each group's vertices lie in one
// range of the combined mesh, stored in the bone's local frame (bind poses are the identity).
//
// Every contact then dents the body: for each panel group that has not fallen off a DeformJob (DeformJob.h)
// moves the vertices near the contact point along the contact normal. Jobs are scheduled from the contact
// callback and run on the workers while the game goes on; each new job over a group depends on that group's
// pending job, so two dents of one group never run at once and apply in order. At the end of the frame
// (Loop::jobsComplete) the pending jobs are completed and the vertices uploaded once. Nothing reads or writes the
// working buffer while jobs are pending: reset, destruction and a new combine complete them first.
//
// A dent whose point, normal or speed is not finite is refused with a logged error (it may come from another
// player). Indices are 32-bit; a body over kMaxVertices is refused with a logged error and stays uncombined.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/jobs/Jobs.h"
#include "platform/jobs/NativeArray.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/render/Mesh.h"
#include "vehicle/CarInfo.h"

namespace engine {
class Collision;
struct ContactPoint;
class GameObject;
class Material;
class MeshFilter;
class MeshRenderer;
class Renderer;
class SkinnedMeshRenderer;
class Transform;
}  // namespace engine

class MeshDeformer : public engine::Behaviour, public CarBody {
public:
    enum class MeshType { Normal = 0, HoodFull = 1, HoodCutout = 2, Cage = 3 };

    // Largest combined body (vertices).
    static constexpr int kMaxVertices = 200000;

    // The geometry of one part mesh, read when combining.
    struct MeshData {
        std::vector<engine::Vector3> v;
        std::vector<engine::Vector3> n;
        std::vector<uint32_t> t;
        std::vector<engine::Vector2> uv;
    };

    // One authored part mesh (template data).
    struct MeshPart {
        int materialID = 0;                      // 0 paint, 1 glass
        engine::Vector3 center;                  // the part's sphere (bone frame)
        float radius = 0.0f;
        engine::Bounds bounds;                   // centre and extents in the bone's frame
        engine::Ref<engine::Transform> boneMD;   // the panel that carries the part: the body or a hinged panel
        MeshType type = MeshType::Normal;
        engine::Ref<engine::MeshFilter> mF;      // the part's mesh component
        // Filled when combining.
        MeshData md;
        engine::Ref<engine::Transform> tMf;      // attachments: the mesh component's frame
        std::vector<engine::Vector3> verts;      // attachments: the mesh's vertices
    };

    // One panel group of the combined mesh.
    struct MeshPartGroupDeformation {
        engine::Ref<engine::Transform> bone;
        std::vector<engine::Ref<engine::MeshFilter>> meshes;  // the group's mesh components in combine order
        engine::Vector3 bonePos;                               // the bone's local pose when combined
        engine::Quaternion boneRot;
        engine::Ref<engine::Transform> boneParent;             // the bone's parent when combined
        engine::Vector3 center;
        float radius = 0.0f;
        engine::Bounds bounds;
        int offsetV = 0;
        int countV = 0;
        bool fellOff = false;
        engine::JobHandle pending;                             // the group's latest dent job (main thread)
    };

    // --- template data --------------------------------------------------------------------------------------
    engine::Ref<engine::GameObject> meshFilterParent;  // receives the combined renderer
    std::vector<MeshPart> meshParts;                    // emptied once combined
    std::vector<int> partsHoodFull;
    std::vector<int> partsHoodCutout;
    engine::Ref<engine::GameObject> defaultSpoiler;

    // --- state ----------------------------------------------------------------------------------------------
    engine::Ref<engine::SkinnedMeshRenderer> smR;
    std::vector<MeshPartGroupDeformation> meshes;
    bool setup = false;
    std::vector<engine::Vector3> meV;           // vertices as last uploaded (main thread)
    engine::NativeArray<engine::Vector3> nA;    // working copy written by the dent jobs
    std::shared_ptr<engine::Mesh> me;
    std::vector<engine::JobHandle> handles;     // dent jobs since the last upload
    float maxContactVertexDistance = 0.5f;

    // Scratch values of the group being scheduled (main thread only; copied into each job).
    static engine::Vector3 localContactPosition;
    static engine::Vector3 localNormal;

    ~MeshDeformer() override;
    void OnCreate() override;
    void OnDestroyed() override;

    // Merges the parts into the skinned body (once per match car, after the options are fitted).
    void CombineMeshes(bool combineAttachments) override;
    // Dents from a contact with the squared relative speed.
    void Collision(const engine::Collision& c);
    // Dents from a replicated collision with the speed as sent.
    void MP_Deform(const engine::Vector3& point, const engine::Vector3& normal, float relativeVelocityMagnitude);
    void JobDeform(const std::vector<engine::ContactPoint>& contacts, float v);
    void JobDeform(const engine::Vector3& point, const engine::Vector3& normal, float v);
    // A panel fell off: its groups stop denting (they keep their dents and move with the panel).
    void RemoveMeshGroupFromDeformation(engine::Transform* bone);
    // Rebuilds the undamaged body and puts every panel back.
    void ResetDeformation();
    // Before combining: enables the cut-out hood exactly when `needsCutoutHood`, the full hood otherwise.
    void ChangeHood(bool needsCutoutHood) override;

    // --- the car assembly's view (CarBody) ------------------------------------------------------------------
    // The combined renderer; none before combining.
    engine::Renderer* CombinedRenderer() override;
    // Before combining: the renderers of the parts that have one, in part order; none once combined.
    std::vector<engine::MeshRenderer*> MeshPartRenderers() override;
    // The material id of the part behind MeshPartRenderers()[k]; 0 when there is none.
    int PartMaterialId(std::size_t k) override;
    engine::GameObject* DefaultSpoiler() override { return defaultSpoiler.get(); }
    // Before combining: the hood's panel object; none when there is no hood or after combining.
    engine::Transform* GetHoodParent() const;
    // At High quality once combined: the glass material's shader (first-person or normal) and texture.
    void SetGlassShader(bool fpShader);

    // The paint (0) and glass (1) materials of the combined body; none when missing.
    std::shared_ptr<engine::Material> PaintMaterial() const;
    std::shared_ptr<engine::Material> GlassMaterial() const;

    // Completes the pending dent jobs and uploads the vertices (the end-of-frame pass; also safe at any time on
    // the main thread).
    void CompleteAndUpload();

    static bool Contains(const engine::Transform& bone, const engine::Bounds& bounds, const engine::Vector3& point,
                         float radius);
    // 0 when the renderer's material has "_Color0" (paint), else 1 (glass).
    static int GetMaterialID(const engine::Renderer& renderer);

private:
    void CompletePending();
    engine::ListenerId endOfFrame_ = 0;
};

// Warms the dent job up on its first frame (one zero-item job over a small buffer, completed at once), so that
// the first crash pays for nothing but its own dent.
class MeshDeformerCompileJob : public engine::Behaviour {
public:
    void OnStart() override;
};
