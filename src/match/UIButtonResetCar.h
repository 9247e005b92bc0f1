#pragma once
// The two reset buttons of the match HUD. UIButtonResetCar puts the player's car upright where it is (the vehicle
// shows it when the car lies on its side or roof); UIButtonResetCarOnTrack puts it back on the route in a race
// or at the first start position in a demolition match (single-player races and demolition matches only).
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace engine { class GameObject; }

class UIButtonResetCar : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> btnReset;  // the button's object (this object when not set)

    static UIButtonResetCar* I();
    void OnCreate() override;
    // Shows or hides the button; nothing when it already is so.
    void ToggleButton(bool show);
    // The press handler: hides the button and resets the player's car upright.
    void ResetCar();
};

class UIButtonResetCarOnTrack : public engine::Behaviour {
public:
    void OnStart() override;
    // The press handler: the match manager's reset on the track, 2 m up.
    void ResetCarOnTrack();
};
