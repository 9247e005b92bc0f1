// The audio library's side of the car and damage seams: the wreck's death effect, the crash sounds and particles,
// the glass shatter, and the particle service the car parts take their emitter records from. Registered once at
// start-up; every call looks up the scene's objects afresh. Crash particles are kept by the scene's
// CrashParticlePool and placed again.
#include "audio/CarEffectsHooks.h"

#include "audio/AudioManager.h"
#include "audio/CarEffects.h"
#include "audio/CrashParticlePool.h"
#include "audio/ParticleManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Template.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Random.h"

namespace {

template <class T>
const T* Pick(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    return &v[std::size_t(engine::Random::Range(0, int(v.size())))];
}

engine::GameObject* Spawn(const engine::TemplatePtr* t, const engine::Vector3& at) {
    if (!t || !*t) return nullptr;
    return engine::Object::Instantiate(**t, at, engine::Quaternion::identity());
}

}  // namespace

void CarCrashEffects::CrashSound(const engine::Vector3& point, float minDistance, float maxDistance) {
    const CarEffects* fx = CarEffects::I();
    const engine::AudioClipPtr* clip = Pick(fx->crashAudio);
    if (!clip || !*clip) return;
    const float volume = engine::Random::Range(fx->crashVolume.x, fx->crashVolume.y);
    AudioManager::CreateOneShotSound(point, minDistance, maxDistance, volume, *clip);
}

void CarCrashEffects::CrashParticles(const engine::Vector3& point) {
    // Crashes come often: the scene keeps their effects and places them again.
    if (const engine::TemplatePtr* t = Pick(CarEffects::I()->crashParticles); t && *t)
        CrashParticlePool::I().Spawn(*t, point, 5.0f);
}

void CarCrashEffects::GlassShatter(const engine::Vector3& position) {
    if (engine::GameObject* g = Spawn(&CarEffects::I()->glassShatterPrefab, position)) engine::Object::Destroy(g, 2.0f);
}

void CarDeathEffects::SpawnDeathEffect(const engine::Vector3& position) {
    Spawn(Pick(CarEffects::I()->particlesDeath), position);
}

CarCrashEffects& CarCrashEffects::Instance() {
    static CarCrashEffects instance;
    return instance;
}

CarDeathEffects& CarDeathEffects::Instance() {
    static CarDeathEffects instance;
    return instance;
}

void InstallCarEffectsHooks() {
    CrashEffects::Install(&CarCrashEffects::Instance());
    VehicleHooks::SetEffects([]() -> VehicleEffectsHooks* { return &CarDeathEffects::Instance(); });
    VehicleHooks::SetParticles([]() -> ParticleService* { return ParticleManager::I(); });
}

namespace {
const bool installed = (InstallCarEffectsHooks(), true);
}  // namespace
