/*
 * Dresses a car from a settings vector: it swaps part models, sets textures and colours, merges
 * the meshes and passes the resulting values to the controller. ApplyCarSettings runs the whole
 * sequence; it hands most entries to CarCustomization, while the Apply methods here do the work on
 * the car's own objects. Much of the code has two paths, chosen by IsMerged: before the merge the
 * materials sit on separate body parts, afterwards in the slots of one combined renderer. Parts
 * therefore have to be fitted before the merge, and decals and colours set after it.
 */
#include "vehicle/CarInfo.h"

#include <algorithm>
#include <cmath>

#include "core/GameSettings.h"
#include "core/PlayerData.h"
#include "core/Serialization.h"
#include "core/Utility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "vehicle/CarAttachments.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarEngineModel.h"
#include "vehicle/CarOptionKey.h"
#include "vehicle/CarPopupLights.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_WheelCollider.h"
#include "vehicle/LerpSuspensionHeight.h"
#include "vehicle/MeshMergerFrame.h"
#include "vehicle/MeshMergerWheels.h"
#include "vehicle/WheelModel.h"

using namespace engine;

namespace {

// The static sits inside a function so that it exists at the first call, even when that call comes
// from another file's static initialiser. The finder is empty until SetBodyFinder is called.
std::function<CarBody*(GameObject&)>& BodyFinder() {
    static std::function<CarBody*(GameObject&)> finder;
    return finder;
}

// A negative index becomes a huge number, so a test such as U(i) < size() rejects it together with
// the indices past the end.
std::size_t U(int i) { return static_cast<std::size_t>(i); }

Color Lerp(const Color& a, const Color& b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// An empty path gives null, which SetupMaterial takes as "leave the current texture".
std::shared_ptr<Texture> LoadTexture(const std::string& path) {
    if (path.empty()) return nullptr;
    return Resources::Load<Texture2D>(path);
}

// Every mesh renderer under `root`, `root` included, in hierarchy order.
void CollectRenderers(Transform* root, std::vector<MeshRenderer*>& out) {
    if (!root) return;
    if (auto* r = root->gameObject()->GetComponent<MeshRenderer>()) out.push_back(r);
    for (int i = 0; i < root->childCount(); ++i) CollectRenderers(root->GetChild(i), out);
}

// Every paint material offers "_MainTex2"; only the police paints fill it (their templates set a texture there),
// so only they take the police livery.
bool HasPoliceLayer(const Material& m) { return m.HasProperty("_MainTex2") && m.GetTexture("_MainTex2") != nullptr; }

bool CarIsOneOf(const CarData* data, std::initializer_list<int> ids) {
    return data && std::find(ids.begin(), ids.end(), data->saveID) != ids.end();
}

}  // namespace

void CarInfo::SetBodyFinder(std::function<CarBody*(GameObject&)> finder) { BodyFinder() = std::move(finder); }

void CarInfo::OnCreate() {
    // Only empty references are filled, so those already set by the template win. Without a body
    // finder md stays null, and the methods below fall back to the renderers under bodyParent.
    if (!components) components = GetComponent<CarComponents>();
    if (!wm) wm = GetComponent<MeshMergerWheels>();
    if (!fm) fm = GetComponent<MeshMergerFrame>();
    if (!md && BodyFinder()) md = BodyFinder()(*gameObject());
}

Kyvo_CarControllerV3* CarInfo::controller() const {
    // The hub's reference comes first; the search on this object serves a car whose hub is absent
    // or not yet filled. The result can be null, and callers check for that.
    if (components && components->controller) return components->controller.get();
    return GetComponent<Kyvo_CarControllerV3>();
}

std::shared_ptr<CarStats> CarInfo::stats() const {
    Kyvo_CarControllerV3* c = controller();
    return c ? c->stats : nullptr;
}

std::vector<WheelModel*> CarInfo::wheelModels() const {
    std::vector<WheelModel*> out;
    // The order is front left, front right, rear left, rear right, but missing wheels are left
    // out, so a position in the result does not identify a corner.
    for (const Ref<WheelModel>* w : {&wheelFL, &wheelFR, &wheelRL, &wheelRR})
        if (*w) out.push_back(w->get());
    return out;
}

// This is the switch between the two material paths. A car without md never counts as merged,
// whatever its wheels and frame do.
bool CarInfo::IsMerged() const { return md && md->CombinedRenderer(); }

std::vector<MeshRenderer*> CarInfo::BodyParts() const {
    if (md) return md->MeshPartRenderers();
    std::vector<MeshRenderer*> out;
    CollectRenderers(bodyParent.get(), out);
    return out;
}

// ---- the vector ----------------------------------------------------------------------------------------------

CarSettingsVector CarInfo::GetLocalCarSettings(const CarData& car) {
    using CC = CarCustomization;
    // The vector starts out full of zeros, so an entry without an assignment below reads as option
    // 0.
    CarSettingsVector s(CustomizationSettingsCount, 0);
    const std::array<int, 3> digits = Serialization::GetCarDigits();
    s[IndexCar] = PlayerData::SelectedCar();
    s[IndexABS] = Serialization::GetABS();
    s[IndexTCS] = Serialization::GetTCS();
    s[IndexESP] = Serialization::GetESP();
    s[IndexSuspension] = CC::GetSuspensionIndex(car);
    s[IndexCamberFront] = CC::GetCamberIndex(car);
    // There is one saved camber choice per car, and both axle entries take it.
    s[IndexCamberRear] = s[IndexCamberFront];
    s[IndexWheel] = CC::GetWheelIndex(car);
    s[IndexBrake] = CC::GetBrakeIndex(car);
    s[IndexTyre] = CC::GetTyreIndex(car);
    s[IndexEngine] = CC::GetEngineIndexGlobal(car);
    s[IndexRollcage] = CC::GetCageIndex(car);
    s[IndexBumperFront] = CC::GetBumperFrontIndex(car);
    s[IndexBumperRear] = CC::GetBumperRearIndex(car);
    s[IndexSpoiler] = CC::GetSpoilerIndex(car);
    s[IndexSidebars] = CC::GetSidebarIndex(car);
    s[IndexPlayerDigits0] = digits[0];
    s[IndexColorBody] = CC::GetBodyColorIndex(car);
    s[IndexColorDecal] = CC::GetDecalColorIndex(car);
    s[IndexColorWheels] = CC::GetWheelColorIndex(car);
    s[IndexColorWindows] = CC::GetWindowColorIndex(car);
    s[IndexPlayerDigits1] = digits[1];
    s[IndexPlayerDigits2] = digits[2];
    s[IndexDecal] = CC::GetDecalIndex(car);
    s[IndexDecal2] = CC::GetDecal2Index(car);
    s[IndexPopupLights] = CC::GetPopupLightsState(car);
    s[IndexDigitsDecal] = CC::GetPlayerDigitsDecal(car);
    s[IndexRoofAttachment] = CC::GetRoofAttachmentIndex(car);
    s[IndexBaseTexture] = CC::GetBaseTextureIndex(car);
    return s;
}

// A null `given` means the saved choices of this car. A vector that is passed in is changed in
// place: entries out of range and an unsuitable front bumper are replaced in the caller's copy
// too. The order of the calls below matters, because later steps work on objects that earlier ones
// create.
void CarInfo::ApplyCarSettings(CarSettingsVector* given, bool player, bool combine, bool mp) {
    using CC = CarCustomization;
    if (!mp) RemoveNetworkingComponents();
    Utility::FixCarShaders(gameObject());
    CarSettingsVector local;
    if (!given) {
        if (!data) {
            Log::Error("CarInfo: no car data to read the saved choices of " + gameObject()->name());
            return;
        }
        // `local` is declared outside this block because `given` points to it until the method
        // ends.
        local = GetLocalCarSettings(*data);
        given = &local;
    }
    CarSettingsVector& s = *given;
    // The size has to be right before the first index is used; a wrong vector leaves the car
    // undressed instead of being read past its end.
    if (static_cast<int>(s.size()) != CustomizationSettingsCount) {
        Log::Error("no");
        return;
    }
    // A vector may come from an edited save or from another machine: every entry is brought into its list.
    if (int bad = CC::I()->SanitizeCarSettings(s, data.get()); bad > 0)
        Log::Warningf("CarInfo: {} entries of the settings of {} were out of range and were replaced", bad,
                      gameObject()->name());
    // Front bumper 6 is kept for five cars only; the others get number 3. This comes after the
    // range check, since 6 may be a valid list entry and still not suit this car.
    if (s[IndexBumperFront] == 6 && !CarIsOneOf(data.get(), {17, 23, 66, 88, 91})) s[IndexBumperFront] = 3;

    // The body's textures are set before parts are swapped, because new parts are given the body's
    // own material and then show these textures as well.
    SetupMaterial(s[IndexBaseTexture]);
    ApplyABS(s[IndexABS]);
    ApplyESP(s[IndexESP]);
    ApplyTCS(s[IndexTCS]);
    CC::SetCamber(*this, s[IndexCamberFront], false);
    ApplySuspension(static_cast<float>(s[IndexSuspension]), false);
    // ApplyWheels puts new wheel models on the car, so brakes and tyres follow it; settings made
    // on the old models would vanish with them.
    CC::SetWheels(*this, s[IndexWheel], false);
    CC::SetBrakes(*this, s[IndexBrake], false);
    CC::SetTyres(*this, s[IndexTyre], s[IndexColorWheels], false);
    tyreIndex = s[IndexTyre];
    wheelIndex = s[IndexWheel];
    // The engine is set before the merge because ApplyEngine stores the exhaust type that
    // CombineMeshes hands to the frame.
    CC::SetEngineGlobal(*this, s[IndexEngine], false);
    CC::SetCage(*this, s[IndexRollcage], false);
    CC::SetBumperFront(*this, s[IndexBumperFront], false);
    CC::SetBumperRear(*this, s[IndexBumperRear], false);
    // In trailer mode, outside the main menu, cars 17 and 91 drive with spoiler option 0; the
    // vector itself keeps its choice, so the down force still counts the chosen spoiler.
    const bool noSpoiler = !Utility::IsInMainMenu() && GameSettings::I()->TrailerMode() && CarIsOneOf(data.get(), {17, 91});
    CC::SetSpoiler(*this, noSpoiler ? 0 : s[IndexSpoiler], false);
    CC::SetSidebars(*this, s[IndexSidebars], false);
    sidebarIndex = s[IndexSidebars];
    CC::SetPopupLightsState(*this, s[IndexPopupLights] == 1 ? 1 : 0, false);
    CC::SetRoofAttachment(*this, s[IndexRoofAttachment], false);
    // Merging comes after the last part, since GiveBodyMaterial does nothing on a merged car, and
    // before the decals and colours, so that SetBodyProperty writes them to the material that is
    // then on show.
    if (combine) CombineMeshes();
    CC::SetDecal(*this, s[IndexDecal], false);
    CC::SetDecal2(*this, s[IndexDecal2], false);
    CC::SetBodyColor(*this, s[IndexColorBody], false);
    CC::SetDecalColor(*this, s[IndexColorDecal], false);
    CC::SetWheelColor(*this, s[IndexColorWheels], false);
    CC::SetWindowColor(*this, s[IndexColorWindows], false);

    const Utility::GraphicsQuality q = Utility::I()->graphicsQuality;
    if (player) {
        CarCustomization* cc = CC::I();
        // ApplyPlayerPlate reads the digits from currentTexDigits, so they have to be stored
        // before it is called.
        cc->currentTexDigits = {s[IndexPlayerDigits0], s[IndexPlayerDigits1], s[IndexPlayerDigits2]};
        if (data) ApplyPlayerPlate(CC::GetPlayerDigitsDecal(*data));
        if (interiorParent) interiorParent->SetActive(true);
        ToggleDetails(true);
    } else {
        // The plate goes into the same texture slot as the second decal, so it is drawn after
        // SetDecal2, with that decal as its background.
        DrawAIPlate(s[IndexPlayerDigits0], s[IndexPlayerDigits1], s[IndexPlayerDigits2], s[IndexDecal2]);
        if (interiorParent) interiorParent->SetActive(q == Utility::GraphicsQuality::High);
        ToggleDetails(q != Utility::GraphicsQuality::UltraLow);
    }
    // The stats come last and use the corrected vector, so weight, strength and grip match the
    // options that remain after the replacements above.
    ApplyCarStats(s);
}

// The record has a fixed length: unused slots stay 0, and entries beyond the settings count are
// dropped. FromNetworkRecord reads the same leading slots back.
std::vector<int> CarInfo::ToNetworkRecord(const CarSettingsVector& s) {
    std::vector<int> record(NetworkRecordSlots, 0);
    for (std::size_t i = 0; i < s.size() && i < U(CustomizationSettingsCount); ++i) record[i] = s[i];
    return record;
}

CarSettingsVector CarInfo::FromNetworkRecord(const std::vector<int>& record) {
    // An unexpected length only gives a warning as long as all the settings fit in. A record that
    // is too short gives a vector of zeros in the right size, which ApplyCarSettings still
    // accepts.
    if (static_cast<int>(record.size()) != NetworkRecordSlots) Log::Warning("probably never happens?");
    if (static_cast<int>(record.size()) < CustomizationSettingsCount) {
        Log::Errorf("CarInfo: a network car record of {} slots cannot hold a car's settings", record.size());
        return CarSettingsVector(CustomizationSettingsCount, 0);
    }
    return CarSettingsVector(record.begin(), record.begin() + CustomizationSettingsCount);
}

void CarInfo::ApplyCarStats(CarSettingsVector& s) {
    Kyvo_CarControllerV3* car = controller();
    std::shared_ptr<CarStats> st = stats();
    // Without a controller, its stats or a full vector nothing is changed, and carStrength keeps
    // its old value.
    if (!car || !st || static_cast<int>(s.size()) != CustomizationSettingsCount) return;
    if (car->rigid) car->rigid->SetMass(st->GetWeight(s));
    car->downForce = st->GetDownForce(s);
    car->brakeTorque = st->GetBrakeTorque(s);
    const auto& tyres = CarCustomization::I()->tyres;
    const int t = s[IndexTyre];
    if (t >= 0 && t < static_cast<int>(tyres.size())) {
        const float lat = tyres[U(t)].frictionFactorLat, lon = tyres[U(t)].frictionFactorLong;
        // The drive layout shifts the tyre's grip per axle. A lateral factor of 1.0 becomes 1.1
        // front and 1.4 rear with rear drive, 0.9 on both axles with all-wheel drive, and 1.1
        // front and 1.0 rear with front drive; the longitudinal factor moves by the same amounts.
        switch (st->driveType) {
            case CarDriveType::RWD:
                car->tyreFrictionFactorFrontLat = lat + 0.1f;
                car->tyreFrictionFactorRearLat = lat + 0.4f;
                car->tyreFrictionFactorFrontLong = lon + 0.1f;
                car->tyreFrictionFactorRearLong = lon + 0.4f;
                break;
            case CarDriveType::AWD:
                car->tyreFrictionFactorFrontLat = car->tyreFrictionFactorRearLat = lat - 0.1f;
                car->tyreFrictionFactorFrontLong = car->tyreFrictionFactorRearLong = lon - 0.1f;
                break;
            case CarDriveType::FWD:
                car->tyreFrictionFactorFrontLat = lat + 0.1f;
                car->tyreFrictionFactorRearLat = lat;
                car->tyreFrictionFactorFrontLong = lon + 0.1f;
                car->tyreFrictionFactorRearLong = lon;
                break;
        }
    }
    carStrength = st->GetStrength(s);
}

void CarInfo::CombineMeshes() {
    // The body merges once; dressing a merged car again keeps it.
    if (md && !IsMerged()) md->CombineMeshes(true);
    // Dressing a merged car again: the wheels may be new, so their merge is made again (the old one's bones
    // were the old rims); the frame keeps its merge and only switches its exhausts.
    if (wm && wm->smr) {
        Object::DestroyImmediate(wm->smr->gameObject());
        wm->smr = nullptr;
    }
    if (wm) {
        // The wheels still on the car, in the controller's order.
        std::vector<WheelModel*> visible;
        if (Kyvo_CarControllerV3* car = controller())
            for (const Ref<Kyvo_WheelCollider>& w : car->allWheelColliders)
                if (w && w->visibleWheel && w->wheelModel) visible.push_back(w->wheelModel.get());
        // When the controller is missing or lists no visible wheel, the models of the four corners
        // are merged instead.
        wm->CombineWheelMeshes(visible.empty() ? wheelModels() : visible);
    }
    if (fm) {
        // A renderer in mR shows that the frame has been merged already; merging starts from the
        // exhaust type that ApplyEngine stored last.
        if (fm->mR) fm->SetExhaust(currentEngineExhaustType);
        else fm->Combine(currentEngineExhaustType);
    }
}

void CarInfo::ToggleDetails(bool b) {
    // On a car that is not merged the call has no effect, so details stay as they are until the
    // body has been combined.
    if (!IsMerged()) return;
    if (fm && fm->mR) fm->mR->SetEnabled(b);
    for (WheelModel* w : wheelModels())
        if (w->brake) w->brake->SetEnabled(b);
}

bool CarInfo::GetCustomCamTargetValues(int target, GarageCameraTargetValues& v) const {
    // The output is reset first, so the caller gets zeros rather than old values when false is
    // returned. If a target occurs twice in the list, the first entry wins.
    v = GarageCameraTargetValues{};
    if (!data) return false;
    for (const GarageCameraTargetValues& c : data->customCamValues)
        if (c.t == target) {
            v = c;
            return true;
        }
    return false;
}

void CarInfo::RemoveNetworkingComponents() {
    // The networked-car component and the network object belong to the online library, which removes them
    // through its own hook when it is linked; a car built for single play carries neither.
    std::vector<Component*> doomed;
    // The components are collected first and destroyed in a second loop, because destroying one
    // during the walk would change the list being walked.
    for (const auto& c : gameObject()->components()) {
        const TypeInfo* info = TypeRegistry::FindFor(*c);
        if (info && (info->name == "MP_Car" || info->name == "NetworkObject")) doomed.push_back(c.get());
    }
    for (Component* c : doomed) Object::DestroyImmediate(c);
}

// The new wheel takes over the parent and local pose of the old one, which is then destroyed at
// once, so pointers to it must not be used afterwards. The scale comes from the caller and not
// from the old wheel. With a null replacement the old wheel stays on the car.
GameObject* CarInfo::ReplaceWheel(GameObject* old, GameObject* replacement, const Vector3& scale) {
    if (!replacement) return nullptr;
    if (old) {
        Transform* to = replacement->transform();
        to->SetParent(old->transform()->parent(), false);
        to->SetLocalPositionAndRotation(old->transform()->localPosition(), old->transform()->localRotation());
        Object::DestroyImmediate(old);
    }
    replacement->transform()->SetLocalScale(scale);
    return replacement;
}

// ---- materials -----------------------------------------------------------------------------------------------

void CarInfo::SetBodyProperty(const std::string& property, const std::function<void(Material&)>& set,
                              int mergedSlot, const std::string& partProperty) {
    // On a merged car `set` works on one material slot only, and a slot that doesn't exist is
    // skipped without a message.
    if (IsMerged()) {
        Renderer* r = md->CombinedRenderer();
        const auto& mats = r->sharedMaterials();
        if (U(mergedSlot) < mats.size() && mats[U(mergedSlot)]) set(*mats[U(mergedSlot)]);
        return;
    }
    // partProperty picks the parts when the property itself is too common. Glass has "_MainTex" as
    // well, so ApplyBaseTexture looks for "_DecalTex1" and thereby reaches the paint only.
    const std::string& has = partProperty.empty() ? property : partProperty;
    std::shared_ptr<Material> first;
    for (MeshRenderer* part : BodyParts()) {
        std::shared_ptr<Material> m = part->sharedMaterial();
        if (!m || !m->HasProperty(has)) continue;
        // The first matching part's material is changed, and the other matching parts are switched
        // over to it. After one call they share a single material, so `set` need not run for each
        // part.
        if (!first) {
            first = m;
            set(*first);
        } else if (m != first) {
            part->SetSharedMaterial(first);
        }
    }
}

std::shared_ptr<Material> CarInfo::BodyMaterial() const {
    // For a merged car this is the renderer's main material; otherwise it is the first body
    // part's, so the order of BodyParts decides which paint new parts receive. It is null when
    // there are no parts.
    if (IsMerged()) return md->CombinedRenderer()->sharedMaterial();
    std::vector<MeshRenderer*> parts = BodyParts();
    return parts.empty() ? nullptr : parts.front()->sharedMaterial();
}

void CarInfo::GiveBodyMaterial(GameObject* part) {
    // A null part is accepted, so the result of ReplacePart can be passed in directly.
    if (!part || IsMerged()) return;
    std::shared_ptr<Material> body = BodyMaterial();
    if (!body) return;
    for (MeshRenderer* r : part->GetComponentsInChildren<MeshRenderer>(true)) {
        std::shared_ptr<Material> m = r->sharedMaterial();
        // Paint parts take the body's paint; black trim and lamps keep theirs.
        if (!m || m->HasProperty("_Color0")) r->SetSharedMaterial(body);
    }
}

void CarInfo::SetupMaterial(int baseTex) {
    CarCustomization* cc = CarCustomization::I();
    // An index outside the list falls back to the standard base texture, unlike ApplyBaseTexture,
    // which then leaves the car as it is.
    const std::string base = baseTex >= 0 && U(baseTex) < cc->baseTexs.size() ? cc->baseTexs[U(baseTex)] : cc->texBase;
    std::shared_ptr<Texture> tBase = LoadTexture(base), tDamage = LoadTexture(cc->texDamage),
                             tDamageN = LoadTexture(cc->texDamageNormal), tPolice = LoadTexture(cc->texBasePolice),
                             tGlass = LoadTexture(cc->texGlass);
    // A texture that failed to load is skipped, so the material keeps what it has instead of
    // losing its texture.
    auto setIf = [](Material& m, const char* name, const std::shared_ptr<Texture>& t) {
        if (t) m.SetTexture(name, t);
    };
    if (IsMerged()) {
        // In the merged body slot 0 holds the paint and slot 1 the glass; ApplyWindowColor relies
        // on the same order.
        const auto& mats = md->CombinedRenderer()->sharedMaterials();
        if (!mats.empty() && mats[0]) {
            setIf(*mats[0], "_MainTex", tBase);
            setIf(*mats[0], "_DamageTex", tDamage);
            setIf(*mats[0], "_BumpMap", tDamageN);
            if (HasPoliceLayer(*mats[0])) setIf(*mats[0], "_MainTex2", tPolice);
        }
        if (mats.size() > 1 && mats[1]) setIf(*mats[1], "_MainTex", tGlass);
    } else {
        for (MeshRenderer* part : BodyParts()) {
            std::shared_ptr<Material> m = part->sharedMaterial();
            if (!m) continue;
            if (HasPoliceLayer(*m)) setIf(*m, "_MainTex2", tPolice);
            // On separate parts the material's properties tell paint from glass: "_DecalTex1"
            // marks paint, "_GlassRefTex" marks glass. Both use "_MainTex", so that name alone
            // would not tell them apart.
            if (m->HasProperty("_DecalTex1")) {
                setIf(*m, "_MainTex", tBase);
                setIf(*m, "_DamageTex", tDamage);
                setIf(*m, "_BumpMap", tDamageN);
            }
            if (m->HasProperty("_GlassRefTex")) setIf(*m, "_MainTex", tGlass);
        }
    }
    if (interiorParent) {
        // Interior parts with decal slots take the body's base texture but get transparent decals,
        // so a decal in their materials doesn't show inside the car.
        std::shared_ptr<Texture> clear = LoadTexture(cc->texTransparent);
        for (MeshRenderer* r : interiorParent->GetComponentsInChildren<MeshRenderer>(true)) {
            std::shared_ptr<Material> m = r->sharedMaterial();
            if (!m || !m->HasProperty("_DecalTex1")) continue;
            setIf(*m, "_MainTex", tBase);
            setIf(*m, "_DecalTex1", clear);
            setIf(*m, "_DecalTex2", clear);
        }
    }
}

void CarInfo::ApplyBaseTexture(int b) {
    CarCustomization* cc = CarCustomization::I();
    if (b < 0 || U(b) >= cc->baseTexs.size()) return;
    std::shared_ptr<Texture> t = LoadTexture(cc->baseTexs[U(b)]);
    if (t) SetBodyProperty("_MainTex", [&](Material& m) { m.SetTexture("_MainTex", t); }, 0, "_DecalTex1");
}

void CarInfo::ApplyDecal(int d) {
    auto& decals = CarCustomization::I()->decals;
    if (d < 0 || U(d) >= decals.size()) return;
    Texture2D* t = decals[U(d)].Item();
    std::shared_ptr<Texture> tex = decals[U(d)].res;
    if (t) SetBodyProperty("_DecalTex1", [&](Material& m) { m.SetTexture("_DecalTex1", tex); });
}

void CarInfo::ApplyDecal2(int d) {
    auto& decals = CarCustomization::I()->decals2;
    if (d < 0 || U(d) >= decals.size()) return;
    Texture2D* t = decals[U(d)].Item();
    std::shared_ptr<Texture> tex = decals[U(d)].res;
    if (t) SetBodyProperty("_DecalTex2", [&](Material& m) { m.SetTexture("_DecalTex2", tex); });
}

void CarInfo::ApplyDigits(std::shared_ptr<Texture2D> texture) {
    if (!texture) return;
    std::shared_ptr<Texture> t = texture;
    // This is the slot that ApplyDecal2 fills too, so whichever of the two runs last is the one to
    // be seen.
    SetBodyProperty("_DecalTex2", [&](Material& m) { m.SetTexture("_DecalTex2", t); });
}

void CarInfo::ApplyBodyColor(Color c) {
    // The two extra tones come from the chosen colour: a grey of 0.5 gives 0.55 for the lighter
    // one, a tenth of the way to white, and 0.25 for the darker one, halfway to black.
    const Color c1 = Lerp(c, Color(1, 1, 1, 1), 0.1f), c2 = Lerp(c, Color(0, 0, 0, 1), 0.5f);
    SetBodyProperty("_Color0", [&](Material& m) {
        m.SetColor("_Color0", c);
        m.SetColor("_Color1", c1);
        m.SetColor("_Color2", c2);
    });
}

void CarInfo::ApplyDecalColor(Color c) {
    // The parts are chosen by "_Color0", so the decal colour lands on the same paint material that
    // ApplyBodyColor changes.
    SetBodyProperty("_DecalColor1", [&](Material& m) { m.SetColor("_DecalColor1", c); }, 0, "_Color0");
}

void CarInfo::ApplyWindowColor(Color c) {
    if (IsMerged()) {
        SetBodyProperty("_Color", [&](Material& m) { m.SetColor("_Color", c); }, 1);
        return;
    }
    // The glass parts: those whose material is a glass one (the paint has "_Color" too).
    std::shared_ptr<Material> first;
    for (MeshRenderer* part : BodyParts()) {
        std::shared_ptr<Material> m = part->sharedMaterial();
        if (!m || !m->HasProperty("_Color") || m->HasProperty("_Color0")) continue;
        if (!first) {
            first = m;
            first->SetColor("_Color", c);
        } else if (m != first) {
            part->SetSharedMaterial(first);
        }
    }
}

void CarInfo::ApplyWheelColor(Color c) {
    // Once the wheels are merged, their one renderer carries the colour and the separate wheel
    // models need no change.
    if (wm && wm->smr) {
        if (std::shared_ptr<Material> m = wm->smr->sharedMaterial()) m->SetColor("_Color", c);
        return;
    }
    if (!wheelFL || !wheelFL->wheel) return;
    auto* first = wheelFL->wheel->GetComponent<MeshRenderer>();
    if (!first) return;
    std::shared_ptr<Material> m = first->material();  // this car's own copy: other cars keep their colour
    if (!m) return;
    m->SetColor("_Color", c);
    // All the wheels, the fake ones included, share the copy made from the front left wheel, so
    // the colour is set only once.
    for (WheelModel* w : wheelModels())
        if (w->wheel)
            if (auto* r = w->wheel->GetComponent<MeshRenderer>()) r->SetSharedMaterial(m);
    if (Kyvo_CarControllerV3* car = controller())
        for (const Ref<Transform>& fake : car->fakeWheels)
            if (fake)
                if (auto* fw = fake->gameObject()->GetComponent<WheelModel>(); fw && fw->wheel)
                    if (auto* r = fw->wheel->GetComponent<MeshRenderer>()) r->SetSharedMaterial(m);
}

void CarInfo::ApplyTyres(const std::string& material, int colour) {
    std::shared_ptr<Material> m = material.empty() ? nullptr : Resources::Load<Material>(material);
    if (m) {
        for (WheelModel* w : wheelModels()) {
            if (w->wheel)
                if (auto* r = w->wheel->GetComponent<MeshRenderer>()) r->SetSharedMaterial(m);
            if (w->brakeDisk)
                if (auto* r = w->brakeDisk->GetComponent<MeshRenderer>()) r->SetSharedMaterial(m);
        }
    }
    // A negative colour stands for the car's saved choice. The colour is applied after the
    // material, because ApplyWheelColor copies the material that is on the wheel at that moment
    // and a later swap would discard the tint.
    if (colour < 0 && data) colour = CarCustomization::GetWheelColorIndex(*data);
    const auto& colours = CarCustomization::I()->colors;
    if (colour >= 0 && U(colour) < colours.size()) ApplyWheelColor(colours[U(colour)].WheelColor());
}

// ---- aids, suspension, camber ---------------------------------------------------------------------------------

void CarInfo::ApplyABS(int v) {
    if (Kyvo_CarControllerV3* car = controller()) {
        car->ABS = v != 0;
        // Level 2 has the lower threshold, with which BrakeWithAbs steps in at a smaller slip.
        car->ABSThreshold = v == 2 ? 0.3f : 0.5f;
    }
}

void CarInfo::ApplyTCS(int v) {
    if (Kyvo_CarControllerV3* car = controller()) {
        car->TCS = v != 0;
        // Level 1 gives a strength of 0.5 and level 2 gives 1.0, so at level 2 TractionControl
        // takes away twice the torque for the same slip, up to its limit.
        car->TCSStrength = 0.5f * static_cast<float>(v);
    }
}

void CarInfo::ApplyESP(int v) {
    if (Kyvo_CarControllerV3* car = controller()) {
        car->ESP = v != 0;
        car->ESPStrength = 0.125f * static_cast<float>(v);
    }
}

float CarInfo::SuspensionTarget(float f) {
    // Raising the car has twice the effect of lowering it: 5 gives 0.2, 0 gives 0.1 and -1 gives
    // 0.09. The floor of 0.075 is reached at -2.5, so lower settings change nothing more.
    return f > 0.0f ? std::max(0.075f, f / 50.0f + 0.1f) : std::max(0.075f, f / 100.0f + 0.1f);
}

void CarInfo::ApplySuspension(float f, bool ease) {
    Kyvo_CarControllerV3* car = controller();
    if (!car) return;
    LerpSuspensionHeight* l = car->gameObject()->GetComponent<LerpSuspensionHeight>();
    // The component is added at the first use and found again later, so a car has one height to
    // ease rather than several competing ones.
    if (!l) l = car->gameObject()->AddComponent<LerpSuspensionHeight>();
    lsh = l;
    l->SetTarget(SuspensionTarget(f), ease);
}

void CarInfo::ApplyCamber(int degrees) {
    Kyvo_CarControllerV3* car = controller();
    if (!car) return;
    for (const Ref<Kyvo_WheelCollider>& w : {car->FrontLeftWheelCollider, car->FrontRightWheelCollider,
                                             car->RearLeftWheelCollider, car->RearRightWheelCollider})
        if (w) w->camber = static_cast<float>(degrees);
}

// ---- parts ---------------------------------------------------------------------------------------------------

GameObject* CarInfo::ReplacePart(Ref<GameObject>& slot, const std::string& prefab) {
    // An empty path or a missing template leaves the old part in place and returns it. An empty
    // slot gives null even with a valid template, because there is no object whose place the new
    // part could take. After a swap the slot refers to the new object.
    if (prefab.empty()) return slot.get();
    std::shared_ptr<Template> t = Resources::Load<Template>(prefab);
    if (!t) {
        Log::Warningf("CarInfo: no part template {}", prefab);
        return slot.get();
    }
    GameObject* fresh = slot ? Utility::ReplaceObject(slot.get(), *t) : nullptr;
    if (fresh) slot = fresh;
    return fresh;
}

void CarInfo::ApplyBumperFront(const BumperOption& o) { GiveBodyMaterial(ReplacePart(bumperFront, o.prefab)); }
void CarInfo::ApplyBumperRear(const BumperOption& o) { GiveBodyMaterial(ReplacePart(bumperRear, o.prefab)); }

void CarInfo::ApplySidebars(const SidebarOption& o) {
    // Both sides use the same prefab, each in the place of its own old bar.
    GiveBodyMaterial(ReplacePart(barLeft, o.prefab));
    GiveBodyMaterial(ReplacePart(barRight, o.prefab));
}

void CarInfo::ApplySpoiler(const SpoilerOption& o, int index, bool enableDefault) {
    GameObject* def = md ? md->DefaultSpoiler() : nullptr;
    // For an excluded index the default spoiler is shown and the method ends here, so mounts and
    // spoiler parts stay as they were.
    if (std::find(excludedSpoilers.begin(), excludedSpoilers.end(), index) != excludedSpoilers.end()) {
        if (def) def->SetActive(true);
        return;
    }
    if (!spoilerParents.empty()) {
        // The mounts' original poses are stored once, before the first change. Later calls start
        // again from them; without this the offsets and scales of successive spoilers would add
        // up.
        if (!savedSpoilerProps) {
            spoilerProps.clear();
            for (std::size_t k = 0; k < spoilerParents.size(); ++k) {
                const Transform* t = spoilerParents[k].get();
                spoilerProps.emplace_back(t ? t->localPosition() : Vector3(), t ? t->localScale() : Vector3(1, 1, 1),
                                          static_cast<int>(k));
            }
            savedSpoilerProps = true;
        }
        // Every mount is hidden and put back to its stored pose first, so a spoiler shown on
        // another mount before doesn't remain visible.
        for (std::size_t k = 0; k < spoilerParents.size() && k < spoilerProps.size(); ++k) {
            if (Transform* t = spoilerParents[k].get()) {
                t->gameObject()->SetActive(false);
                t->SetLocalPosition(spoilerProps[k].offset);
                t->SetLocalScale(spoilerProps[k].scale);
            }
        }
        // A car without an entry for this index uses mount 0 with no offset and a scale of 1.
        int m = 0;
        Vector3 offset, offScale(1, 1, 1);
        if (data && index >= 0 && U(index) < data->spoilerOffsets.size()) {
            m = data->spoilerOffsets[U(index)].parentIndex;
            offset = data->spoilerOffsets[U(index)].offset;
            offScale = data->spoilerOffsets[U(index)].scale;
        }
        if (m >= 0 && U(m) < spoilerParents.size() && spoilerParents[U(m)]) {
            // `slot` is a local reference, so ReplacePart updates only that; the new transform has
            // to be written back to spoilerParents or the list would keep pointing to the replaced
            // part.
            Ref<GameObject> slot = spoilerParents[U(m)]->gameObject();
            if (GameObject* fresh = ReplacePart(slot, o.prefab)) {
                spoilerParents[U(m)] = fresh->transform();
                const Vector3 rs = spoilerProps[U(m)].scale;
                // The offset is measured in the mount's own scale. For a stored height of 1.0, a
                // stored scale of 2, an offset of 0.1 and an option scale of 1.5, the part sits at
                // 1.2 with a scale of 3.
                fresh->transform()->SetLocalPosition(spoilerProps[U(m)].offset +
                                                     Vector3(offset.x * rs.x, offset.y * rs.y, offset.z * rs.z));
                const Vector3 sc(rs.x * offScale.x, rs.y * offScale.y, rs.z * offScale.z);
                // A scale of zero on all three axes would make the part vanish, so it is not
                // applied and the part keeps the scale it has.
                if (sc.x != 0.0f || sc.y != 0.0f || sc.z != 0.0f) fresh->transform()->SetLocalScale(sc);
                fresh->SetActive(true);
                GiveBodyMaterial(fresh);
            }
        }
    } else {
        GiveBodyMaterial(ReplacePart(spoiler, o.prefab));
    }
    if (def) def->SetActive(enableDefault);
}

void CarInfo::ApplyRoofAttachment(const RoofAttachmentOption& o, int index, bool /*enableDefault*/) {
    if (!prntRoofAttachment) return;
    GameObject* child = nullptr;
    // An empty holder gets its first attachment by instantiation, since ReplacePart needs an old
    // object; from then on child 0 is swapped.
    if (prntRoofAttachment->childCount() == 0) {
        if (o.prefab.empty()) return;
        std::shared_ptr<Template> t = Resources::Load<Template>(o.prefab);
        if (!t) return;
        child = Object::Instantiate(*t, prntRoofAttachment.get(), false);
    } else {
        Ref<GameObject> slot = prntRoofAttachment->GetChild(0)->gameObject();
        child = ReplacePart(slot, o.prefab);
    }
    if (!child) return;
    child->transform()->SetLocalPosition(data ? data->GetRoofAttachmentOffset(index) : Vector3());
    child->transform()->SetLocalScale(data ? data->GetRoofAttachmentScale(index) : Vector3(1, 1, 1));
    if (IsMerged()) return;
    if (auto* ra = child->GetComponent<RoofAttachment>()) {
        std::shared_ptr<Material> body = BodyMaterial();
        std::shared_ptr<Material> glass;
        std::vector<MeshRenderer*> parts = BodyParts();
        for (std::size_t k = 0; k < parts.size() && !glass; ++k) {
            // The glass is taken from the first part that isn't paint: a part id other than 0 when
            // md is present, otherwise a material without "_Color0". If none is found, the first
            // part's material serves for the glass too.
            const bool notPaint = md ? md->PartMaterialId(k) != 0
                                     : (parts[k]->sharedMaterial() && !parts[k]->sharedMaterial()->HasProperty("_Color0"));
            if (notPaint) glass = parts[k]->sharedMaterial();
        }
        if (!glass && !parts.empty()) glass = parts.front()->sharedMaterial();
        for (const Ref<MeshRenderer>& r : ra->partsBody)
            if (r && body) r->SetSharedMaterial(body);
        for (const Ref<MeshRenderer>& r : ra->partsGlass)
            if (r && glass) r->SetSharedMaterial(glass);
    }
}

void CarInfo::ApplyCage(int c) {
    // At most one cage is visible. An index outside the list matches none and hides them all.
    for (std::size_t k = 0; k < rollcages.size(); ++k)
        if (rollcages[k]) rollcages[k]->SetActive(static_cast<int>(k) == c);
}

void CarInfo::ApplyEngine(int i) {
    CarCustomization* cc = CarCustomization::I();
    // `i` counts within this car's own options, and engineIndex then points into the common engine
    // list. Both are checked before the first change, so a bad index leaves the old engine
    // complete.
    if (!data || i < 0 || U(i) >= data->engineOptions.size()) return;
    const CarData::EngineOption& e = data->engineOptions[U(i)];
    if (e.engineIndex < 0 || U(e.engineIndex) >= cc->engines.size()) return;
    const EngineOption& E = cc->engines[U(e.engineIndex)];
    GameObject* fresh = ReplacePart(engine, E.engineModel);
    (void)fresh;
    // The collision component's first car part becomes the new engine's part: the damage library does this
    // through its own finder when the engine changes (it owns CarPartEngine).
    currentEngineExhaustType = E.exhaust;
    if (md) md->ChangeHood(e.needsCutout);
    else if (bodyParent) {
        // Without a deformer the hood's two panels are switched here.
        for (MeshRenderer* r : BodyParts()) {
            const std::string& n = r->gameObject()->name();
            if (n == "HoodFull") r->SetEnabled(!e.needsCutout);
            else if (n == "HoodCutout") r->SetEnabled(e.needsCutout);
        }
    }
    if (fm) fm->SetExhaust(E.exhaust);
    // This has to follow ReplacePart, because `engine` then refers to the new model; the pipe
    // removed earlier went away with the old one.
    if (data->carHasCustomExhaustToEngineConnection && engine)
        if (auto* model = engine->GetComponent<CarEngineModel>()) model->RemoveEngineExhaustConnectionPart();
    // The controller is given the index in the common list, not the car's own option number.
    if (Kyvo_CarControllerV3* car = controller()) car->SetEngine(e.engineIndex);
}

void CarInfo::ApplyBrakes(const BrakeOption& o) {
    std::shared_ptr<Material> m = o.material.empty() ? nullptr : Resources::Load<Material>(o.material);
    // The scale applies to both disk and brake, the material to the brake only; ApplyTyres gives
    // the disk its material.
    for (WheelModel* w : wheelModels()) {
        if (w->brakeDisk) w->brakeDisk->transform()->SetLocalScale(o.scale);
        if (w->brake) {
            w->brake->transform()->SetLocalScale(o.scale);
            if (m) w->brake->SetSharedMaterial(m);
        }
    }
}

void CarInfo::ApplyWheels(const WheelOption& option) {
    Kyvo_CarControllerV3* car = controller();
    WheelOption& o = const_cast<WheelOption&>(option);
    Template* prefab = o.Prefab();
    if (!prefab || !car) return;
    // A missing collider counts as a radius of 0.35, so the wheel still gets a usable size.
    auto radius = [](const Ref<Kyvo_WheelCollider>& w) {
        return w && w->wheelCollider ? w->wheelCollider->radius() : 0.35f;
    };
    const float rf = radius(car->FrontRightWheelCollider), rr = radius(car->RearRightWheelCollider);
    const float wf = data ? data->tireWidthFront : 1.0f, wr = data ? data->tireWidthRear : 1.0f;
    // The x axis carries the tyre width, y and z the radius. The model is 1 % smaller than the
    // collider: 0.35 becomes 0.3465.
    const Vector3 front(wf * TIREMODELWIDTHFACTOR, rf * 0.99f, rf * 0.99f);
    const Vector3 rear(wr * TIREMODELWIDTHFACTOR, rr * 0.99f, rr * 0.99f);

    struct Corner {
        Ref<WheelModel>* model;
        Ref<Kyvo_WheelCollider> collider;
        Vector3 scale;
    };
    Corner corners[4] = {{&wheelFL, car->FrontLeftWheelCollider, front},
                         {&wheelFR, car->FrontRightWheelCollider, front},
                         {&wheelRL, car->RearLeftWheelCollider, rear},
                         {&wheelRR, car->RearRightWheelCollider, rear}};
    for (Corner& c : corners) {
        GameObject* old = *c.model ? (*c.model)->gameObject() : nullptr;
        if (!old) continue;
        GameObject* fresh = ReplaceWheel(old, Object::Instantiate(*prefab), c.scale);
        WheelModel* wmNew = fresh ? fresh->GetComponent<WheelModel>() : nullptr;
        *c.model = wmNew;
        if (c.collider && wmNew) {
            wmNew->dynamicWheel = false;
            // The collider must be pointed to the new model, since the old one has just been
            // destroyed; only then can it update the model's parent transform.
            c.collider->wheelModel = wmNew;
            c.collider->UpdateWheelModelParentTransform();
        }
    }
    for (Ref<Transform>& fake : car->fakeWheels) {
        if (!fake) continue;
        // Fake wheels take the rear size, whichever place on the car they have.
        GameObject* fresh = ReplaceWheel(fake->gameObject(), Object::Instantiate(*prefab), rear);
        if (!fresh) continue;
        fake = fresh->transform();
        if (auto* fw = fresh->GetComponent<WheelModel>()) fw->dynamicWheel = false;
    }
    const float bf = data ? data->brakeRotFront : 0.0f, br = data ? data->brakeRotRear : 0.0f;
    // Left and right brakes are turned in opposite directions: a front value of 30 gives 30 on the
    // left and -30 on the right. Only the x angle is replaced; y and z stay as the model has them.
    const float angles[4] = {bf, -bf, br, -br};
    int k = 0;
    for (const Ref<WheelModel>* w : {&wheelFL, &wheelFR, &wheelRL, &wheelRR}) {
        if (*w && (*w)->brake) {
            Transform* t = (*w)->brake->transform();
            const Vector3 e = t->localEulerAngles();
            t->SetLocalEulerAngles(Vector3(angles[k], e.y, e.z));
        }
        // The counter also advances for a missing wheel, so the remaining ones keep the angle of
        // their own corner.
        ++k;
    }
    if (data) {
        // The new models come with their template's brakes and tyres, so the saved choices are put
        // on again. In ApplyCarSettings the vector's own choices follow and replace these.
        CarCustomization::SetBrakes(*this, CarCustomization::GetBrakeIndex(*data), false);
        CarCustomization::SetTyres(*this, CarCustomization::GetTyreIndex(*data), false);
    }
}

void CarInfo::ApplyPopupLights(bool up) {
    // The lights remove themselves once set outside the menu; a later change finds none and is skipped.
    if (!data || !data->hasPopupLights || !lights) return;
    lights->SetLights(up, Utility::IsInMainMenu());
}

// ---- plates --------------------------------------------------------------------------------------------------

namespace {

// Copies a w x h block of `src` at (sx, sy) into `dst` at (dx, dy), clipped to both textures.
void CopyBlock(const Texture2D& src, int sx, int sy, int w, int h, Texture2D& dst, int dx, int dy) {
    // A negative start cuts the block and moves the other texture's start by the same amount, so
    // the remaining pixels keep their place: sx = -3 with w = 10 copies 7 columns from 0 to dx +
    // 3.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    w = std::min({w, src.width() - sx, dst.width() - dx});
    h = std::min({h, src.height() - sy, dst.height() - dy});
    if (w <= 0 || h <= 0) return;
    dst.SetPixels(dx, dy, w, h, src.GetPixels(sx, sy, w, h));
}

void DrawDigits(const CarCustomization& cc, Texture2D& plate, const std::array<int, 3>& digits) {
    const int H = plate.height();
    for (int k = 0; k < 3; ++k) {
        const int d = digits[U(k)];
        // A digit outside the list leaves its place empty, and the following ones keep their
        // positions, because each position depends on k alone.
        if (d < 0 || U(d) >= cc.digits.size()) continue;
        std::shared_ptr<Texture2D> digit = Resources::Load<Texture2D>(cc.digits[U(d)]);
        if (!digit) continue;
        // The digits stand side by side, one digit width apart. digitCoordY is counted down from
        // the plate's height: on a plate 256 high a value of 40 gives row 216.
        CopyBlock(*digit, 0, 0, cc.digitTexWidth, cc.digitTexHeight, plate, cc.digitCoordX + k * cc.digitTexWidth,
                  H - cc.digitCoordY);
    }
}

}  // namespace

// Draws into the loaded sponsor texture itself, whereas DrawAIPlate makes a new texture for each
// car. The background goes in first, because it would cover the digits.
void CarInfo::ApplyPlayerPlate(int b) {
    CarCustomization* cc = CarCustomization::I();
    std::shared_ptr<Texture2D> plate = Resources::Load<Texture2D>(cc->sponsorTexturePlayer);
    if (!plate || b < 0 || U(b) >= cc->backgrounds.size()) return;
    if (std::shared_ptr<Texture2D> bg = Resources::Load<Texture2D>(cc->backgrounds[U(b)]))
        CopyBlock(*bg, 0, 0, bg->width(), bg->height(), *plate, cc->bgCoordX,
                  plate->height() - cc->bgCoordY - bg->height());
    // Background 1 is shown without the player's digits.
    if (b != 1) DrawDigits(*cc, *plate, cc->currentTexDigits);
    plate->Apply(false);
}

void CarInfo::DrawAIPlate(int d0, int d1, int d2, int t) {
    CarCustomization* cc = CarCustomization::I();
    // A decal index outside the list, or a decal that has no texture, ends the method, and the car
    // keeps the second decal it already has.
    if (t < 0 || U(t) >= cc->decals2.size()) return;
    Texture2D* base = cc->decals2[U(t)].Item();
    if (!base) return;
    // The new plate takes the size and format of the decal it is drawn on, so the copy always fits.
    auto plate = std::make_shared<Texture2D>(base->width(), base->height(), base->format(), false);
    CopyBlock(*base, 0, 0, base->width(), base->height(), *plate, 0, 0);
    DrawDigits(*cc, *plate, {d0, d1, d2});
    plate->SetWrapMode(TextureWrapMode::Clamp);
    plate->SetAnisoLevel(4);
    plate->Apply(false);
    // The car keeps its own reference to the plate; the next plate drawn for it takes this one's
    // place.
    plateTexture_ = plate;
    ApplyDigits(plate);
}

// The registry knows the fields by these strings, so a string has to change together with the data
// that uses it. Values that dressing works out, such as tyreIndex, wheelIndex and
// currentEngineExhaustType, are not registered.
WRK_TYPE(CarInfo) {
    t.Field("components", &CarInfo::components);
    t.Field("wm", &CarInfo::wm);
    t.Field("fm", &CarInfo::fm);
    t.Field("wheelFL", &CarInfo::wheelFL);
    t.Field("wheelFR", &CarInfo::wheelFR);
    t.Field("wheelRL", &CarInfo::wheelRL);
    t.Field("wheelRR", &CarInfo::wheelRR);
    t.Field("engine", &CarInfo::engine);
    t.Field("bumperFront", &CarInfo::bumperFront);
    t.Field("bumperRear", &CarInfo::bumperRear);
    t.Field("spoiler", &CarInfo::spoiler);
    t.Field("barLeft", &CarInfo::barLeft);
    t.Field("barRight", &CarInfo::barRight);
    t.Field("spoilerParents", &CarInfo::spoilerParents);
    t.Field("prntRoofAttachment", &CarInfo::prntRoofAttachment);
    t.Field("rollcages", &CarInfo::rollcages);
    t.Field("excludedSpoilers", &CarInfo::excludedSpoilers);
    t.Field("data", &CarInfo::data);
    t.Field("interiorParent", &CarInfo::interiorParent);
    t.Field("bodyParent", &CarInfo::bodyParent);
    t.Field("lights", &CarInfo::lights);
    t.Field("carStrength", &CarInfo::carStrength);
}

namespace {
// The hub finds the car's assembly record on its own object.
const bool kHubFinder = [] {
    // The constant's initialiser runs at program start and registers the finder without a call
    // from elsewhere. A hub whose info is already set keeps it.
    CarComponents::AddFinder([](CarComponents& c) {
        if (!c.info) c.info = c.GetComponent<CarInfo>();
    });
    return true;
}();
}  // namespace
