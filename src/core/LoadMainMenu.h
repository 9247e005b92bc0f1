#pragma once
// LoadMainMenu: the boot sequence of the first scene ("Logo"). On its first frame it runs, one step per frame
// end: open the save store; create and initialise the app root (when initUtilityPrefab is set); open the asset
// bundles; then, after loadAfter seconds, load the main menu and try the silent games-service sign-in.
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"

class LoadMainMenu : public engine::Behaviour {
public:
    float loadAfter = 1.0f;
    bool initUtilityPrefab = false;

    void OnStart() override;

    // The step the boot has reached (tests): 0 not started, 1 save store open, 2 app root ready (or skipped),
    // 3 bundles open, 4 main menu requested.
    int bootStep = 0;

private:
    engine::Task Boot();
};
