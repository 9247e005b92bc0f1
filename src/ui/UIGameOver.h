#pragma once
// UIGameOver: the result screen of a match: mode and track, place, time, rank text, the rewards counted up,
// the trophy, the ranking table, and the buttons replay, restart and main menu. Made from GamePrefabs.uiGameOver
// under the mode HUD. It fades in after one second of game time.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Widgets.h"

class UITextCounter;
class UIRanking;

class UIGameOver : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> txtGameModeTrack, txtPlace, txtTime, txtRank, txtRewardRank, txtRewardDmg;
    engine::Ref<engine::GameObject> goRewardDmg;
    engine::Ref<UITextCounter> txtMoney, txtMoneyTotal;
    engine::Ref<engine::ui::Button> btnReplay, btnRestart;
    engine::Ref<engine::ui::Image> imgTrophy;
    std::vector<std::string> trophies;  // sprite paths by place, first = 1st place
    engine::Ref<UIRanking> ranking;
    engine::TemplatePtr replayPrefab;
    engine::Ref<engine::GameObject> oReplay;

    static UIGameOver* Setup(const engine::Template& prefab, engine::Transform* canvas);
    void UpdateUI(const std::string& modeTrack, int rank, const std::string& time, int reward, int rewardDmg);

    void Replay();
    void LoadMainMenu();
    void LoadCurrentLevel();

    // "1st Place", "2nd Place", "3rd Place", otherwise the number followed by "th Place".
    static std::string RankText(int rank);

    // The replay installs how its controls are made, shown and started:
    // (template, parent, result screen, the controls made before or none) -> the controls' object.
    // None installed: the replay button is hidden.
    using ReplayStart = std::function<engine::GameObject*(const engine::TemplatePtr&, engine::Transform*,
                                                          engine::GameObject*, engine::GameObject*)>;
    static ReplayStart& ReplayEntry();

    void OnStart() override;

private:
    engine::Task FadeIn();
};
