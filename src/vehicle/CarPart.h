#pragma once
// CarPart: the base of a car's damageable parts (the engine, the four wheels, extra bolted-on parts, hinged
// panels). Each has a health of its own and an oriented box; the damage pass hits the parts whose boxes hold a
// contact point, and the body deformer reports every dent to the part on the dented panel. The kinds live with
// the damage code, except the wheel (Kyvo_WheelCollider).
//
// The virtual operations, in this order: Collision, OnCarCollision, the start-up (PartStart, run on the part's
// first frame) and Hit. A kind that overrides one may call the base version first.
#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"

class CarPart : public engine::Behaviour {
public:
    // Which HUD damage icon the part belongs to.
    enum class Part { Body = 0, Engine = 1, Wheel_FL = 2, Wheel_FR = 3, Wheel_RL = 4, Wheel_RR = 5, Other = 6 };

    Part part = Part::Body;
    float maxHealth = 100.0f;
    float currentHealth = 100.0f;   // 0..maxHealth; set to maxHealth when the part starts
    engine::Vector3 boxCenter;      // kept with the template; the box test centres the box on the part's origin
    engine::Vector3 boxSizeHalf;    // half extents of the box in the part's local frame (m)
    engine::Vector3 relCarCenterOffset;  // engine part: world offset from the part to the car's root

    // A dent whose contact lies within the part's panel group (dent amount, world point, world normal).
    virtual void Collision(float /*damage*/, const engine::Vector3& /*point*/, const engine::Vector3& /*normal*/) {}
    // Every dent of the part's panel group, wherever it lies.
    virtual void OnCarCollision(float /*damage*/, const engine::Vector3& /*point*/, const engine::Vector3& /*normal*/) {}
    // The start-up, on the part's first frame: full health.
    virtual void PartStart();
    // Damage from the damage pass: health falls by `damage`, kept within 0..maxHealth.
    virtual void Hit(float damage, bool isPlayer);

    // The first-frame hook runs the start-up; kinds override PartStart, not this.
    void OnStart() final { PartStart(); }
};
