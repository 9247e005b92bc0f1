/*
 * Builds the result screen, fills in its figures and routes its buttons. Setup places the prefab
 * and hides the buttons and the reward row that do not apply, UpdateUI writes the texts and sets
 * the money counters, and OnStart starts the fade. The replay is reached only through the function
 * held by ReplayEntry, which must be installed before Setup for the replay button to stay visible.
 * The button methods hide the screen before they hand over.
 */
#include "ui/UIGameOver.h"

#include <algorithm>

#include "core/Serialization.h"
#include "core/Utility.h"
#include "core/UtilityData.h"
#include "match/GameManagerBase.h"
#include "platform/engine/TypeRegistry.h"
#include "ui/UIPause.h"
#include "ui/UIRanking.h"
#include "ui/UITextCounter.h"

using engine::GameObject;

// The static inside the function is created at first use and shared by all screens; returning a
// reference lets a caller install or clear the function.
UIGameOver::ReplayStart& UIGameOver::ReplayEntry() {
    static ReplayStart entry;
    return entry;
}

std::string UIGameOver::RankText(int rank) {
    switch (rank) {
        case 1: return "1st Place";
        case 2: return "2nd Place";
        case 3: return "3rd Place";
        default: return std::to_string(rank) + "th Place";
    }
}

// Returns null when the prefab could not be placed or carries no UIGameOver, so the result needs a
// check before UpdateUI is called on it.
UIGameOver* UIGameOver::Setup(const engine::Template& prefab, engine::Transform* canvas) {
    GameObject* go = PlaceScreen(prefab, canvas);
    auto* g = go ? go->GetComponent<UIGameOver>() : nullptr;
    if (!g) return nullptr;
    if (!Utility::IsSinglePlayer()) {
        if (auto* b = g->btnReplay.get()) b->gameObject()->SetActive(false);
        if (auto* b = g->btnRestart.get()) b->gameObject()->SetActive(false);
    }
    if (auto* b = g->btnReplay.get(); b && !ReplayEntry()) b->gameObject()->SetActive(false);
    if (GameObject* d = g->goRewardDmg.get()) d->SetActive(UtilityData::sceneMode == UtilityData::SceneMode::Demolition);
    return g;
}

void UIGameOver::UpdateUI(const std::string& modeTrack, int rank, const std::string& time, int reward, int rewardDmg) {
    if (auto* t = txtGameModeTrack.get()) t->text = modeTrack;
    if (auto* t = txtPlace.get()) t->text = std::to_string(rank) + ".";
    if (auto* t = txtTime.get()) t->text = time;
    if (auto* t = txtRank.get()) t->text = RankText(rank);
    if (auto* t = txtRewardRank.get()) t->text = std::to_string(reward);
    if (auto* t = txtRewardDmg.get()) t->text = std::to_string(rewardDmg);
    if (auto* img = imgTrophy.get()) {
        if (trophies.empty()) {
            img->gameObject()->SetActive(false);  // nothing to show rather than a picture past the list
        } else {
            const int n = static_cast<int>(trophies.size());
            // Places past the list show its last picture: with 3 trophies, rank 5 is clamped to 3
            // and takes index 2.
            img->sprite = trophies[static_cast<size_t>(std::clamp(rank, 1, n) - 1)];
        }
    }
    const int money = Serialization::GetMoney();
    if (auto* c = txtMoney.get()) c->SetTarget(reward + rewardDmg, 250.0f, false);
    // The saved money is taken to hold both rewards already, so the start is found by subtracting
    // them: 1500 saved with rewards of 300 and 200 gives 1000 to 1500.
    if (auto* c = txtMoneyTotal.get()) c->SetTarget(money - reward - rewardDmg, money, 250.0f, false);
}

void UIGameOver::OnStart() { StartCoroutine(FadeIn()); }

engine::Task UIGameOver::FadeIn() {
    auto* group = GetComponent<engine::ui::CanvasGroup>();
    if (group) {
        group->alpha = 0.0f;
        group->interactable = false;
    }
    co_await engine::WaitForSeconds{1.0f};
    // Fetched anew because the component may have gone during the wait, and the earlier pointer
    // would then dangle.
    if ((group = GetComponent<engine::ui::CanvasGroup>())) {
        group->alpha = 1.0f;
        group->interactable = true;
    }
}

void UIGameOver::Replay() {
    auto& entry = ReplayEntry();
    if (!entry) return;
    gameObject()->SetActive(false);
    // The controls made earlier are handed back in, and the result is kept for the next replay.
    oReplay = engine::Ref<GameObject>(entry(replayPrefab, transform()->parent(), gameObject(), oReplay.get()));
}

void UIGameOver::LoadMainMenu() {
    gameObject()->SetActive(false);
    Utility::LoadMainMenu();
}

void UIGameOver::LoadCurrentLevel() {
    gameObject()->SetActive(false);
    // CampaignNoRewards survives a restart; any other match type restarts as Default.
    const auto type = UtilityData::matchType == UtilityData::MatchType::CampaignNoRewards
                          ? UtilityData::MatchType::CampaignNoRewards
                          : UtilityData::MatchType::Default;
    Utility::LoadLevel(Utility::GetSceneName(), type, true);
}

WRK_TYPE(UIGameOver) {
    t.Field("txtGameModeTrack", &UIGameOver::txtGameModeTrack)
        .Field("txtPlace", &UIGameOver::txtPlace)
        .Field("txtTime", &UIGameOver::txtTime)
        .Field("txtRank", &UIGameOver::txtRank)
        .Field("txtRewardRank", &UIGameOver::txtRewardRank)
        .Field("txtRewardDmg", &UIGameOver::txtRewardDmg)
        .Field("goRewardDmg", &UIGameOver::goRewardDmg)
        .Field("txtMoney", &UIGameOver::txtMoney)
        .Field("txtMoneyTotal", &UIGameOver::txtMoneyTotal)
        .Field("btnReplay", &UIGameOver::btnReplay)
        .Field("btnRestart", &UIGameOver::btnRestart)
        .Field("imgTrophy", &UIGameOver::imgTrophy)
        .Field("trophies", &UIGameOver::trophies)
        .Field("ranking", &UIGameOver::ranking)
        .Field("replayPrefab", &UIGameOver::replayPrefab);
    t.Handler("Replay", &UIGameOver::Replay)
        .Handler("LoadMainMenu", &UIGameOver::LoadMainMenu)
        .Handler("LoadCurrentLevel", &UIGameOver::LoadCurrentLevel);
}
