#pragma once
// GarageShowroom: the garage behind the main menu. On its first frame it puts the player's selected car on the
// showroom floor at its own place (held still: a kinematic body and no driver), with the catalogue's handling
// applied as in a match, and points the garage camera at it. Once the car's parts are assembled, the car is
// lowered or raised so that its lowest point (the tyres) rests on the floor at this object's height.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

class GarageCamera;

class GarageShowroom : public engine::Behaviour {
public:
    engine::Ref<GarageCamera> cam;  // the scene's garage camera when not set
    engine::Ref<engine::GameObject> car;  // the car on show

    static GarageShowroom* I();
    void OnStart() override;
    // Shows a catalogue car instead of the one on show; false (and nothing shown) for an id the catalogue lacks.
    bool Show(int carId);
    void OnLateUpdate() override;

private:
    int fitFrames_ = 0;  // late steps left in which the car is set onto the floor
};
