#pragma once
// AddGameManager: in race and demolition scenes, adds the match manager of the hand-off record's scene mode when
// the scene is created (free-drive maps bring their own manager).
#include "platform/engine/Component.h"

class AddGameManager : public engine::Behaviour {
public:
    void OnCreate() override;
};
