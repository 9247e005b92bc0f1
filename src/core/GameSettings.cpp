/*
 * Answers rule questions from the settings asset: rewards, car groups, ground types, trailers and
 * the speed unit. Rewards combine the asset's difficulty rows with the current selection in
 * UtilityData, so that selection must be set before they are asked for. Ground look-ups go through
 * an index built from groundTypes on first use. The speed unit comes from the save store instead,
 * and Init reads it and announces it through AppEvents.
 */
#include "core/GameSettings.h"

#include "core/AppEvents.h"
#include "core/Save.h"
#include "core/Tracks.h"
#include "core/GameSession.h"
#include "core/UtilityData.h"
#include "platform/engine/Resources.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "platform/math/Random.h"

// These static values are not among the fields registered below, so they are changed in code and
// not in the asset.
engine::Vector2 GameSettings::sensAcc{0.55f, 1.0f};
engine::Vector2 GameSettings::sensBrake{0.55f, 1.0f};
engine::Vector2 GameSettings::boostCooldown{15.0f, 10.0f};
engine::Vector2 GameSettings::boostDuration{1.0f, 3.0f};
engine::Vector2 GameSettings::boostProbability{0.0f, 1.0f};
engine::Vector2 GameSettings::sensSteer{0.001f, 0.03f};
engine::Vector2 GameSettings::sensAvoid{0.05f, 0.15f};
engine::Vector2 GameSettings::accWander{0.75f, 0.0f};
engine::Vector2 GameSettings::distWander{10.0f, 0.5f};
engine::Vector2 GameSettings::rateWander{0.8f, 0.1f};
engine::Vector2 GameSettings::cautionSpeed{0.3f, 0.95f};
engine::Vector2 GameSettings::cautionAngle{25.0f, 50.0f};
GameSettings::BehaviorType GameSettings::behaviorType = GameSettings::BehaviorType::SemiArcade;
GameSettings::UnitsSpeed GameSettings::speedUnit = GameSettings::UnitsSpeed::KMH;
bool GameSettings::useTelemetry = false;

void GameSettings::InitializeFromDefault() { I()->Init(); }

void GameSettings::Init() { UpdateSpeedUnit(); }

void GameSettings::UpdateSpeedUnit() {
    // Assigned before the event so that listeners reading speedUnit see the new value. The event
    // is raised even when the unit stays the same, including from Init.
    speedUnit = Save::Read("SpeedUnit", 0) != 0 ? UnitsSpeed::MPH : UnitsSpeed::KMH;
    AppEvents::speedUnitChanged().Invoke();
}

bool GameSettings::TrailerMode() const {
    // The asset's flag alone is not enough: an online session or a match type other than Default
    // turns trailer mode off.
    return trailerMode && GameSession::IsSinglePlayer() && UtilityData::matchType == UtilityData::MatchType::Default;
}

// The first group listing the car wins. With groups {1, 4} and {4, 6}, car 4 gives 0 and car 6
// gives 1; an unlisted car 9 also gives 0, so 0 does not prove membership.
int GameSettings::GetCarGroup(int carId) const {
    for (std::size_t g = 0; g < racingCarGroups.size(); ++g)
        for (int id : racingCarGroups[g].cars)
            if (id == carId) return static_cast<int>(g);
    return 0;
}

namespace {
// The vector serves as a prize table: x, y and z are the amounts for first, second and third
// place.
float RewardOfPlace(const engine::Vector3& r, int place) {
    switch (place) {
        case 1: return r.x;
        case 2: return r.y;
        case 3: return r.z;
        default: return 0.0f;
    }
}
}  // namespace

int GameSettings::GetRewardDemo(int place) const {
    // Tested before the row, so a place without a prize returns 0 without logging a warning.
    if (place < 1 || place > 3) return 0;
    int row = UtilityData::difficultyDemo;
    if (row < 0 || row >= static_cast<int>(difficulties.size())) {
        engine::Log::Warningf("GameSettings: no difficulty row {} for the demolition reward", row);
        return 0;
    }
    // The cast drops any fraction, whereas the race reward is rounded.
    return static_cast<int>(RewardOfPlace(difficulties[static_cast<std::size_t>(row)].rewards, place));
}

int GameSettings::GetRewardRace(int place, int laps) const {
    if (place < 1 || place > 3) return 0;
    int row = UtilityData::difficultyRace;
    if (row < 0 || row >= static_cast<int>(difficulties.size())) {
        engine::Log::Warningf("GameSettings: no difficulty row {} for the race reward", row);
        return 0;
    }
    float r = RewardOfPlace(difficulties[static_cast<std::size_t>(row)].rewards, place);
    float factor = Tracks::GetTrackRewardFactor(UtilityData::raceTrack);
    // One lap pays half the row's amount and each further lap adds a fifth of it, before the track
    // factor. For r = 1000, 3 laps and factor 1 that is 500 + 400 = 900. Dividing as float
    // matters: integer division would drop the lap bonus below 6 laps.
    return engine::Mathf::RoundToInt((r * 0.5f + static_cast<float>(laps - 1) / 5.0f * r) * factor);
}

// Returns a reference into groundTypes, or to a static default when the list is empty, so it must
// not outlive a change to that list.
const GameSettings::GroundType& GameSettings::GetGroundType(const std::string& materialPath) {
    static const GroundType fallback{};
    if (groundTypes.empty()) return fallback;
    // Filled once and then kept, so groundTypes must be complete before the first look-up; later
    // edits would leave stale positions here.
    if (groundProperties_.empty()) {
        for (std::size_t i = 0; i < groundTypes.size(); ++i) {
            const std::string& key = groundTypes[i].physicsMaterial;
            // An entry without a material cannot be found by path; it is reachable only as the
            // default, when it stands first.
            if (key.empty()) continue;
            if (!groundProperties_.emplace(key, static_cast<int>(i)).second)
                engine::Log::Warningf("GameSettings: ground type {} repeats the material \"{}\"; the first one is used",
                                      i, key);
        }
    }
    if (!materialPath.empty()) {
        auto it = groundProperties_.find(materialPath);
        if (it != groundProperties_.end()) return groundTypes[static_cast<std::size_t>(it->second)];
    }
    // Entry 0 doubles as the default ground for an empty or unknown path, so the order of the list
    // matters.
    return groundTypes[0];
}

const GameSettings::GroundType& GameSettings::GetGroundType(const engine::Asset* material) {
    // No material becomes an empty path and so ends at the default ground.
    return GetGroundType(material ? material->path() : std::string());
}

std::string GameSettings::GetRandomTrailerPath(TrailerType type) {
    int folder = static_cast<int>(type);
    int variant = type == TrailerType::Truck ? engine::Random::Range(0, 2) : engine::Random::Range(0, 3);
    // Trucks use folder 1 whatever their enum number, giving for example
    // "Assets/Prefabs/Trailers/1/0". Other types use their enum number as the folder, so
    // renumbering them changes which assets load.
    if (type == TrailerType::Truck) folder = 1;
    return "Assets/Prefabs/Trailers/" + std::to_string(folder) + "/" + std::to_string(variant);
}

// Draws afresh on each call, so a path from a separate GetRandomTrailerPath call need not match
// this template.
std::shared_ptr<engine::Template> GameSettings::GetRandomTrailer(TrailerType type) {
    return engine::Resources::Load<engine::Template>(GetRandomTrailerPath(type));
}

// ---- serialised form --------------------------------------------------------------------------------------------

WRK_TYPE_NAMED(GameSettings::RankReward, "GameSettings.RankReward") {
    t.Field("rank", &GameSettings::RankReward::rank).Field("reward", &GameSettings::RankReward::reward);
}
WRK_TYPE_NAMED(GameSettings::RaceGroup, "GameSettings.RaceGroup") { t.Field("cars", &GameSettings::RaceGroup::cars); }
WRK_TYPE_NAMED(GameSettings::DifficultySetting, "GameSettings.DifficultySetting") {
    t.Field("opponents", &GameSettings::DifficultySetting::opponents)
        .Field("rewards", &GameSettings::DifficultySetting::rewards);
}
WRK_TYPE_NAMED(GameSettings::GroundType, "GameSettings.GroundType") {
    using G = GameSettings::GroundType;
    t.Field("physicsMaterial", &G::physicsMaterial)
        .Field("forwardStiffness", &G::forwardStiffness)
        .Field("sidewaysStiffness", &G::sidewaysStiffness)
        .Field("slip", &G::slip)
        .Field("damp", &G::damp)
        .Field("skidParticlesIndex", &G::skidParticlesIndex)
        .Field("wheelSound", &G::wheelSound)
        .Field("skidSound", &G::skidSound)
        .Field("skidmarks", &G::skidmarks)
        .Field("uvCoordinates", &G::uvCoordinates);
}

// The ground index is left out because it is derived from groundTypes at run time.
WRK_TYPE(GameSettings) {
    using S = GameSettings;
    t.Field("localPlayer", &S::localPlayer)
        .Field("colorOrange", &S::colorOrange)
        .Field("colorTextBlack", &S::colorTextBlack)
        .Field("trailerMode", &S::trailerMode)
        .Field("rankRewards", &S::rankRewards)
        .Field("avoidanceLayers", &S::avoidanceLayers)
        .Field("groundLayers", &S::groundLayers)
        .Field("rbCurve", &S::rbCurve)
        .Field("racingCarGroups", &S::racingCarGroups)
        .Field("difficulties", &S::difficulties)
        .Field("lapsMin", &S::lapsMin)
        .Field("lapsMax", &S::lapsMax)
        .Field("materialDestroyed", &S::materialDestroyed)
        .Field("skidParticlesIndexDefault", &S::skidParticlesIndexDefault)
        .Field("groundTypes", &S::groundTypes)
        .Field("carGlassLightsOn", &S::carGlassLightsOn)
        .Field("carGlassLightsOff", &S::carGlassLightsOff)
        .Field("prefabTrailer", &S::prefabTrailer);
}
