#pragma once
// UIHudCanvas: the HUD canvas of a match scene (GamePrefabs.uiCanvasDemolition, uiCanvasRacing,
// uiCanvasFreedrive). It is what the match managers (MatchHud), the damage code (DamageHud) and the car
// (VehicleHudHooks) talk to: it installs itself when created and forwards each call to the HUD element that owns
// it (mode HUD, player HUD with dashboard and damage panel, pause overlay, result screen, ranking, feed, markers,
// radar, free-drive menu, reset button).
#include "damage/DamageHooks.h"
#include "match/MatchHud.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "vehicle/VehicleHooks.h"

class UIPause;
class UIGameOver;
class UIIngameBase;
class UIIngameFreedrive;

class UIHudCanvas : public engine::Behaviour, public MatchHud, public DamageHud, public VehicleHudHooks {
public:
    engine::Ref<UIIngameBase> ingame;
    engine::Ref<UIIngameFreedrive> freedrive;

    void OnCreate() override;
    void OnDestroyed() override;

    void ShowCountdownText(bool shown) override;
    void SetCountdownText(const std::string& text) override;
    void HideFadeIn() override;
    void SetPauseButtonInteractable(bool interactable) override;
    void HideIngameMenu() override;
    void SetCarsLeftText(const std::string& text) override;
    void SetLastLapText(const std::string& text) override;
    void SetRaceStatus(const RaceStatus& status) override;
    void SetupPlayer(Kyvo_CarControllerV3* car) override;
    void DisablePlayer() override;
    void CreatePause() override;
    void ShowPause(bool shown) override;
    void ShowGameOver(const std::string& modeText, int rank, const std::string& time, int baseReward,
                      int damageReward) override;
    void SetupRanking(int rows) override;
    void SetRankingRow(int row, const RankingRow& content) override;
    void AddMessage(const std::string& text, const engine::Color& color, float duration, float zoom) override;
    bool HasMarkers() const override;
    void AddMarker(engine::Transform* car, const engine::Vector3& offset) override;
    void RemoveMarker(engine::Transform* car) override;
    void MinimapAddCar(engine::Transform* car) override;
    void MinimapSetPlayer(engine::Transform* car) override;
    void MinimapToggle(bool shown) override;
    void CollectedCoin(int amount) override;
    bool UnlockPanelShowing() const override;
    void CloseUnlockPanel() override;
    bool ToggleMenu() override;

    // What the damage code and the car report of the player's car.
    void BodyIconColor(const engine::Color& target, bool flash, const engine::Color& flashColor) override;
    void DamagedPart(CarPart& part, bool flash) override;
    void TrailerDamaged(CarTrailer& trailer, bool flash) override;
    void ToggleResetButton(bool show) override;
    void SetMinimapIconColor(engine::GameObject& car, const engine::Color& color) override;
    void RemovePlayerIcon(engine::GameObject& car) override;

    UIPause* pause() const { return pause_.get(); }
    UIGameOver* gameOver() const { return gameOver_.get(); }

private:
    engine::Ref<UIPause> pause_;
    engine::Ref<UIGameOver> gameOver_;
};
