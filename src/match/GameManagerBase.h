#pragma once
// GameManagerBase: the base of every match manager, reached through Instance. This first version holds what the
// app root calls: the scene-loaded notice after the loading screen went away, and pausing. The match modes and
// their steps come with the match issue.
#include "platform/engine/Component.h"

class GameManagerBase : public engine::Behaviour {
public:
    enum class State { WaitingForCountdown = 0, Countdown = 1, Playing = 2, GameOver = 3, Replay = 4 };
    static State state;

    // The match manager of the loaded scenes, or none.
    static GameManagerBase* Instance();

    // Called once the loading screen of the match scene is hidden.
    virtual void OnSceneLoaded() { ++sceneLoadedCalls; }
    virtual void PauseGame(bool paused) { this->paused = paused; }

    int sceneLoadedCalls = 0;
    bool paused = false;
};
