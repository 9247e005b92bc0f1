#pragma once
// GameSettings: the game's tuning asset (colours, layers, difficulty rows, ground types, AI tuning pairs, rewards).
// One instance, loaded from the resources ("ScriptableObjects/GameSettings") on first use of GameSettings::I().
//
// Asset references (physics materials, sound clips, textures, templates) are kept as resource paths; the
// readers load them by path (Resources::Load), and a physics material is identified by its path.
#include "core/GameTypes.h"
#include "platform/engine/Asset.h"
#include "platform/engine/SharedDataAsset.h"
#include "platform/math/Math.h"

#include "platform/engine/LayerMask.h"
#include "platform/engine/Template.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class GameSettings : public engine::DataAsset, public engine::SharedDataAsset<GameSettings> {
public:
    static constexpr const char* kResourcePath = "ScriptableObjects/GameSettings";
    static constexpr const char* kWhenMissing = "defaults are used";

    // ---- enumerations shared with the car data and the match code (core/GameTypes.h) ---------------------------
    using BehaviorType = GameTypes::BehaviorType;
    using CarType = GameTypes::CarType;
    using EngineType = GameTypes::EngineType;
    using BaseRating = GameTypes::BaseRating;
    using TrailerType = GameTypes::TrailerType;
    using Reward = GameTypes::Reward;
    using UnitsSpeed = GameTypes::UnitsSpeed;

    // ---- records ----------------------------------------------------------------------------------------------
    struct RankReward {
        int rank = 0;
        Reward reward = Reward::Cash;
    };
    struct RaceGroup {
        std::vector<int> cars;  // car ids (catalogue positions)
    };
    struct DifficultySetting {
        int opponents = 0;
        engine::Vector3 rewards;  // x, y, z: rewards for places 1, 2 and 3
    };
    struct GroundType {
        std::string physicsMaterial;  // resource path of the physics material; empty = none
        float forwardStiffness = 1.0f;
        float sidewaysStiffness = 1.0f;
        float slip = 0.0f;
        float damp = 0.0f;
        int skidParticlesIndex = 0;
        std::string wheelSound;  // sound clip path
        std::string skidSound;   // sound clip path
        bool skidmarks = false;
        std::vector<engine::Vector2> uvCoordinates;
    };

    // ---- physics layers and deformation constants -------------------------------------------------------------
    static constexpr int layerCarPart = 11;
    static constexpr int layerCar = 12;
    static constexpr int layerWheelCollider = 13;
    static constexpr int layerCarDestroyed = 16;
    static constexpr int layerNoDamage = 18;
    static constexpr float DEFORMATIONSTRENGTH = 0.00001f;
    static constexpr float DEFORMATIONMAX = 0.025f;
    static constexpr bool overrideFixedTimeStep = true;
    static constexpr float fixedTimeStep = 0.02f;
    static constexpr float maxAngularVelocity = 8.0f;

    // ---- AI tuning pairs: value at skill 0 (x) and at skill 1 (y), linear in between ---------------------------
    static engine::Vector2 sensAcc;
    static engine::Vector2 sensBrake;
    static engine::Vector2 boostCooldown;
    static engine::Vector2 boostDuration;
    static engine::Vector2 boostProbability;
    static engine::Vector2 sensSteer;
    static engine::Vector2 sensAvoid;
    static engine::Vector2 accWander;
    static engine::Vector2 distWander;
    static engine::Vector2 rateWander;
    static engine::Vector2 cautionSpeed;
    static engine::Vector2 cautionAngle;

    static BehaviorType behaviorType;  // SemiArcade: the handling preset applied to every car
    static UnitsSpeed speedUnit;       // refreshed from the save key "SpeedUnit"
    static bool useTelemetry;

    // ---- instance fields (editor data), in declaration order --------------------------------------------------
    engine::Color localPlayer;
    engine::Color colorOrange;
    engine::Color colorTextBlack;
    bool trailerMode = false;
    std::vector<RankReward> rankRewards;
    engine::LayerMask avoidanceLayers;
    engine::LayerMask groundLayers;
    engine::AnimationCurve rbCurve;
    std::vector<RaceGroup> racingCarGroups;
    std::vector<DifficultySetting> difficulties;
    int lapsMin = 1;
    int lapsMax = 10;
    std::string materialDestroyed;  // physics material path
    int skidParticlesIndexDefault = 0;
    std::vector<GroundType> groundTypes;
    std::string carGlassLightsOn;   // texture path
    std::string carGlassLightsOff;  // texture path
    std::string prefabTrailer;      // template path

    // ---- access -------------------------------------------------------------------------------------------------
    // I(): the instance, loaded from "ScriptableObjects/GameSettings" on first use (never none: a missing or
    // broken asset gives a default-constructed instance and a logged error).
    static void InitializeFromDefault();  // I()->Init()
    void Init();                          // UpdateSpeedUnit()
    static void UpdateSpeedUnit();

    // Trailer mode is on only when the asset enables it, in single player, in an ordinary (non-campaign) match.
    bool TrailerMode() const;

    // Position of the first group holding the car; 0 when none does.
    int GetCarGroup(int carId) const;
    // Base reward of a demolition match for places 1..3 (0 for any other place).
    int GetRewardDemo(int place) const;
    // Base reward of a race for places 1..3 with the given number of laps (0 for any other place).
    int GetRewardRace(int place, int laps) const;
    static int GetPlayerLevelNextLevelXP(int level) { return GameTypes::PlayerLevelNextLevelXP(level); }

    // The ground type of a physics material (by its resource path); ground type 0 when the material is none or
    // not listed. With no ground types at all, a built-in default ground.
    const GroundType& GetGroundType(const std::string& materialPath);
    // (a physics material is an asset; its resource path identifies it).
    const GroundType& GetGroundType(const engine::Asset* material);

    // Resource path of a random trailer template of the type ("Assets/Prefabs/Trailers/<type>/<variant>"), the
    // variant drawn from the global random generator; GetRandomTrailer loads it (none when it is missing).
    static std::string GetRandomTrailerPath(TrailerType type);
    static std::shared_ptr<engine::Template> GetRandomTrailer(TrailerType type);

private:
    std::map<std::string, int> groundProperties_;  // material path -> position in groundTypes, built on first use
    bool groundPropertiesBuilt_ = false;
};
