#pragma once
// ParticleBurst: a one-time burst (wreck explosion, glass shatter, crash sparks): on its first frame it emits
// `count` particles from the ParticleSystem on its object in random directions within a cone around up, then
// destroys its object once they have died out.
#include "platform/engine/Component.h"

class ParticleBurst : public engine::Behaviour {
public:
    int count = 20;
    float speedMin = 2.0f, speedMax = 6.0f;  // m/s
    float spread = 1.0f;                      // 0: straight up .. 1: any direction of the upper half
    float lifetimeMin = 0.5f, lifetimeMax = 1.2f;
    void OnStart() override;
};
