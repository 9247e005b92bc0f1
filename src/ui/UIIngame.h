#pragma once
// The mode HUDs of a match: the countdown text, the fade-in image, the pause button and the in-match menu
// (UIIngameBase), the race texts (UIIngameRacing: position, lap, times, progress) and the derby's cars-left
// text (UIIngameDemolition). The managers write the countdown, the fade and "Cars: n"; the race HUD refreshes
// its texts from the race status the race manager reports every frame.
#include <string>

#include "match/MatchHud.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Widgets.h"

class UIIngameBase : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> txtCountdown;
    engine::Ref<engine::ui::Image> imgFadeIn;
    engine::Ref<engine::ui::Button> btnPause;
    engine::Ref<engine::GameObject> menuIngame;

    static UIIngameBase* Instance();
    // The pause button's handler: asks the match to pause.
    void Pause();
    void OnStart() override;
};

class UIIngameRacing : public UIIngameBase {
public:
    engine::Ref<engine::ui::Text> txtPosition, txtLap, txtTimeTotal, txtTimeLap, txtTimeLapLast, txtProgress;
    float nu = 0.0f;  // real time of the next refresh of the slow texts

    // The race manager's report of this frame (MatchHud::SetRaceStatus).
    MatchHud::RaceStatus status;

    static UIIngameRacing* I();
    void OnStart() override;
    // After the frame's updates, so the texts show this frame's race clock.
    void OnLateUpdate() override;
};

class UIIngameDemolition : public UIIngameBase {
public:
    engine::Ref<engine::ui::Text> txtCarsLeft;
    static UIIngameDemolition* I();
};
