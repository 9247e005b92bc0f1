#pragma once
// AdsManager: the advert manager on the app root. It decides when an interstitial may be shown after a scene
// load (pacing) and asks its back end whether an advert is ready. This build has no advertising back end: no
// advert is ever ready, so the pacing runs and counts but never shows anything.
#include "platform/engine/Component.h"

class AdsManager : public engine::Behaviour {
public:
    enum AdType { None = 0, Interstitial = 1, Rewarded = 2 };

    int adTypes = Interstitial | Rewarded;
    float minSecondsBetweenInterstitials = 60.0f;
    int sceneLoadsBeforeAdMin = 60;
    int sceneLoadsBeforeAdMax = 60;
    int sceneLoadsBeforeAd = 0;
    int loadCount = 0;
    float lastAd = 0.0f;
    bool setup = false;

    void OnStart() override { Init(); }
    void Init();
    // Interstitial pacing after every scene load (called by the app root).
    void OnLevelLoaded();

    bool IsInterstitialAdReady() const;
    void ShowInterstitialAd();
    bool IsRewardedAdReady() const;
    void ShowRewardedAd();
};
