#pragma once
// MatchHud: what the match managers ask of the in-match screens (the mode HUD with its countdown, pause button
// and in-match menu, the player's dashboard, the pause overlay, the result screen with its ranking, the message
// feed, the car markers and the radar, and the free-drive menu). The managers call MatchHud::Get() at the moments
// the match rules name; the HUD canvas of the scene installs its implementation when it is created and removes it
// when it goes away. Without one, the null HUD below answers: every call does nothing and every question reads
// "not there", so a match runs the same with or without screens (headless tests, servers).
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace engine { class Transform; }
class Kyvo_CarControllerV3;

class MatchHud {
public:
    struct RankingRow {
        std::string name;     // driver name, "-" for an empty row
        std::string carName;  // the car's display name, empty without a car
        std::string status;   // "Running", "Wrecked", "-", or in races the finish time or "Racing"
        bool isPlayer = false;
    };

    virtual ~MatchHud() = default;

    // ---- the mode HUD (countdown, fade-in image, pause button, in-match menu) ------------------------------
    virtual void ShowCountdownText(bool /*shown*/) {}
    virtual void SetCountdownText(const std::string& /*text*/) {}
    virtual void HideFadeIn() {}
    virtual void SetPauseButtonInteractable(bool /*interactable*/) {}
    virtual void HideIngameMenu() {}
    // Demolition: "Cars: " followed by the cars still running. Races: the last lap's time ("" before lap 2).
    virtual void SetCarsLeftText(const std::string& /*text*/) {}
    virtual void SetLastLapText(const std::string& /*text*/) {}

    // What the race HUD shows; the race manager reports it every frame while a race runs.
    struct RaceStatus {
        bool hasPlayer = false;  // the race has a player competitor (without one the texts stay as they are)
        int position = 0;        // 1-based
        int activeCars = 0;
        int lap = 0, laps = 0;
        float totalTime = 0.0f, lapTime = 0.0f;  // seconds
        float progress = 0.0f;   // race progress, 0..100
    };
    virtual void SetRaceStatus(const RaceStatus& /*status*/) {}

    // ---- the player's dashboard ------------------------------------------------------------------------------
    virtual void SetupPlayer(Kyvo_CarControllerV3* /*car*/) {}
    virtual void DisablePlayer() {}

    // ---- pause overlay (created once, on the first pause request, then shown and hidden) ----------------------
    virtual void CreatePause() {}
    virtual void ShowPause(bool /*shown*/) {}

    // ---- result screen -------------------------------------------------------------------------------------
    // modeText is "Demolition\n<track>", "Racing\n<track>" or ""; time is already formatted.
    virtual void ShowGameOver(const std::string& /*modeText*/, int /*rank*/, const std::string& /*time*/, int /*baseReward*/,
                              int /*damageReward*/) {}
    virtual void SetupRanking(int /*rows*/) {}
    virtual void SetRankingRow(int /*row*/, const RankingRow& /*content*/) {}

    // ---- message feed, markers over the opponents, radar ------------------------------------------------------
    virtual void AddMessage(const std::string& /*text*/, const engine::Color& /*color*/, float /*duration*/, float /*zoom*/) {}
    virtual bool HasMarkers() const { return false; }
    virtual void AddMarker(engine::Transform* /*car*/, const engine::Vector3& /*offset*/) {}
    virtual void RemoveMarker(engine::Transform* /*car*/) {}
    virtual void MinimapAddCar(engine::Transform* /*car*/) {}
    virtual void MinimapSetPlayer(engine::Transform* /*car*/) {}
    virtual void MinimapToggle(bool /*shown*/) {}

    // ---- free-drive menu ------------------------------------------------------------------------------------
    virtual void CollectedCoin(int /*amount*/) {}
    virtual bool UnlockPanelShowing() const { return false; }
    virtual void CloseUnlockPanel() {}
    // Opens the menu when closed and closes it when open; returns whether it is open now.
    virtual bool ToggleMenu() { return false; }

    // ---- installation ----------------------------------------------------------------------------------------
    // The installed HUD, or the null one.
    static MatchHud& Get();
    // Installs a HUD (the scene's canvas, at creation). Uninstall removes it only when it is the installed one
    // (call it from the implementation's destroy hook).
    static void Install(MatchHud* hud);
    static void Uninstall(MatchHud* hud);
};
