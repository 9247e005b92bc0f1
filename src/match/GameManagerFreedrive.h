#pragma once
// GameManagerFreedrive: a free-drive map. One invincible player car at the map's start, no countdown, no
// ranking, no end; the menu pauses. GameManagerTestDrive: a test scene with several catalogue cars side by side,
// all under the one local input.
#include <vector>

#include "match/GameManagerBase.h"
#include "vehicle/CarSettings.h"

class CarData;

class GameManagerFreedrive : public GameManagerBase {
public:
    engine::Ref<engine::Transform> spawnpoint;

    static GameManagerFreedrive* I();

    void OnSceneLoaded() override {}
    void OnCreate() override;  // keeps the match state the last match left
    void StartPre() override {}
    void StartMid() override;
    void StartPost() override {}
    void OnEscapeButton() override;
    void PauseGame(bool pause) override;
    // A coin the player drove through.
    void CollectedCoin(int amount);
};

class GameManagerTestDrive : public GameManagerBase {
public:
    engine::Ref<engine::Transform> spawnpoint;
    std::vector<int> cars;  // catalogue ids

    void OnStart() override;
    void SetupPlayer(engine::Transform* car) override;
    // The set-up every test-drive car gets: the catalogue's defaults but tyres 2 and the car's last engine.
    static CarSettingsVector TestDriveSettings(const CarData& data);
};
