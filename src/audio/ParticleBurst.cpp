/*
 * Emits a burst of particles in an upward cone and reports how long it lasts, which OnStart uses
 * to time the destruction of the object.
 */
#include "audio/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Random.h"
#include "platform/render/ParticleSystem.h"

void ParticleBurst::OnStart() {
    if (kept) return;
    if (!GetComponent<engine::ParticleSystem>()) return;
    // The burst is emitted while the argument is evaluated, and its result becomes the delay.
    // Without a particle system the object is left in place.
    engine::Object::Destroy(gameObject(), Emit());
}

float ParticleBurst::Emit() {
    auto* ps = GetComponent<engine::ParticleSystem>();
    if (!ps) return 0.0f;
    const engine::Vector3 at = transform()->position();
    const engine::Color32 colour(ps->startColor);
    float longest = 0.0f;
    for (int i = 0; i < count; ++i) {
        engine::Vector3 dir = engine::Random::onUnitSphere();
        // Mirroring y folds the sphere onto its upper half. The blend then narrows it: a
        // horizontal direction with spread 0.5 ends up 45 degrees above the ground.
        dir.y = std::abs(dir.y);
        dir = (engine::Vector3::up() * (1.0f - spread) + dir * spread).normalized();
        if (dir.sqrMagnitude() == 0.0f) dir = engine::Vector3::up();
        engine::ParticleEmitParams e;
        e.position = at;
        e.velocity = dir * engine::Random::Range(speedMin, speedMax);
        e.startLifetime = engine::Random::Range(lifetimeMin, lifetimeMax);
        e.startColor = colour;
        e.randomSeed = std::uint32_t(engine::Random::Range(0, 9999));
        longest = std::max(longest, e.startLifetime);
        ps->Emit(e);
    }
    // The margin keeps the object until just after the longest-lived particle; a count of 0 still
    // gives 0.1.
    return longest + 0.1f;
}

WRK_TYPE(ParticleBurst) {
    t.Field("count", &ParticleBurst::count)
        .Field("speedMin", &ParticleBurst::speedMin)
        .Field("speedMax", &ParticleBurst::speedMax)
        .Field("spread", &ParticleBurst::spread)
        .Field("lifetimeMin", &ParticleBurst::lifetimeMin)
        .Field("lifetimeMax", &ParticleBurst::lifetimeMax);
}
