/*
 * Holds the storage and start values of the match choices that menus and match modes share. Since
 * the state is static, it does not depend on any component instance, and a scene change leaves it
 * as it was unless code writes to it. ResetToStartValues repeats the initial values by hand.
 */
#include "core/UtilityData.h"

#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"

int UtilityData::raceTrack = 0;
int UtilityData::demoTrack = 0;
int UtilityData::difficultyRace = 1;
int UtilityData::difficultyDemo = 1;
int UtilityData::laps = 2;
int UtilityData::raceType = 0;
int UtilityData::freeDriveCar = 0;
std::string UtilityData::raceTrackName;
std::string UtilityData::raceTrackNameScene;
std::string UtilityData::demoTrackName;
std::string UtilityData::demoTrackNameScene;
UtilityData::SceneMode UtilityData::sceneMode = UtilityData::SceneMode::FreeDrive;
bool UtilityData::freeDriveSceneTransition = false;
engine::Ref<engine::Transform> UtilityData::playerTransform;
bool UtilityData::playedMultiplayer = false;
UtilityData::MatchType UtilityData::matchType = UtilityData::MatchType::Default;
int UtilityData::campaignTournament = 0;
int UtilityData::campaignSeries = 0;
int UtilityData::campaignEvent = 0;
int UtilityData::campaignCar = 0;

// These assignments must match the definitions above. A new static needs a line in both places, or
// a simulated restart would carry its old value over.
void UtilityData::ResetToStartValues() {
    raceTrack = 0;
    demoTrack = 0;
    difficultyRace = 1;
    difficultyDemo = 1;
    laps = 2;
    raceType = 0;
    freeDriveCar = 0;
    raceTrackName.clear();
    raceTrackNameScene.clear();
    demoTrackName.clear();
    demoTrackNameScene.clear();
    sceneMode = SceneMode::FreeDrive;
    freeDriveSceneTransition = false;
    playerTransform.reset();
    playedMultiplayer = false;
    matchType = MatchType::Default;
    campaignTournament = 0;
    campaignSeries = 0;
    campaignEvent = 0;
    campaignCar = 0;
}

WRK_ENUM_NAMED(UtilityData::SceneMode, "UtilityData.SceneMode") {
    // The text names are the serialised spelling of the values, so renaming one affects data that
    // uses it.
    e.Value("FreeDrive", UtilityData::SceneMode::FreeDrive);
    e.Value("Demolition", UtilityData::SceneMode::Demolition);
    e.Value("Racing", UtilityData::SceneMode::Racing);
}

WRK_ENUM_NAMED(UtilityData::MatchType, "UtilityData.MatchType") {
    e.Value("Default", UtilityData::MatchType::Default);
    e.Value("Campaign", UtilityData::MatchType::Campaign);
    e.Value("CampaignNoRewards", UtilityData::MatchType::CampaignNoRewards);
}

// No fields are registered because the state is static; the registration makes the type itself
// known.
WRK_TYPE(UtilityData) {}
