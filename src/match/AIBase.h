#pragma once
// The computer drivers. AIBase copies its input fields into the car's controller after each frame step, so the
// decisions of one frame or physics step reach the controller at the start of the next frame.
#include "match/PlayerBase.h"

class AIBase : public PlayerBase {
public:
    void OnStart() override;   // the marker over the car
    void OnUpdate() override;  // the controller's frame step, then SetInputs
    virtual void SetInputs();
};
