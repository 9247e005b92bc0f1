/*
 * Sets up advert pacing once, then decides after a level load whether to ask for an interstitial.
 * OnLevelLoaded does nothing until Init has run. The load count and the time of the last advert
 * carry over from one call to the next.
 */
#include "services/AdsManager.h"

#include "core/GameSession.h"
#include "core/UtilityData.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Random.h"

void AdsManager::Init() {
    if (setup) return;
    const auto root = GameSession::AppRoot();
    adTypes = (root && root->testBuild) ? None : (Interstitial | Rewarded);
    if (engine::Random::value() > 0.8f) {
        minSecondsBetweenInterstitials = 30.0f;
        sceneLoadsBeforeAdMin = 1;
        sceneLoadsBeforeAdMax = 1;
    }
    sceneLoadsBeforeAd = 0;
    loadCount = 1;
    // Thirty seconds before startup: with a gap of 60 the time check first passes 30 seconds into
    // the run, with a gap of 30 it passes from the start.
    lastAd = -30.0f;
    setup = true;
}

void AdsManager::OnLevelLoaded() {
    if (!setup || !(adTypes & Interstitial)) return;
    const std::string scene = engine::SceneManager::GetActiveScene().name();
    if (scene == "Logo") return;
    if (scene == "MainMenu") {
        // The main menu is held to neither the load count nor the time gap.
        if (!UtilityData::playedMultiplayer) return;
    } else if (!GameSession::IsSinglePlayer() || loadCount < sceneLoadsBeforeAd ||
               engine::Time::realtimeSinceStartup() - lastAd < minSecondsBetweenInterstitials) {
        loadCount += 1;
        return;
    }
    if (IsInterstitialAdReady()) {
        lastAd = engine::Time::realtimeSinceStartup();
        loadCount = 0;
        ShowInterstitialAd();
    }
}

// No advertising back end in this build: nothing is ever loaded.
bool AdsManager::IsInterstitialAdReady() const { return false; }
void AdsManager::ShowInterstitialAd() {}
bool AdsManager::IsRewardedAdReady() const { return false; }
void AdsManager::ShowRewardedAd() {}

WRK_TYPE(AdsManager) {
    t.Field("minSecondsBetweenInterstitials", &AdsManager::minSecondsBetweenInterstitials);
}
