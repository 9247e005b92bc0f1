#pragma once
// ParticleBurst: a one-time burst (wreck explosion, glass shatter, crash sparks): on its first frame it emits
// `count` particles from the ParticleSystem on its object in random directions within a cone around up, then
// destroys its object once they have died out. A burst whose object a pool keeps (`kept`, set before its first
// frame) emits only when the pool calls Emit and leaves its object to the pool.
#include "platform/engine/Component.h"

class ParticleBurst : public engine::Behaviour {
public:
    int count = 20;
    float speedMin = 2.0f, speedMax = 6.0f;  // m/s
    float spread = 1.0f;                      // 0: straight up .. 1: any direction of the upper half
    float lifetimeMin = 0.5f, lifetimeMax = 1.2f;
    bool kept = false;
    // Emits the burst at the object's position; returns the seconds until its last particle has died out.
    float Emit();
    void OnStart() override;
};
