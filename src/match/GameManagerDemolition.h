#pragma once
// GameManagerDemolition: a single-player demolition match. The player's car and AI cars ram each other until one
// car is still running; the ranking fills from the bottom in the order the cars are wrecked, and the survivor
// takes first place. The match ends at the player's wreck (place = cars still running + 1) or when only the
// player is left (place 1); after that the others fight on and fill the rows above.
#include <string>

#include "match/GameManagerBase.h"

class GameManagerDemolition : public GameManagerBase {
public:
    bool playerSurvived = true;

    static GameManagerDemolition* I();

    void ResetCarOnTrack(float verticalOffset) override;
    int GetTrackId() override;
    int GetOpponentCount() override;
    void OnCreate() override;
    void StartPre() override;
    void StartMid() override;
    void DestroyedCar(engine::GameObject* car, bool player) override;
    void AddActiveCar(engine::Transform* car) override;
    void OnEscapeButton() override { PauseGame(true); }
    void SetupOpponent(engine::Transform* car, const Cars::AIRacer& racer) override;
    int GetBaseReward(int rank) override;
    void AddComputerDriver(engine::Transform* car) override;
    virtual void AddPlayerToRanking(const std::string& name, bool isPlayer, bool lastCar, engine::Transform* car);

private:
    void UpdateCarsLeft();
};
