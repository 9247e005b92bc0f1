#pragma once
// Tracks: the demolition tracks, the race tracks and the free-drive maps with their scenes, pictures, minimap
// data and unlock prices; the unlock rules of tracks, the length texts of races and the rewards that depend on a
// race track's length. One instance, loaded from "ScriptableObjects/Tracks" on first use.
#include "platform/engine/LoadableResource.h"
#include "platform/engine/Asset.h"
#include "platform/engine/SharedDataAsset.h"
#include "platform/engine/Template.h"
#include "platform/math/Math.h"

#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Tracks : public engine::DataAsset, public engine::SharedDataAsset<Tracks> {
public:
    struct TrackContainer {
        std::string name;        // display name; also part of the unlock key
        std::string sceneName;   // gameplay scene
        int indexGlobal = 0;     // written by the track-selection screen
        std::string image;       // sprite path
        std::string minimap;     // sprite path
        int minimapScale = 0;
        engine::Vector2 minimapOffset;
        int costUnlock = 0;      // 0 = free
        bool isNew = false;

        // The display name of sceneName (the app root's map-name table; the scene name when it lacks one).
        std::string SceneNameFormatted() const;
    };
    // The lazily loaded track model of a track ("Assets/Prefabs/Tracks_Demo/TrackDemo" or
    // "Assets/Prefabs/Tracks_Race/TrackRace" followed by the track's position in its list); Item() gives the
    // template, whose track component the track loader looks up.
    struct TrackModel : engine::LoadableResource<engine::Template> {
        std::string prefix;
        TrackModel() = default;
        explicit TrackModel(std::string p) : prefix(std::move(p)) {}
        std::string Path() const override { return prefix + std::to_string(index); }
    };
    struct TrackContainerDemo : TrackContainer {
        TrackModel track{"Assets/Prefabs/Tracks_Demo/TrackDemo"};
    };
    struct TrackContainerRace : TrackContainer {
        TrackModel track{"Assets/Prefabs/Tracks_Race/TrackRace"};
    };
    struct MapFreedrive {
        std::string name;
        std::string sceneName;
        int costUnlock = 0;
        std::string saveID;  // the map's unlock key is "Level" + saveID
        std::string image;
    };

    static constexpr int ModeDemolition = 0;
    static constexpr int ModeRace = 1;

    std::vector<TrackContainerDemo> tracksDemo;
    std::vector<TrackContainerRace> tracksRace;
    std::vector<MapFreedrive> mapsFreedrive;

    // ---- instance -------------------------------------------------------------------------------------------
    // I() is never none (an empty catalogue and a logged error when the asset is missing).
    static constexpr const char* kResourcePath = "ScriptableObjects/Tracks";
    static constexpr const char* kWhenMissing = "the track catalogue is empty";
    static void InitializeFromDefault();  // I()->Init()
    void Init();  // numbers every track model resource with its position in its list
    static void ClearLoads();
    void OnCreate() override { Init(); }

    // The track of a mode (0 demolition, 1 race) at a position; none outside the list or for another mode.
    const TrackContainer* GetTrack(int mode, int index) const;
    int TrackCount(int mode) const;

    // ---- scene display names -----------------------------------------------------------------------------
    // The display name of a scene from the app root's map-name table (Utility::mapNames), or the scene name
    // itself when the table lacks it. The table is filled with the game's scenes on first use when empty.
    static std::string GetMapName(const std::string& sceneName);
    static void FillMapNames();
    // Scene name -> display name (also reachable as Utility::mapNames).
    static std::map<std::string, std::string>& MapNames();

    // ---- unlocks -----------------------------------------------------------------------------------------
    // The unlock key of a track: the mode digit, "_" and the track's name ("1_Harbour Loop").
    static std::string TrackUnlockKey(int mode, const TrackContainer& track);
    // False when the track's costUnlock is 0; otherwise true unless its flag is set.
    static bool TrackLocked(int mode, const TrackContainer& track);
    static bool TrackLocked(int mode, int index);  // an index outside the list reads as locked
    static void TrackUnlock(int mode, const TrackContainer& track);
    static void TrackUnlock(int mode, int index);

    // ---- lengths and rewards -------------------------------------------------------------------------------
    // The race length in metres of race track i: the trackLength of the race route of its model. The race route
    // supplies it through SetTrackLengthSource once track models exist; until then (or for an index outside the
    // list) the length is 0.
    static float GetTrackLenghtInMetres(int i);
    // round(metres x laps / 100) / 10 in the general format, then "km": 12.3 km shows as "12.3km".
    static std::string GetTrackLenghtInKilometres(int i, int laps);
    static std::string KilometresText(float metres, int laps);
    // round(metres / 100) / 10 (halves to even).
    static float GetTrackRewardFactor(int i);
    static float RewardFactorFromMetres(float metres);
    // Places 1..3: round(((laps - 1) / 5 x a + b) x factor) with a = 2500/2000/1500, b = 1250/1000/750; else 0.
    static int GetCampaignGetRewardRace(int place, int laps, int track);
    static int CampaignRewardRace(int place, int laps, float factor);
    // Places 1..3: 3000 - 500 x place; else 0.
    static int GetCampaignGetRewardDemo(int place);

    using TrackLengthSource = std::function<float(int raceTrack)>;
    static void SetTrackLengthSource(TrackLengthSource source);
};
