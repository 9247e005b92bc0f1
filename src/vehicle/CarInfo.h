#pragma once
// CarInfo: the car's assembly record, on the car's root object. It holds the replaceable parts of the car
// template (wheels, engine, bumpers, spoiler and its mounts, side bars, roof mount, cages, interior) and dresses
// the car from a car-settings vector (CarSettings.h) in one fixed order, then sets the car's physical stats from
// the same vector.
//
// Spawning a dressed car:
//   GameObject* car = Template::Instantiate("Assets/Prefabs/Cars/Car<n>");   // the template names its CarData
//   car->GetComponent<CarInfo>()->ApplyCarSettings(&vector, player, combine, mp);   // nullptr: the saved choices
//
// Every vector entry is checked against its catalogue before it is used (a saved file or a peer may hold
// anything): a bad entry becomes the car's default option and is logged.
//
// The body deformer of the damage library is reached through the CarBody seam below; without one the assembly
// dresses the body's mesh renderers itself (the renderers under bodyParent, in hierarchy order) and never merges
// the body.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Math.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarData.h"
#include "vehicle/CarOptionTarget.h"
#include "vehicle/CarSettings.h"

namespace engine {
class GameObject;
class Transform;
class Material;
class MeshRenderer;
class Renderer;
class Template;
class Texture2D;
}  // namespace engine
class CarComponents;
class CarPopupLights;
class Kyvo_CarControllerV3;
class LerpSuspensionHeight;
class MeshMergerFrame;
class MeshMergerWheels;
class WheelModel;

// What the assembly needs of the car body's deformer (MeshDeformer). The damage library implements it and adds
// a finder (CarInfo::SetBodyFinder) that returns the deformer on a car.
class CarBody {
public:
    virtual ~CarBody() = default;
    // The combined body renderer (material 0 paint, material 1 glass); none until the body is merged.
    virtual engine::Renderer* CombinedRenderer() = 0;
    // The body's mesh parts' renderers, in order; material ids are read through PartMaterialId.
    virtual std::vector<engine::MeshRenderer*> MeshPartRenderers() = 0;
    virtual int PartMaterialId(std::size_t /*part*/) { return 0; }
    virtual engine::GameObject* DefaultSpoiler() { return nullptr; }
    virtual void CombineMeshes(bool keepParts) = 0;
    virtual void ChangeHood(bool cutout) = 0;
};

class CarInfo : public engine::Behaviour, public CarOptionTarget {
public:
    static constexpr int CustomizationSettingsCount = CarSettings::CustomizationSettingsCount;
    static constexpr int IndexCar = CarSettings::IndexCar;
    static constexpr int IndexABS = CarSettings::IndexABS;
    static constexpr int IndexTCS = CarSettings::IndexTCS;
    static constexpr int IndexESP = CarSettings::IndexESP;
    static constexpr int IndexSuspension = CarSettings::IndexSuspension;
    static constexpr int IndexCamberFront = CarSettings::IndexCamberFront;
    static constexpr int IndexCamberRear = CarSettings::IndexCamberRear;
    static constexpr int IndexWheel = CarSettings::IndexWheel;
    static constexpr int IndexBrake = CarSettings::IndexBrake;
    static constexpr int IndexTyre = CarSettings::IndexTyre;
    static constexpr int IndexEngine = CarSettings::IndexEngine;
    static constexpr int IndexRollcage = CarSettings::IndexRollcage;
    static constexpr int IndexBumperFront = CarSettings::IndexBumperFront;
    static constexpr int IndexBumperRear = CarSettings::IndexBumperRear;
    static constexpr int IndexSpoiler = CarSettings::IndexSpoiler;
    static constexpr int IndexSidebars = CarSettings::IndexSidebars;
    static constexpr int IndexPlayerDigits0 = CarSettings::IndexPlayerDigits0;
    static constexpr int IndexColorBody = CarSettings::IndexColorBody;
    static constexpr int IndexColorDecal = CarSettings::IndexColorDecal;
    static constexpr int IndexColorWheels = CarSettings::IndexColorWheels;
    static constexpr int IndexColorWindows = CarSettings::IndexColorWindows;
    static constexpr int IndexPlayerDigits1 = CarSettings::IndexPlayerDigits1;
    static constexpr int IndexPlayerDigits2 = CarSettings::IndexPlayerDigits2;
    static constexpr int IndexDecal = CarSettings::IndexDecal;
    static constexpr int IndexDecal2 = CarSettings::IndexDecal2;
    static constexpr int IndexPopupLights = CarSettings::IndexPopupLights;
    static constexpr int IndexDigitsDecal = CarSettings::IndexDigitsDecal;
    static constexpr int IndexRoofAttachment = CarSettings::IndexRoofAttachment;
    static constexpr int IndexBaseTexture = CarSettings::IndexBaseTexture;
    static constexpr float TIREMODELWIDTHFACTOR = 1.1213f;

    // ---- template fields ---------------------------------------------------------------------------------
    engine::Ref<CarComponents> components;
    CarBody* md = nullptr;  // found at creation through the body finder; may stay none
    engine::Ref<MeshMergerWheels> wm;
    engine::Ref<MeshMergerFrame> fm;
    engine::Ref<WheelModel> wheelFL, wheelFR, wheelRL, wheelRR;
    engine::Ref<engine::GameObject> engine;
    engine::Ref<engine::GameObject> bumperFront, bumperRear, spoiler, barLeft, barRight;
    std::vector<engine::Ref<engine::Transform>> spoilerParents;
    engine::Ref<engine::Transform> prntRoofAttachment;
    std::vector<engine::Ref<engine::GameObject>> rollcages;
    std::vector<int> excludedSpoilers;
    ExhaustType currentEngineExhaustType = ExhaustType::Single;
    std::shared_ptr<CarData> data;
    engine::Ref<engine::GameObject> interiorParent;
    engine::Ref<engine::Transform> bodyParent;  // the body's mesh parts when no deformer is fitted
    engine::Ref<CarPopupLights> lights;

    // ---- state -------------------------------------------------------------------------------------------
    float carStrength = 1.0f;
    int tyreIndex = 0, wheelIndex = 0;
    int sidebarIndex = -1;
    std::vector<CarData::SpoilerProps> spoilerProps;
    bool savedSpoilerProps = false;
    engine::Ref<LerpSuspensionHeight> lsh;

    // The deformer of a car (the damage library adds one); none when the car has no deformer.
    static void SetBodyFinder(std::function<CarBody*(engine::GameObject&)> finder);

    void OnCreate() override;

    // ---- assembly ----------------------------------------------------------------------------------------
    // s null: the local player's saved choices. A vector of the wrong length logs "no" and applies nothing.
    // The vector is checked entry by entry against the catalogue first; bad entries are replaced in place.
    void ApplyCarSettings(CarSettingsVector* s, bool player, bool combine, bool mp);
    static CarSettingsVector GetLocalCarSettings(const CarData& car);
    void ApplyCarStats(CarSettingsVector& s);
    void CombineMeshes();
    void ToggleDetails(bool b);
    bool LimitDoorRotation() const { return sidebarIndex != 0; }
    bool IsMerged() const;
    Kyvo_CarControllerV3* controller() const;
    std::shared_ptr<CarStats> stats() const;
    bool GetCustomCamTargetValues(int target, GarageCameraTargetValues& v) const;
    void RemoveNetworkingComponents();
    // The replacement takes the old object's parent, local position and rotation and the given local scale;
    // the old object is destroyed at once.
    static engine::GameObject* ReplaceWheel(engine::GameObject* old, engine::GameObject* replacement,
                                            const engine::Vector3& scale);

    // ---- option appliers (CarOptionTarget) ----------------------------------------------------------------
    const CarData* OptionTargetData() const override { return data.get(); }
    void ApplyBumperFront(const BumperOption& o) override;
    void ApplyBumperRear(const BumperOption& o) override;
    void ApplySidebars(const SidebarOption& o) override;
    void ApplySpoiler(const SpoilerOption& o, int index, bool enableDefault) override;
    void ApplyRoofAttachment(const RoofAttachmentOption& o, int index, bool enableDefault) override;
    void ApplyCage(int cage) override;
    void ApplyEngine(int localEngineOption) override;
    void ApplyCamber(int degrees) override;
    void ApplySuspension(float setting, bool ease) override;
    void ApplyWheels(const WheelOption& o) override;
    void ApplyTyres(const std::string& material, int wheelColor) override;
    void ApplyBrakes(const BrakeOption& o) override;
    void ApplyDecal(int decal) override;
    void ApplyDecal2(int decal2) override;
    void ApplyBodyColor(engine::Color c) override;
    void ApplyWindowColor(engine::Color c) override;
    void ApplyDecalColor(engine::Color c) override;
    void ApplyWheelColor(engine::Color c) override;
    void ApplyPopupLights(bool up) override;
    void ApplyPlayerPlate(int background) override;
    void ApplyBaseTexture(int baseTexture) override;
    void ApplyABS(int level) override;
    void ApplyTCS(int level) override;
    void ApplyESP(int level) override;
    void ApplyDigits(std::shared_ptr<engine::Texture2D> texture);

    // The network record of a car's settings: 32 slots, the vector in the first 29, the rest 0.
    static constexpr int NetworkRecordSlots = 32;
    static std::vector<int> ToNetworkRecord(const CarSettingsVector& s);
    // The vector from a record: its first 29 slots. A record of another slot count logs "probably never
    // happens?" and is read as far as it goes; one too short to read logs the failure and gives 29 zeros. The
    // entries are checked against the catalogue when the vector is applied.
    static CarSettingsVector FromNetworkRecord(const std::vector<int>& record);

    // Suspension distance of a suspension setting (metres).
    static float SuspensionTarget(float setting);
    // The base material set-up of a car (CarCustomization.SetupMaterial) with base texture option baseTex.
    void SetupMaterial(int baseTex);

    std::vector<WheelModel*> wheelModels() const;  // FL, FR, RL, RR (missing ones skipped)

private:
    // The body's mesh part renderers (deformer or bodyParent).
    std::vector<engine::MeshRenderer*> BodyParts() const;
    // Sets a body material property: on the merged renderer's material `slot`, or (not merged) on the first part
    // whose material has the property, every later such part sharing that material.
    void SetBodyProperty(const std::string& property, const std::function<void(engine::Material&)>& set,
                         int mergedSlot = 0, const std::string& partProperty = "");
    std::shared_ptr<engine::Material> BodyMaterial() const;
    void GiveBodyMaterial(engine::GameObject* part);
    engine::GameObject* ReplacePart(engine::Ref<engine::GameObject>& slot, const std::string& prefab);
    void DrawAIPlate(int d0, int d1, int d2, int decal2);

    std::shared_ptr<engine::Texture2D> plateTexture_;  // this car's plate, freed with the car
    int tyreMaterialWheelColor_ = -1;
};
