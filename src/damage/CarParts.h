#pragma once
// The damageable part kinds that carry no hinge: extra bolted-on parts and the engine (CarPart in the vehicle
// library is their base; the wheel kind is Kyvo_WheelCollider there, the hinged panels are CarPartHingeJoint).
#include "platform/engine/Coroutine.h"
#include "vehicle/CarPart.h"

// An extra part (bumper, bar, spoiler ...): registered with its car's CarCollision, so every damaging contact
// of the car hits it; at zero health it breaks off at the end of the frame as a free body and is destroyed 10 s
// later.
class CarPartAdditional : public CarPart {
public:
    bool dynamic = false;  // broken off

    void PartStart() override;
    void Hit(float damage, bool isPlayer) override;
    void OnDestroyed() override;

private:
    engine::Task BreakOff();
};

// The engine: reports its hits to the player's HUD (flashing for a hit above 1).
class CarPartEngine : public CarPart {
public:
    void PartStart() override;
    void Hit(float damage, bool isPlayer) override;
};
