/*
 * Merges a car's separate body meshes into one skinned mesh and dents its vertices in worker jobs
 * when the car is hit. CombineMeshes has to succeed first: it lays the vertices out group by group
 * (one bone, one material) in a single buffer, and until then dents are ignored. A hit is averaged
 * to one point and normal, moved into each group's bone frame, reported to the bone's part and
 * scheduled as a job on that group's slice. The jobs write nA; at the loop's jobsComplete stage
 * they are finished and nA is copied through meV into the drawn mesh. Whatever rewrites or frees
 * nA must complete the pending jobs first.
 */
#include "damage/MeshDeformer.h"

#include <algorithm>
#include <cmath>

#include "core/GameSettings.h"
#include "core/Utility.h"
#include "damage/CarAccess.h"
#include "damage/Attachment.h"
#include "damage/CarPartHingeJoint.h"
#include "damage/DeformJob.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Loop.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "vehicle/CarPart.h"
#include "vehicle/VehicleHooks.h"
#include "platform/engine/Profile.h"

using namespace engine;

// Scratch values of the dent in progress, in the current bone's frame. They are static, so all
// deformers share them, and JobDeform saves and restores them around calls that could start
// another dent.
Vector3 MeshDeformer::localContactPosition;
Vector3 MeshDeformer::localNormal;

namespace {

// Guards the vertex buffer: a NaN distance passes the radius test in DeformJob, so one bad contact
// would turn a whole group's vertices into NaN, and later dents only add to that.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Renderer* RendererOf(const MeshFilter* f) { return f ? f->gameObject()->GetComponent<MeshRenderer>() : nullptr; }

std::shared_ptr<Material> MaterialOf(const MeshFilter* f) {
    Renderer* r = RendererOf(f);
    return r ? r->sharedMaterial() : nullptr;
}

// Insertion-ordered map: the order of first appearance decides the layout of the combined mesh.
template <class K, class V>
V& Slot(std::vector<std::pair<K, V>>& m, const K& key) {
    // Linear search, fine for a few bones and materials. The returned reference is good only until
    // the next insertion into the same vector, so callers use it at once.
    for (auto& [k, v] : m)
        if (k == key) return v;
    m.emplace_back(key, V{});
    return m.back().second;
}


// The ancestor itself counts as belonging, so a mesh sitting directly on the spoiler object
// matches too.
bool BelongsTo(const Transform* t, const Transform* ancestor) { return t && ancestor && (t == ancestor || t->IsChildOf(ancestor)); }

// Copies the source mesh into the part. Normals and UVs are brought to the vertex count, so the
// combining loop can index all three arrays with one k even when a mesh has no normals or UVs.
void FillMeshData(MeshDeformer::MeshPart& p, const Mesh& mesh) {
    p.md.v = mesh.vertices();
    p.md.n = mesh.normals();
    p.md.t = mesh.triangles();
    p.md.uv = mesh.uv();
    p.md.n.resize(p.md.v.size(), Vector3::up());
    p.md.uv.resize(p.md.v.size(), Vector2{});
}

}  // namespace

// Running jobs hold slices into nA, so they must end before the members are destroyed.
MeshDeformer::~MeshDeformer() { CompletePending(); }

// Hooks the upload into the loop once per component; the handle is kept so that OnDestroyed can
// take the callback out again.
void MeshDeformer::OnCreate() {
    VehicleHooks::BodyChanged();
    endOfFrame_ = Loop::jobsComplete().Add(this, [this] { CompleteAndUpload(); });
}

void MeshDeformer::OnDestroyed() {
    VehicleHooks::BodyChanged();
    // Jobs first, buffer last: disposing nA while a job still writes to its slice would corrupt
    // memory.
    CompletePending();
    if (endOfFrame_) Loop::jobsComplete().Remove(endOfFrame_);
    endOfFrame_ = 0;
    if (nA.IsCreated()) nA.Dispose();
}

// Blocks until every scheduled dent is done. The groups' pending handles are cleared as well, so
// the next dent of a group starts a new chain instead of depending on a finished job.
void MeshDeformer::CompletePending() {
    for (JobHandle& h : handles) h.Complete();
    handles.clear();
    for (auto& g : meshes) g.pending = {};
}

// --- combining -------------------------------------------------------------------------------------------------

void MeshDeformer::CombineMeshes(bool combineAttachments) {
    // Combining works once per car, because a successful run empties meshParts and darkens the
    // authored renderers.
    if (setup) {
        Log::Errorf("MeshDeformer '{}': the body is combined already", gameObject()->name());
        return;
    }
    // 1. A switched-off built-in spoiler leaves the body.
    if (defaultSpoiler && !defaultSpoiler->activeSelf()) {
        // Searches from the end and stops at the first match, so one part at most is removed. This
        // happens before any pointer into meshParts is taken, since erasing moves the elements
        // behind it.
        for (int i = static_cast<int>(meshParts.size()) - 1; i >= 0; --i) {
            MeshFilter* f = meshParts[i].mF;
            if (f && BelongsTo(f->transform(), defaultSpoiler->transform())) {
                meshParts.erase(meshParts.begin() + i);
                break;
            }
        }
    }
    // 2. The two body materials.
    std::shared_ptr<Material> paint, glass;
    // A material with the _Color0 property is paint, any other counts as glass; the first of each
    // in list order wins. Attachments are not looked at here, so they are drawn with the body's
    // two materials.
    for (auto& p : meshParts) {
        auto m = MaterialOf(p.mF);
        if (!m) continue;
        if (m->HasProperty("_Color0")) {
            if (!paint) paint = m;
        } else if (!glass) {
            glass = m;
        }
    }
    // 3. Parts by bone, then by material id.
    using ByMaterial = std::vector<std::pair<int, std::vector<MeshPart*>>>;
    // Holds pointers to parts, so neither meshParts nor attachments may grow or shrink from the
    // moment a part is filed until the mesh is built.
    std::vector<std::pair<Transform*, ByMaterial>> byBone;
    std::vector<MeshPart> attachments;
    auto file = [&](MeshPart& p) {
        // A part without bone, filter or mesh is left out of the combined body, and its own
        // renderer stays as it is.
        if (!p.boneMD || !p.mF || !p.mF->sharedMesh()) return;
        FillMeshData(p, *p.mF->sharedMesh());
        Slot(Slot(byBone, p.boneMD.get()), p.materialID).push_back(&p);
    };
    for (auto& p : meshParts) file(p);
    // 4. Attachments fitted to the car join the body.
    if (combineAttachments) {
        // The search starts at the root, so attachments outside this component's own subtree are
        // found as well.
        auto found = transform()->root()->gameObject()->GetComponentsInChildren<Attachment>(true);
        attachments.reserve(found.size());
        for (Attachment* a : found) {
            MeshFilter* f = a->gameObject()->GetComponent<MeshFilter>();
            Renderer* r = RendererOf(f);
            if (!f || !f->sharedMesh() || !r) continue;
            Transform* t = f->transform();
            MeshPart p;
            p.mF = f;
            p.tMf = t;
            p.verts = f->sharedMesh()->vertices();
            p.materialID = GetMaterialID(*r);
            p.bounds = f->sharedMesh()->bounds();
            p.type = MeshType::Normal;
            // The bone is normally the attachment's parent. A roof attachment sits one level
            // deeper, so its grandparent is taken. With bone > mount > roof attachment > child,
            // both the roof attachment and its child resolve to the same bone.
            Transform* bone = t->parent();
            if (a->gameObject()->GetComponent<RoofAttachment>())
                bone = bone ? bone->parent() : nullptr;
            else if (bone && bone->gameObject()->GetComponent<RoofAttachment>())
                bone = bone->parent() ? bone->parent()->parent() : nullptr;
            if (!bone) continue;
            p.boneMD = bone;
            // Its mesh collider becomes a substitute collider that the panel's hinge part switches off while the
            // panel swings. Only a panel with a hinge part can do that: elsewhere the collider stays as it is.
            auto* mc = a->gameObject()->GetComponent<MeshCollider>();
            auto* hinge = bone->gameObject()->GetComponent<CarPartHingeJoint>();
            if (mc && hinge && bone->parent()) {
                // The substitute hangs above the bone rather than under it, so it does not move
                // along when the panel swings.
                Transform* under = bone->parent()->parent() ? bone->parent()->parent() : bone->parent();
                GameObject* sub = GameObject::Create(a->gameObject()->name() + " collider", under);
                Vector3 lp = t->localPosition() + (t->parent() ? t->parent()->localPosition() : Vector3::zero());
                sub->transform()->SetLocalPositionAndRotation(lp, Quaternion::identity());
                sub->transform()->SetLocalScale(t->localScale());
                sub->SetLayer(a->gameObject()->layer());
                auto* c = sub->AddComponent<MeshCollider>();
                c->SetConvex(true);
                c->SetSharedMesh(mc->sharedMesh());
                // The hinge gets both objects, the substitute and the attachment. Only the
                // collider component is destroyed afterwards, once its mesh has been handed over;
                // the attachment object itself remains.
                hinge->tmpCollider = sub;
                hinge->attCollider = a->gameObject();
                Object::Destroy(mc);
            }
            attachments.push_back(std::move(p));
        }
        // Filed only after the loop has ended, because byBone keeps the addresses of these
        // elements.
        for (auto& p : attachments) file(p);
    }
    // 5. Groups: every bone's parts of one material, keeping hood parts only when shown and cage parts only
    // when switched on.
    struct Group {
        // One bone with one material: the unit that is laid out, skinned and dented together. A
        // bone carrying both materials yields two groups.
        Transform* bone;
        int material;
        std::vector<MeshPart*> parts;
        int vertices = 0;
    };
    std::vector<Group> groups;
    for (auto& [bone, mats] : byBone) {
        for (auto& [mat, parts] : mats) {
            Group g{bone, mat, {}, 0};
            for (MeshPart* p : parts) {
                bool keep = true;
                // Hood variants are chosen by whether their renderer is on, which is what
                // ChangeHood sets. It therefore has to be called before combining, and this test
                // has to come before the renderers are switched off below.
                if (p->type == MeshType::HoodFull || p->type == MeshType::HoodCutout) {
                    Renderer* r = RendererOf(p->mF);
                    keep = r && r->enabled();
                } else if (p->type == MeshType::Cage) {
                    keep = p->mF->gameObject()->activeInHierarchy();
                }
                if (!keep) continue;
                g.parts.push_back(p);
                g.vertices += static_cast<int>(p->md.v.size());
            }
            // A group whose parts were all dropped would only add an unused bone and an empty
            // slice.
            if (!g.parts.empty()) groups.push_back(std::move(g));
        }
    }
    // 6. Layout: one chunk.
    long total = 0;
    for (auto& g : groups) total += g.vertices;
    // The authored renderers are still on at this point, so an oversized body stays visible as
    // separate parts. setup stays false, so it takes no dents.
    if (total > kMaxVertices) {
        Log::Errorf("MeshDeformer '{}': the body has {} vertices, more than the {} a body may have; it is not "
                    "combined",
                    gameObject()->name(), total, kMaxVertices);
        return;
    }
    meshes.clear();
    int offset = 0;
    for (auto& g : groups) {
        // Bone pose and parent are recorded as they are now; ResetDeformation puts a swung or
        // fallen panel back to exactly this state.
        MeshPartGroupDeformation d;
        d.bone = g.bone;
        d.bonePos = g.bone->localPosition();
        d.boneRot = g.bone->localRotation();
        d.boneParent = g.bone->parent();
        // The contact test uses the centre, radius and bounds of the group's first part for the
        // whole group.
        MeshPart& first = *g.parts.front();
        d.center = first.center;
        d.radius = first.radius;
        d.bounds = first.bounds;
        // Slices follow each other without gaps: groups of 300 and 200 vertices get offsets 0 and
        // 300. Disjoint slices are what lets the groups' jobs run side by side.
        d.offsetV = offset;
        d.countV = g.vertices;
        offset += g.vertices;
        meshes.push_back(std::move(d));
    }
    // 7. The authored renderers go dark; the combined one draws them.
    for (auto& g : groups)
        for (MeshPart* p : g.parts)
            if (Renderer* r = RendererOf(p->mF)) r->SetEnabled(false);
    // 8. The mesh: vertices in their bone's frame, one bone each.
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<BoneWeight> w;
    // Sub-mesh 0 collects material id 0, sub-mesh 1 every other id, matching the paint and glass
    // slots of the renderer.
    std::vector<uint32_t> tris[2];
    std::vector<Transform*> bones;
    v.reserve(offset);
    // Goes through groups and parts in the order used for the layout, so index gi means the same
    // group in groups, meshes and bones, and the vertices land in the slice recorded for it.
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        Group& g = groups[gi];
        bones.push_back(g.bone);
        Matrix4x4 W = g.bone->worldToLocalMatrix();
        for (MeshPart* p : g.parts) {
            meshes[gi].meshes.push_back(p->mF);
            // Takes a vertex from the part's own frame through world space into the bone's frame,
            // where dents are computed too.
            Matrix4x4 WM = W * p->mF->transform()->localToWorldMatrix();
            auto base = static_cast<uint32_t>(v.size());
            auto& t = tris[g.material == 0 ? 0 : 1];
            // Indices are shifted by the vertices already written: with base 300, triangle 0, 1, 2
            // becomes 300, 301, 302.
            for (uint32_t i : p->md.t) t.push_back(i + base);
            for (std::size_t k = 0; k < p->md.v.size(); ++k) {
                v.push_back(WM.MultiplyPoint3x4(p->md.v[k]));
                n.push_back(WM.MultiplyVector(p->md.n[k]));
                uv.push_back(p->md.uv[k]);
                BoneWeight bw;
                bw.boneIndex0 = static_cast<int>(gi);
                w.push_back(bw);
            }
        }
    }
    // 9. The mesh and its renderer (never culled, no shadows, no probes).
    me = std::make_shared<Mesh>();
    me->SetName("Whatever");
    // Passed without a move, unlike the other arrays, because v is still needed for meV below.
    me->SetVertices(v);
    me->SetNormals(std::move(n));
    me->SetUVs(std::move(uv));
    me->SetBoneWeights(std::move(w));
    me->SetSubMeshCount(2);
    me->SetTriangles(std::move(tris[0]), 0);
    me->SetTriangles(std::move(tris[1]), 1);
    // Identity bind poses are right because the vertices are already in their bone's frame.
    me->SetBindposes(std::vector<Matrix4x4>(bones.size(), Matrix4x4::identity()));
    me->SetBounds(Bounds(Vector3::zero(), Vector3::one() * 3.4028235e38f));
    GameObject* host = meshFilterParent ? meshFilterParent.get() : gameObject();
    auto* r = host->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMesh(me);
    r->SetBones(bones);
    // The slot order must match the sub-meshes: paint in 0, glass in 1. Either is null if no body
    // part had such a material.
    r->SetSharedMaterials({paint, glass});
    // The car's own copies: its wear, glass stage and paint leave the other cars alone.
    r->materials();
    r->shadowCastingMode = ShadowCastingMode::Off;
    r->receiveShadows = false;
    r->lightProbeUsage = LightProbeUsage::Off;
    r->reflectionProbeUsage = ReflectionProbeUsage::Off;
    r->quality = SkinQuality::Bone1;
    r->updateWhenOffscreen = true;
    smR = r;
    VehicleHooks::BodyChanged();
    // 10.
    meshParts.clear();
    // Both copies start undented and equal: jobs write to nA, while meV is the main thread's copy
    // used for uploading and resetting.
    meV = std::move(v);
    nA = NativeArray<Vector3>(std::span<const Vector3>(meV));
    // From here on dents are accepted, and the hood functions, which index the now empty
    // meshParts, do nothing.
    setup = true;
}

// --- denting ---------------------------------------------------------------------------------------------------

void MeshDeformer::Collision(const engine::Collision& c) {
    static const int kDeformation = Profile::Slot("deformation");
    ProfileScope scope(kDeformation);
    // Passes the squared speed: 5 m/s gives 25 and a dent amount of 0.01, while 8 m/s gives 64 and
    // already hits the cap of 0.025.
    JobDeform(c.contacts, c.relativeVelocity.sqrMagnitude());
}

// The value is used as sent, without squaring, so 25 here dents as much as a local contact at 5
// m/s.
void MeshDeformer::MP_Deform(const Vector3& point, const Vector3& normal, float relativeVelocityMagnitude) {
    JobDeform(point, normal, relativeVelocityMagnitude);
}

void MeshDeformer::JobDeform(const std::vector<ContactPoint>& contacts, float v) {
    // The empty check also protects the division by the contact count below.
    if (!setup || contacts.empty()) return;
    Vector3 p, n;
    for (const ContactPoint& c : contacts) {
        p = p + c.point;
        n = n + c.normal;
    }
    // The averaged normal is not brought back to length 1, so contacts facing different ways dent
    // less: (1, 0, 0) and (0, 0, 1) average to length 0.71, and opposite normals cancel out.
    float k = 1.0f / static_cast<float>(contacts.size());
    JobDeform(p * k, n * k, v);
}

void MeshDeformer::JobDeform(const Vector3& point, const Vector3& normal, float v) {
    if (!setup) return;
    if (!Finite(point) || !Finite(normal) || !std::isfinite(v) || v < 0.0f) {
        Log::Errorf("MeshDeformer '{}': dent refused: point ({}, {}, {}), normal ({}, {}, {}), speed {}",
                    gameObject()->name(), point.x, point.y, point.z, normal.x, normal.y, normal.z, v);
        return;
    }
    float dmg = DeformJob::DentAmount(v);
    for (std::size_t gi = 0; gi < meshes.size(); ++gi) {
        MeshPartGroupDeformation& g = meshes[gi];
        Transform* bone = g.bone;
        // Groups that fell off or lost their bone take no dent. The last test keeps the slice
        // inside the buffer.
        if (g.fellOff || !bone || g.offsetV + g.countV > nA.Length()) continue;
        localContactPosition = bone->InverseTransformPoint(point);
        localNormal = bone->InverseTransformDirection(normal);
        // Limits the vertical push in the bone's frame: a normal of (0, 1, 0) becomes (0, 0.5, 0),
        // so a vertex at distance 1 moves 0.0125 instead of 0.025 at the largest dent amount.
        localNormal.y = std::clamp(localNormal.y, -0.5f, 0.5f);
        if (CarPart* part = bone->gameObject()->GetComponent<CarPart>()) {
            // The part may fall off inside the call; its group still takes this dent, as it was scheduled
            // before the panel left.
            Vector3 lp = localContactPosition, ln = localNormal;
            // Only a part near the contact gets Collision, whereas OnCarCollision below goes to
            // the part of each group that passed the checks above, however far away. Both receive
            // world-space values.
            if (Contains(*bone, g.bounds, point, g.radius + maxContactVertexDistance))
                part->Collision(dmg, point, normal);
            // The component is looked up again because Collision may have removed the part; the
            // old pointer is only compared, and used just when it is still the bone's part.
            if (bone->gameObject()->GetComponent<CarPart>() == part) part->OnCarCollision(dmg, point, normal);
            localContactPosition = lp;
            localNormal = ln;
        }
        DeformJob job{nA.Slice(g.offsetV, g.countV), localContactPosition, localNormal, dmg};
        // A second hit on the same group before the upload waits for the first, because both add
        // to the same vertices. Different groups do not wait for each other.
        g.pending = job.Schedule(g.pending);
        handles.push_back(g.pending);
    }
}

void MeshDeformer::CompleteAndUpload() {
    // Without a new dent there is nothing to upload, so an undamaged frame costs only this test.
    if (handles.empty()) return;
    static const int kDeformation = Profile::Slot("deformation");
    ProfileScope scope(kDeformation);
    // Must come before the copy, or half-written vertices could reach the mesh.
    CompletePending();
    if (!nA.IsCreated() || !me) return;
    meV.resize(static_cast<std::size_t>(nA.Length()));
    nA.CopyTo(meV);
    me->EditVertices() = meV;
}

// Marks all groups of the bone, so paint and glass of a panel stop together. Existing dents stay,
// and already scheduled ones still finish.
void MeshDeformer::RemoveMeshGroupFromDeformation(Transform* bone) {
    for (auto& g : meshes)
        if (g.bone.get() == bone) g.fellOff = true;
}

void MeshDeformer::ResetDeformation() {
    if (!setup) return;
    // Dents scheduled in this frame finish before the buffer is rewritten.
    CompletePending();
    for (auto& g : meshes) {
        Transform* bone = g.bone;
        if (!bone) continue;
        Matrix4x4 W = bone->worldToLocalMatrix();
        // Refills the slice from the source meshes, in the part order that CombineMeshes used.
        int at = g.offsetV;
        for (auto& f : g.meshes) {
            if (!f || !f->sharedMesh()) continue;
            Matrix4x4 WM = W * f->transform()->localToWorldMatrix();
            for (const Vector3& src : f->sharedMesh()->vertices()) {
                // Stops at the end of the slice, so a source mesh that has grown cannot spill into
                // the next group's vertices.
                if (at >= g.offsetV + g.countV) break;
                meV[static_cast<std::size_t>(at++)] = WM.MultiplyPoint3x4(src);
            }
        }
    }
    for (auto& g : meshes) {
        Transform* bone = g.bone;
        if (!bone) continue;
        // The hinge is reset before the bone is moved, so the recorded pose set below has the last
        // word.
        if (auto* hinge = bone->gameObject()->GetComponent<CarPartHingeJoint>()) hinge->ReplayReset();
        // If the recorded parent no longer exists, the panel goes under the combined renderer
        // instead.
        Transform* parent = g.boneParent ? g.boneParent.get() : (smR ? smR->transform() : nullptr);
        if (parent && bone->parent() != parent) bone->SetParent(parent, false);
        // Set after the parent, since the recorded pose is local to it.
        bone->SetLocalPositionAndRotation(g.bonePos, g.boneRot);
        g.fellOff = false;
    }
    // The jobs' buffer has to be restored as well as the mesh; otherwise the next dent would bring
    // all the old ones back.
    nA.CopyFrom(meV);
    if (me) me->EditVertices() = meV;
}

// --- the car assembly's view ----------------------------------------------------------------------------------

engine::Renderer* MeshDeformer::CombinedRenderer() { return smR.get(); }

// Gives an empty list once the body is combined, as meshParts is cleared then.
std::vector<MeshRenderer*> MeshDeformer::MeshPartRenderers() {
    std::vector<MeshRenderer*> out;
    for (const MeshPart& p : meshParts)
        if (auto* r = p.mF ? p.mF->gameObject()->GetComponent<MeshRenderer>() : nullptr) out.push_back(r);
    return out;
}

// Counts only parts that have a MeshRenderer, so k is an index into the list from
// MeshPartRenderers. If the second of three parts has none, k = 1 means the third. A k past the
// end gives 0, the paint id.
int MeshDeformer::PartMaterialId(std::size_t k) {
    std::size_t seen = 0;
    for (const MeshPart& p : meshParts) {
        if (!p.mF || !p.mF->gameObject()->GetComponent<MeshRenderer>()) continue;
        if (seen++ == k) return p.materialID;
    }
    return 0;
}

// --- garage and glass ------------------------------------------------------------------------------------------

void MeshDeformer::ChangeHood(bool needsCutoutHood) {
    // Works by switching renderers only, and CombineMeshes later keeps the variant that is on.
    if (setup) return;
    auto set = [&](const std::vector<int>& list, bool on) {
        for (int i : list) {
            // Indices outside meshParts are skipped, so a stale list entry does no harm.
            if (i < 0 || i >= static_cast<int>(meshParts.size())) continue;
            if (Renderer* r = RendererOf(meshParts[static_cast<std::size_t>(i)].mF)) r->SetEnabled(on);
        }
    };
    set(partsHoodCutout, needsCutoutHood);
    set(partsHoodFull, !needsCutoutHood);
}

Transform* MeshDeformer::GetHoodParent() const {
    if (setup) return nullptr;
    // Full and cutout hood are taken to share a bone, so the first part of whichever list is
    // filled answers for both.
    const std::vector<int>& list = partsHoodFull.empty() ? partsHoodCutout : partsHoodFull;
    if (list.empty() || list[0] < 0 || list[0] >= static_cast<int>(meshParts.size())) return nullptr;
    return meshParts[static_cast<std::size_t>(list[0])].boneMD;
}

// Null until the body is combined. Slot 0 belongs to this car alone, so changing it leaves other
// cars as they are.
std::shared_ptr<Material> MeshDeformer::PaintMaterial() const {
    if (!smR) return nullptr;
    auto& m = smR->sharedMaterials();
    return m.empty() ? nullptr : m[0];
}

std::shared_ptr<Material> MeshDeformer::GlassMaterial() const {
    if (!smR) return nullptr;
    auto& m = smR->sharedMaterials();
    if (m.empty()) return nullptr;
    // With paint in slot 0 the glass is in slot 1; otherwise slot 0 itself is returned.
    if (m[0] && m[0]->HasProperty("_Color0")) return m.size() > 1 ? m[1] : nullptr;
    return m[0];
}

void MeshDeformer::SetGlassShader(bool fpShader) {
    // Below High quality the glass keeps the shader and texture it has.
    if (!smR || CarAccess::Quality() != Utility::GraphicsQuality::High) return;
    auto glass = GlassMaterial();
    if (!glass) return;
    // An unknown shader name leaves the current shader in place.
    if (Shader* s = Shader::Find(fpShader ? "Tarnwell/WRK_CarGlassFP" : "Tarnwell/Car Glass")) glass->SetShader(s);
    const std::string& tex = GameSettings::I() ? GameSettings::I()->carGlassLightsOff : std::string();
    if (!tex.empty()) glass->SetTexture("_MainTex", Resources::Load<Texture>(tex));
}

// --- tests -----------------------------------------------------------------------------------------------------

bool MeshDeformer::Contains(const Transform& bone, const Bounds& bounds, const Vector3& point, float radius) {
    const float margin = 0.5f;
    // Cheap sphere test first; the box below is built only for points that pass it, and a point
    // must pass both.
    if (Vector3::Distance(bone.TransformPoint(bounds.center), point) > radius) return false;
    Bounds world;
    bool first = true;
    // The bits of i pick the corner's signs: i = 5 (binary 101) is +x, -y, +z. All eight corners
    // are needed because a turned bone tilts the box against the world axes.
    for (int i = 0; i < 8; ++i) {
        Vector3 c = bounds.center + Vector3{(i & 1) ? bounds.extents.x : -bounds.extents.x,
                                            (i & 2) ? bounds.extents.y : -bounds.extents.y,
                                            (i & 4) ? bounds.extents.z : -bounds.extents.z};
        Vector3 wc = bone.TransformPoint(c);
        if (first) {
            // Starting from the first corner keeps the world origin out of the box.
            world = Bounds(wc, Vector3::zero());
            first = false;
        } else {
            world.Encapsulate(wc);
        }
    }
    // Extents are half sizes, so the box grows by 0.5 on every side.
    world.extents = world.extents + Vector3::one() * margin;
    return world.Contains(point);
}

int MeshDeformer::GetMaterialID(const Renderer& renderer) {
    auto m = renderer.sharedMaterial();
    // A renderer without a material counts as 1, the non-paint id.
    return m && m->HasProperty("_Color0") ? 0 : 1;
}

void MeshDeformerCompileJob::OnStart() {
    NativeArray<Vector3> buffer(2);
    // Schedules the job over zero items, so no vertex is touched, and completes it before the
    // buffer is freed.
    Jobs::ScheduleParallelFor(DeformJob{buffer.Slice(), Vector3::zero(), Vector3::zero(), 0.0f}, 0, 1).Complete();
    buffer.Dispose();
}

// --- registration ----------------------------------------------------------------------------------------------

WRK_ENUM(MeshDeformer::MeshType) {
    e.Value("Normal", MeshDeformer::MeshType::Normal)
        .Value("HoodFull", MeshDeformer::MeshType::HoodFull)
        .Value("HoodCutout", MeshDeformer::MeshType::HoodCutout)
        .Value("Cage", MeshDeformer::MeshType::Cage);
}

// MeshPart below has a field of this type, so its members are registered too.
WRK_TYPE_NAMED(engine::Bounds, "Bounds") { t.Field("center", &Bounds::center).Field("extents", &Bounds::extents); }

// Only the authored values are registered; md is filled from the mesh when the body is combined.
WRK_TYPE_NAMED(MeshDeformer::MeshPart, "MeshDeformer.MeshPart") {
    t.Field("materialID", &MeshDeformer::MeshPart::materialID)
        .Field("center", &MeshDeformer::MeshPart::center)
        .Field("radius", &MeshDeformer::MeshPart::radius)
        .Field("bounds", &MeshDeformer::MeshPart::bounds)
        .Field("boneMD", &MeshDeformer::MeshPart::boneMD)
        .Field("type", &MeshDeformer::MeshPart::type)
        .Field("mF", &MeshDeformer::MeshPart::mF);
}

// The groups, the buffers and setup are left out, since CombineMeshes builds them at run time.
WRK_TYPE(MeshDeformer) {
    t.Field("meshFilterParent", &MeshDeformer::meshFilterParent)
        .Field("meshParts", &MeshDeformer::meshParts)
        .Field("partsHoodFull", &MeshDeformer::partsHoodFull)
        .Field("partsHoodCutout", &MeshDeformer::partsHoodCutout)
        .Field("defaultSpoiler", &MeshDeformer::defaultSpoiler);
}

WRK_TYPE(MeshDeformerCompileJob) {}
