#pragma once
// CarCustomization: the catalogue of car options (roll cages, spoilers, roof attachments, side bars, bumpers,
// tyres, brakes, paint colours, two decal layers, rims, engines, plate digits and backgrounds, base textures,
// the shared car textures), with one getter and one setter per option kind over the per-car save keys
// (CarOptionKey). One instance, loaded from "ScriptableObjects/CarCustomization" on first use.
//
// Every option index that comes from stored or outside data (the save file, a cloud save, another player's car
// vector) is checked against its list before it indexes it; an index outside the list falls back to the
// option's default (see docs/catalogues.md).
#include "platform/engine/LoadableResource.h"
#include "platform/engine/Asset.h"
#include "platform/engine/SharedDataAsset.h"
#include "platform/engine/Template.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"
#include "vehicle/CarData.h"
#include "vehicle/CarOptionKey.h"
#include "vehicle/CarSettings.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CarOptionTarget;

enum class ExhaustType { HasExhaust = -1, Single = 0, Dual = 2 };

struct CageOption {
    int unlockPrice = 0;
    std::string image;
    int weight = 0;
    float strength = 0.0f;
};
struct BumperOption {
    std::string prefab;
    int unlockPrice = 0;
    std::string image;
    int weight = 0;
    float strength = 0.0f;
};
struct SidebarOption {
    std::string prefab;
    int unlockPrice = 0;
    std::string image;
    int weight = 0;
    float strength = 0.0f;
};
struct SpoilerOption {
    std::string prefab;
    int unlockPrice = 0;
    std::string image;
    float downForce = 0.0f;
};
struct RoofAttachmentOption {
    std::string prefab;
    int unlockPrice = 0;
    std::string image;
};
struct TyreOption {
    int unlockPrice = 0;
    std::string image;
    std::string material;
    std::string normal;
    std::string blurred;
    float frictionFactorLat = 1.0f;
    float frictionFactorLong = 1.0f;
};
struct BrakeOption {
    int unlockPrice = 0;
    std::string image;
    engine::Vector3 scale{1.0f, 1.0f, 1.0f};
    std::string material;
    int brakeTorque = 0;
};
struct ColorOption {
    engine::Color color;
    int unlockPrice = 0;
    bool campaignExclusive = false;
    bool overrideForWheels = false;
    engine::Color overrideColorWheel;
    // The colour a rim takes from this option.
    engine::Color WheelColor() const { return overrideForWheels ? overrideColorWheel : color; }
};
class EngineOption {
public:
    ExhaustType exhaust = ExhaustType::Single;
    Engine engine;
    std::string engineModel;  // template path
    int unlockPrice = 0;
    std::string image;
};
// A decal of the first layer: a texture loaded on first use (Item()) from "Assets/Textures/Decals/" + index,
// index being the option's list position (SetupLoads).
class DecalOption : public engine::LoadableResource<engine::Texture2D> {
public:
    int unlockPrice = 0;
    std::string image;
    std::string Path() const override;
};
// A decal of the second layer (also the base of AI sponsor plates): "Assets/Textures/Decals2/" + index.
class DecalOption2 : public DecalOption {
public:
    std::string Path() const override;
};
// A rim: a template loaded on first use from "Assets/Prefabs/Wheels/Wheel" + index.
class WheelOption : public engine::LoadableResource<engine::Template> {
public:
    int unlockPrice = 0;
    std::string image;
    std::string Path() const override;
    engine::Template* Prefab() { return Item(); }
};

class CarCustomization : public engine::DataAsset, public engine::SharedDataAsset<CarCustomization> {
public:
    std::vector<CageOption> cages;
    std::vector<SpoilerOption> spoilers;
    std::vector<RoofAttachmentOption> roofAttachments;
    std::vector<SidebarOption> sidebars;
    std::vector<BumperOption> bumpersFront;
    std::vector<BumperOption> bumpersRear;
    std::vector<TyreOption> tyres;
    std::vector<BrakeOption> brakes;
    std::vector<ColorOption> colors;
    std::vector<DecalOption> decals;
    std::vector<DecalOption2> decals2;
    std::vector<WheelOption> wheels;
    std::vector<EngineOption> engines;
    std::vector<std::string> digits;  // digit textures 0..9
    int digitCoordX = 0;
    int digitCoordY = 0;
    int digitTexWidth = 28;
    int digitTexHeight = 50;
    std::vector<std::string> backgrounds;  // plate background textures
    int bgCoordX = 0;
    int bgCoordY = 0;
    std::string sponsorTexturePlayer;
    std::string sponsorTextureAI;
    std::array<int, 3> currentTexDigits{1, 0, 0};
    std::vector<std::string> baseTexs;
    std::string texBase, texBasePolice, texDamage, texDamageNormal, texGlass, texTransparent;

    // ---- instance -----------------------------------------------------------------------------------------
    // I(): the catalogue, loaded on first use (and again after Unload). Never none: a missing or malformed
    // asset gives an empty catalogue and a logged error.
    static constexpr const char* kResourcePath = "ScriptableObjects/CarCustomization";
    static constexpr const char* kWhenMissing = "the customisation catalogue is empty";
    // Start-up: loads I, takes currentTexDigits from the saved player digits and numbers the lazy resources.
    static void InitializeFromDefault();
    void SetupLoads();
    // Forgets every loaded decal, second-decal and rim resource.
    static void ClearLoads();
    // After reading: numbers the lazy resources.
    void OnCreate() override { SetupLoads(); }

    // Number of options of the list an option kind indexes; -1 for kinds that index no catalogue list
    // (camber, suspension, pop-up lights). The engine counts the car's own engine options.
    int OptionCount(CarOption option, const CarData* car) const;
    // `value` when it is a valid index of the option's list, else the car's default for the option when that is
    // valid, else 0. Kinds without a list are returned unchanged.
    int ValidOption(CarOption option, int value, const CarData* car) const;
    // Checks every option entry of a car vector (saved, AI, network) against its list and replaces a bad entry
    // by its default; returns how many entries it changed. A vector of the wrong length is left alone.
    int SanitizeCarSettings(CarSettingsVector& s, const CarData* car) const;

    // ---- getters: the saved option of a car, checked against its list -----------------------------------
    static int GetBumperFrontIndex(const CarData& car);
    static int GetBumperRearIndex(const CarData& car);
    static int GetSidebarIndex(const CarData& car);
    static int GetSpoilerIndex(const CarData& car);
    static int GetRoofAttachmentIndex(const CarData& car);
    static int GetCageIndex(const CarData& car);
    static int GetEngineIndexLocal(const CarData& car);
    static int GetCamberIndex(const CarData& car);
    static int GetSuspensionIndex(const CarData& car);
    static int GetWheelIndex(const CarData& car);
    static int GetTyreIndex(const CarData& car);
    static int GetBrakeIndex(const CarData& car);
    static int GetDecalIndex(const CarData& car);
    static int GetDecal2Index(const CarData& car);
    static int GetBodyColorIndex(const CarData& car);
    static int GetWindowColorIndex(const CarData& car);
    static int GetDecalColorIndex(const CarData& car);
    static int GetWheelColorIndex(const CarData& car);
    static int GetPopupLightsState(const CarData& car);
    static int GetPlayerDigitsDecal(const CarData& car);
    static int GetBaseTextureIndex(const CarData& car);
    static int GetIndex(const CarData& car, CarOption option);  // any of the above by kind

    // ---- setters: apply option i to the car and, when `save`, store it under the car's key --------------
    // An index outside its list is replaced by the option's default (logged) before it is applied or stored.
    static void SetBumperFront(CarOptionTarget& car, int i, bool save);
    static void SetBumperRear(CarOptionTarget& car, int i, bool save);
    static void SetSidebars(CarOptionTarget& car, int i, bool save);
    static void SetSpoiler(CarOptionTarget& car, int i, bool save);  // car's default spoiler shown for option 0
    static void SetRoofAttachment(CarOptionTarget& car, int i, bool save);
    static void SetCage(CarOptionTarget& car, int i, bool save);
    // g is a global engine index; applies (and stores) the first local option offering it, 0 when none does.
    static void SetEngineGlobal(CarOptionTarget& car, int g, bool save);
    static void SetCamber(CarOptionTarget& car, int i, bool save);
    static void SetSuspension(CarOptionTarget& car, int i, bool save);  // eased when saving
    static void SetWheels(CarOptionTarget& car, int i, bool save);
    static void SetTyres(CarOptionTarget& car, int i, bool save);  // then the car's saved rim colour
    static void SetTyres(CarOptionTarget& car, int i, int wheelColor, bool save);
    static void SetBrakes(CarOptionTarget& car, int i, bool save);
    static void SetDecal(CarOptionTarget& car, int i, bool save);
    static void SetDecal2(CarOptionTarget& car, int i, bool save);
    static void SetBodyColor(CarOptionTarget& car, int i, bool save);
    static void SetWindowColor(CarOptionTarget& car, int i, bool save);
    static void SetDecalColor(CarOptionTarget& car, int i, bool save);
    static void SetWheelColor(CarOptionTarget& car, int i, bool save);
    static void SetPopupLightsState(CarOptionTarget& car, int i, bool save);  // lights up exactly when i is 1
    static void SetDigitsPlayerDecal(CarOptionTarget& car, int i, bool save);
    static void SetBaseTexture(CarOptionTarget& car, int i, bool save);
    static void SetABS(CarOptionTarget& car, int v);
    static void SetTCS(CarOptionTarget& car, int v);
    static void SetESP(CarOptionTarget& car, int v);

    // The engineIndex of the car's engine option at the saved local option clamped into the car's list;
    // 0 when the car offers no engine.
    static int GetEngineIndexGlobal(const CarData& car);
    // The first local option with engineIndex g; logs "fug" and returns -1 when there is none.
    static int EngineIndexGlobalToLocal(const CarData& car, int g);
    // The colour of a uniformly random entry of `colors` (global random generator); white when none.
    static engine::Color GetRandomColor();
    // currentTexDigits[i] = d (i in 0..2, d in 0..9; others are ignored), then the player's plate of the
    // garage's current car is redrawn with that car's saved background.
    static void ApplyPlayerNumber(int i, int d, CarOptionTarget* currentCar);
    // When `texture` (a resource path) is not already the player's plate texture, it becomes
    // sponsorTexturePlayer, currentTexDigits are read again from the store and the plate of `car` is redrawn
    // with the car's saved background.
    static void SetTexturePlayer(const std::string& texture, CarOptionTarget* car);
};
