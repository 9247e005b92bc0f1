/*
 * Gives listed renderers a material that already exists elsewhere: the first tyre option's, loaded
 * by path, or the one on the car's merged body. The rest registers template fields by name.
 */
#include "vehicle/CarAttachments.h"

#include "core/Utility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/render/Material.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

void SetMeshMaterial::OnCreate() {
    const auto& tyres = CarCustomization::I()->tyres;
    // An empty catalogue or an empty material path leaves the renderers as the template made them.
    if (tyres.empty() || tyres[0].material.empty()) return;
    std::shared_ptr<Material> m = Resources::Load<Material>(tyres[0].material);
    if (!m) return;
    for (const Ref<MeshRenderer>& r : renderers)
        if (r) r->SetSharedMaterial(m);
}

void CopyCarMaterial::OnStart() {
    if (Utility::IsInMainMenu()) return;
    // The search starts at the topmost object, so the component works at any depth below the car,
    // provided that CarInfo sits on the root itself.
    Transform* root = transform()->root();
    CarInfo* info = root ? root->gameObject()->GetComponent<CarInfo>() : nullptr;
    Renderer* body = info && info->md ? info->md->CombinedRenderer() : nullptr;
    if (!body || !body->sharedMaterial()) return;
    // The material is read once, at the first frame; if the body is given another one later,
    // nothing here passes it on.
    for (const Ref<MeshRenderer>& r : parts)
        if (r) r->SetSharedMaterial(body->sharedMaterial());
}

WRK_ENUM(EnumAttachment) {
    e.Value("Spoiler", EnumAttachment::Spoiler).Value("BumperFront", EnumAttachment::BumperFront);
}
WRK_TYPE(Attachment) {}
WRK_TYPE(RoofAttachment) {
    t.Field("partsBody", &RoofAttachment::partsBody).Field("partsGlass", &RoofAttachment::partsGlass);
}
WRK_TYPE(AttachmentAnchor) { t.Field("attachment", &AttachmentAnchor::attachment); }
WRK_TYPE(CarController_Lights) {
    t.Field("brakeLights", &CarController_Lights::brakeLights).Field("car", &CarController_Lights::car);
}
WRK_TYPE(MeshesToSkinnedMesh) { t.Field("mFs", &MeshesToSkinnedMesh::mFs).Field("smr", &MeshesToSkinnedMesh::smr); }
WRK_TYPE(CarMeshCage) { t.Field("level", &CarMeshCage::level); }
WRK_TYPE(CarMeshHood) { t.Field("cutout", &CarMeshHood::cutout); }
WRK_TYPE(SpoilerSetup) {}
WRK_TYPE(CopyTransformProps) {}
WRK_TYPE(SetMeshMaterial) { t.Field("renderers", &SetMeshMaterial::renderers); }
WRK_TYPE(CopyCarMaterial) { t.Field("parts", &CopyCarMaterial::parts); }
