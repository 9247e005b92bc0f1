#pragma once
// Car data assets: CarData (identity, prices, ratings, geometry hints, engine options, factory options),
// CarStats (handling and physical base values plus the dressed-car formulas) and Engine (one engine).
//
// The assets are data assets of the engine (JSON documents under assets/resources/, read through the type
// registry; see docs/catalogues.md); references to other assets (textures, templates, sounds) are kept as
// resource paths, as everywhere in the game's data.
#include "core/GameTypes.h"
#include "platform/engine/Asset.h"
#include "platform/math/Math.h"
#include "vehicle/CarSettings.h"

#include <memory>
#include <string>
#include <vector>

// Drive layout of a car (the vehicle controller's DriveType: the controller aliases this enumeration).
enum class CarDriveType { FWD = 0, RWD = 1, AWD = 2 };

// Garage camera framing of one camera target (the garage camera's CameraTargetValues).
struct GarageCameraTargetValues {
    int t = 0;  // camera target (the garage camera's CameraTarget)
    float rot = 0.0f;
    float distance = 0.0f;
    float height = 0.0f;
    engine::Vector3 offset;
};

// One engine of the game (the entries of CarCustomization::engines carry one each, inline).
class Engine {
public:
    std::string engineName;
    bool turbo = false;
    int rpmMin = 0;
    int rpmMax = 0;
    int engineTorque = 0;
    int engineInertia = 0;
    float weight = 0.0f;
    std::string sound;  // resource path of the engine's EngineSound data
};

class CarData : public engine::DataAsset {
public:
    struct EngineOption {
        int engineIndex = 0;  // into CarCustomization::engines
        bool needsCutout = false;
    };
    struct SpoilerProps {
        engine::Vector3 offset;
        engine::Vector3 scale{1.0f, 1.0f, 1.0f};
        int parentIndex = 0;
        SpoilerProps() = default;
        // A zero scale stands for (1, 1, 1).
        SpoilerProps(engine::Vector3 offset, engine::Vector3 scale, int parentIndex);
    };
    struct RoofAttachmentProps {
        engine::Vector3 offset;
        engine::Vector3 scale{1.0f, 1.0f, 1.0f};
        RoofAttachmentProps() = default;
        RoofAttachmentProps(engine::Vector3 offset, engine::Vector3 scale);  // zero scale -> (1, 1, 1)
    };

    int saveID = 0;  // equals the car's position in the car catalogue
    std::string carName;
    bool isNew = false;
    bool campaignExclusive = false;
    int costUnlock = 0;
    int costNitro = 0;
    int ratingBase = 0;
    GameTypes::CarType typeCar = GameTypes::CarType::SubCompact;
    GameTypes::EngineType typeEngine = GameTypes::EngineType::Front;
    GameTypes::BaseRating ratingDemo = GameTypes::BaseRating::C;
    GameTypes::BaseRating ratingRace = GameTypes::BaseRating::C;
    float tireWidthFront = 1.0f;
    float tireWidthRear = 1.0f;
    float brakeRotFront = 0.0f;
    float brakeRotRear = 0.0f;
    bool carHasCustomExhaustToEngineConnection = false;
    std::vector<EngineOption> engineOptions;
    std::vector<SpoilerProps> spoilerOffsets;
    int defaultWheels = 0;
    int defaultColor = 0;
    int defaultSpoiler = 0;
    int defaultRoofAttachment = 0;
    std::vector<int> excludedDecals;
    std::vector<int> excludedAttachments;
    bool hasPopupLights = false;
    std::vector<GarageCameraTargetValues> customCamValues;
    std::vector<RoofAttachmentProps> roofAttachments;
    engine::Vector3 trailerAnchor;

    // roofAttachments[i].offset, zero beyond the list (and for negative i).
    engine::Vector3 GetRoofAttachmentOffset(int i) const;
    // roofAttachments[i].scale, (1, 1, 1) beyond the list (and for negative i).
    engine::Vector3 GetRoofAttachmentScale(int i) const;

    // After reading: a zero scale of a spoiler or roof pose stands for (1, 1, 1), as the constructors say.
    void OnCreate() override;

    // Loads the asset at a resource path ("Assets/ScriptableObjects/Cars/Car3_Data") through the engine's
    // resources; none (with the engine's error line naming the file and field) when missing or malformed.
    static std::shared_ptr<CarData> Load(const std::string& resourcePath);
};

class CarStats : public engine::DataAsset {
public:
    float baseStrength = 0.0f;
    float baseWeight = 1500.0f;
    float baseMaxSpeed = 200.0f;
    float baseBrakeTorque = 3000.0f;
    float baseDownForce = 0.0f;
    CarDriveType driveType = CarDriveType::FWD;
    float steerAngle = 40.0f;
    float highspeedsteerAngle = 15.0f;
    float highspeedsteerAngleAtspeed = 100.0f;
    float antiRollFrontHorizontal = 5000.0f;
    float antiRollRearHorizontal = 5000.0f;
    float antiRollVertical = 0.0f;
    int totalGears = 0;
    float gearShiftingDelay = 0.35f;
    float gearShiftingThreshold = 0.85f;
    float clutchInertia = 0.25f;
    float speedModifier = 1.0f;
    float frictionModForward = 0.0f;
    float frictionModSide = 0.0f;
    float statUISpeedModifier = 0.0f;
    float bodyRollHorizontal = 7.0f;
    float bodyRollVertical = 10.0f;

    // Dressed-car formulas over the option lists of CarCustomization. Every index is checked against its list;
    // an index outside it counts as option 0 (and an empty list contributes nothing), so a bad vector can never
    // read outside a list.
    //   weight   = baseWeight + sidebars[s15].weight + bumpersFront[s12].weight + bumpersRear[s13].weight
    //              + cages[s11].weight + engines[s10].engine.weight
    //   strength = baseStrength + the strength of the same side-bar, bumper and cage options
    float GetWeight(const CarSettingsVector& s) const;
    float GetWeight(const CarData& car) const;  // from the car's saved choices
    float GetWeight(int sidebar, int bumperFront, int bumperRear, int cage, int engineGlobal) const;
    float GetStrength(const CarSettingsVector& s) const;
    float GetStrength(const CarData& car) const;
    float GetStrength(int sidebar, int bumperFront, int bumperRear, int cage) const;
    float GetDownForce(const CarSettingsVector& s) const;     // baseDownForce + spoilers[s14].downForce
    float GetBrakeTorque(const CarSettingsVector& s) const;   // baseBrakeTorque + brakes[s8].brakeTorque
    float GetTyreFrictionFactorLat(const CarSettingsVector& s) const;   // tyres[s9].frictionFactorLat
    float GetTyreFrictionFactorLong(const CarSettingsVector& s) const;  // tyres[s9].frictionFactorLong

    static std::shared_ptr<CarStats> Load(const std::string& resourcePath);
};
