#pragma once
// The core fixture (a started engine over the game's own resources, fresh data folders, core state reset) with
// the match state reset too, and small helpers to read the generated tracks.
#include "core/GamePrefabs.h"
#include "core/boot/CoreFixture.h"
#include "match/GameManagerBase.h"
#include "match/MatchHud.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"

#include <limits>
#include <string>
#include <vector>

namespace matchtest {

// A HUD that records what the managers show.
struct RecordingHud : MatchHud {
    std::vector<std::string> countdownTexts, messages;
    bool countdownShown = false, pauseButtonInteractable = true, pauseShown = false, menuOpen = false;
    int pauseCreated = 0, gameOverRank = 0, coins = 0, markers = 0;
    std::string carsLeft, lastLap;
    std::vector<RankingRow> rows;

    void ShowCountdownText(bool shown) override { countdownShown = shown; }
    void SetCountdownText(const std::string& t) override { countdownTexts.push_back(t); }
    void SetPauseButtonInteractable(bool on) override { pauseButtonInteractable = on; }
    void SetCarsLeftText(const std::string& t) override { carsLeft = t; }
    void SetLastLapText(const std::string& t) override { lastLap = t; }
    void CreatePause() override { ++pauseCreated; }
    void ShowPause(bool shown) override { pauseShown = shown; }
    void ShowGameOver(const std::string&, int rank, const std::string&, int, int) override { gameOverRank = rank; }
    void SetupRanking(int n) override { rows.assign(static_cast<std::size_t>(n), RankingRow()); }
    void SetRankingRow(int row, const RankingRow& r) override {
        if (row >= 0 && row < static_cast<int>(rows.size())) rows[static_cast<std::size_t>(row)] = r;
    }
    void AddMessage(const std::string& t, const engine::Color&, float, float) override { messages.push_back(t); }
    bool HasMarkers() const override { return true; }
    void AddMarker(engine::Transform*, const engine::Vector3&) override { ++markers; }
    void RemoveMarker(engine::Transform*) override { --markers; }
    void CollectedCoin(int amount) override { coins += amount; }
    bool ToggleMenu() override { return menuOpen = !menuOpen; }
};

class MatchFixture : public coretest::CoreFixture {
protected:
    void SetUp() override {
        coretest::CoreFixture::SetUp();
        engine::Time::SetFixedDeltaTime(0.02f);
        engine::Input::AttachToLoop();
    }
    void TearDown() override {
        MatchHud::Install(nullptr);
        coretest::CoreFixture::TearDown();
    }

    // Height of the ground under a point (a ray from `above` metres over it), or NaN when there is none.
    static float GroundBelow(const engine::Vector3& p, float above = 2.0f, float reach = 10.0f) {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(p + engine::Vector3(0, above, 0), engine::Vector3(0, -1, 0), hit, reach,
                                     1 << 0, engine::QueryTriggerInteraction::Ignore))
            return hit.point.y;
        return std::numeric_limits<float>::quiet_NaN();
    }
};

// The match rules alone: no HUD canvases in the scenes, so the recording HUD is the one installed, and a fixed
// seed for the spawning.
class RulesFixture : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        GamePrefabs* prefabs = GamePrefabs::I();
        prefabs->uiCanvasDemolition = prefabs->uiCanvasRacing = prefabs->uiCanvasFreedrive = nullptr;
        MatchHud::Install(&hud_);
        GameManagerBase::fixedSeed = 5;
    }
    void TearDown() override {
        GameManagerBase::fixedSeed.reset();
        MatchFixture::TearDown();
    }

    RecordingHud hud_;
};

}  // namespace matchtest
