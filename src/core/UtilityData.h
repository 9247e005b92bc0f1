#pragma once
// UtilityData: the match hand-off record. The menus (or the campaign, or the online scene loader) write their
// choices here before a scene change; every match mode reads them. It is a component on the app root, but all
// of its state is process-wide: it lives from start to exit, survives every scene change and is never saved.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <string>

namespace engine { class Transform; }

class UtilityData : public engine::Behaviour {
public:
    enum class SceneMode : int { FreeDrive = 0, Demolition = 1, Racing = 2 };
    enum class MatchType : int { Default = 0, Campaign = 1, CampaignNoRewards = 2 };

    // In declaration order, with their values at application start.
    static int raceTrack;                 // position in Tracks.tracksRace
    static int demoTrack;                 // position in Tracks.tracksDemo
    static int difficultyRace;            // row of GameSettings.difficulties for races
    static int difficultyDemo;            // row of GameSettings.difficulties for demolition matches
    static int laps;
    static int raceType;                  // read only by the race set-up screen
    static int freeDriveCar;              // 0: the player's selected car
    static std::string raceTrackName;
    static std::string raceTrackNameScene;
    static std::string demoTrackName;
    static std::string demoTrackNameScene;
    static SceneMode sceneMode;
    static bool freeDriveSceneTransition; // cleared after every scene load; nothing sets it
    static engine::Ref<engine::Transform> playerTransform;  // the player's car in the running match
    static bool playedMultiplayer;        // the last scene change was made online (or by the online loader)
    static MatchType matchType;
    static int campaignTournament;
    static int campaignSeries;
    static int campaignEvent;
    static int campaignCar;               // CarData.saveID of the car chosen for the campaign event

    // After every scene load.
    static void OnLevelLoaded() { freeDriveSceneTransition = false; }

    static bool IsCampaignMatch() {
        return matchType == MatchType::Campaign || matchType == MatchType::CampaignNoRewards;
    }
    // Seed of the campaign spawn order: tournament x 100 + series x 10 + event.
    static int CampaignSpawnSeed() { return campaignTournament * 100 + campaignSeries * 10 + campaignEvent; }

    // Back to the values at application start (a simulated restart in tests).
    static void ResetToStartValues();
};
