#pragma once
// The audio library plugs its effects into the car and damage seams: CrashEffects (crash one-shots, crash
// particles, glass shatter from CarEffects), the wreck's death effect (VehicleHooks::SetEffects) and the particle
// service (VehicleHooks::SetParticles -> ParticleManager::I()). InstallCarEffectsHooks runs at start-up; tests
// that reset the seams call it again.
#include "damage/DamageHooks.h"
#include "vehicle/VehicleHooks.h"

class CarCrashEffects : public CrashEffects {
public:
    void CrashSound(const engine::Vector3& point, float minDistance, float maxDistance) override;
    void CrashParticles(const engine::Vector3& point) override;
    void GlassShatter(const engine::Vector3& position) override;
    static CarCrashEffects& Instance();
};

class CarDeathEffects : public VehicleEffectsHooks {
public:
    // A random entry of CarEffects::particlesDeath at the position, no rotation.
    void SpawnDeathEffect(const engine::Vector3& position) override;
    static CarDeathEffects& Instance();
};

void InstallCarEffectsHooks();
