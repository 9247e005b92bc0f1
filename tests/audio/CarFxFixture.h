#pragma once
// The match fixture for the car effects checks: the managers' rules without HUD canvases (a recording HUD), a
// fixed seed, scripted input, and the player's car on a free-drive map.
#include <memory>
#include <string>

#include "MatchFixture.h"
#include "core/GamePrefabs.h"
#include "core/Tracks.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/GameManagerBase.h"
#include "platform/input/ScriptedInput.h"
#include "vehicle/Kyvo_CarControllerV3.h"

namespace audiotest {

class CarFxFixture : public matchtest::RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        input_ = std::make_unique<engine::ScriptedInput>();
    }
    void TearDown() override {
        input_.reset();
        RulesFixture::TearDown();
    }

    // The player's car on a free-drive map (the first one by default), its engine running.
    Kyvo_CarControllerV3* Drive(const std::string& map = "") {
        UtilityData::sceneMode = UtilityData::SceneMode::FreeDrive;
        Utility::LoadLevel(map.empty() ? Tracks::I()->mapsFreedrive[0].sceneName : map, UtilityData::MatchType::Default,
                           false);
        StepUntil([] { return GameManagerBase::Instance() && GameManagerBase::Instance()->playerCarTransform(); });
        GameManagerBase* gm = GameManagerBase::Instance();
        if (!gm || !gm->playerCarTransform()) return nullptr;
        auto* car = gm->playerCarTransform()->gameObject()->GetComponent<Kyvo_CarControllerV3>();
        if (car) StepUntil([car] { return car->engineRunning; }, 3.0);
        return car;
    }

    std::unique_ptr<engine::ScriptedInput> input_;
};

}  // namespace audiotest
