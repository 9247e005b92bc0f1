#pragma once
// GameManagerRacing: a single-player circuit race. The player and AI opponents drive lapCount laps; cars cannot
// be wrecked; the race order is recomputed every frame from laps and route progress (a stable sort, so equal
// competitors keep their order); the player's finish ends the match, and the opponents race on.
#include <vector>

#include "match/GameManagerBase.h"
#include "match/MatchHud.h"

class CompetitorRace;

class GameManagerRacing : public GameManagerBase {
public:
    int lapCount = 1;
    engine::Ref<CompetitorRace> playerRaceCar;
    std::vector<engine::Ref<CompetitorRace>> raceCars;  // in race order

    static GameManagerRacing* I();

    void ResetCarOnTrack(float verticalOffset) override;
    int GetTrackId() override;
    int GetOpponentCount() override;
    void OnCreate() override;
    void StartPre() override;
    void StartMid() override;
    void StartPost() override;
    void AddActiveCar(engine::Transform* car) override;
    void ReplaceActiveCar(engine::Transform* oldCar, engine::Transform* newCar) override;
    void OnUpdate() override;
    void OnEscapeButton() override { PauseGame(true); }
    void SetupPlayer(engine::Transform* car) override;
    void SetupOpponent(engine::Transform* car, const Cars::AIRacer& racer) override;
    void OnCountdownEnd() override;
    void AddPlayerDealtDamage(float) override {}
    int GetBaseReward(int rank) override;
    void AddComputerDriver(engine::Transform* car) override;
    virtual void LapCompleted(CompetitorRace& r);
    virtual void FinishedRace(CompetitorRace& r);

    void CalculateRacePositions();
    // What the race HUD shows of the player's competitor; reported to MatchHud::SetRaceStatus every frame of the
    // race once the countdown has begun.
    MatchHud::RaceStatus RaceStatus() const;
};
