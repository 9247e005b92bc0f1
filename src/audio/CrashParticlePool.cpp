/*
 * Keeps finished crash effects and plays them again instead of creating new ones. Spawn looks for
 * an inactive copy of the same template, Place restarts it and works out when it ends, and
 * OnUpdate switches it off at that time, which makes it available again. nextDue_ holds the
 * earliest end time, so frames before it skip the list.
 */
#include "audio/CrashParticlePool.h"

#include <algorithm>
#include <limits>

#include "audio/ParticleBurst.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/math/Quaternion.h"
#include "platform/render/ParticleSystem.h"

CrashParticlePool& CrashParticlePool::I() {
    if (CrashParticlePool* pool = engine::SceneInstance<CrashParticlePool>::Get()) return *pool;
    // OnCreate registers the new pool with the scene, so later calls find it.
    return *engine::GameObject::Create("Crash particles")->AddComponent<CrashParticlePool>();
}

void CrashParticlePool::OnCreate() { engine::SceneInstance<CrashParticlePool>::Set(this); }

// Puts the effect at the point and lets its bursts emit anew; returns the game time at which it is done.
double CrashParticlePool::Place(engine::GameObject& effect, const engine::Vector3& at, float lifetime) {
    effect.transform()->SetPositionAndRotation(at, engine::Quaternion::identity());
    effect.SetActive(true);
    float done = 0.0f;
    bool bursts = false;
    for (ParticleBurst* b : effect.GetComponentsInChildren<ParticleBurst>()) {
        b->kept = true;
        if (auto* ps = b->GetComponent<engine::ParticleSystem>()) ps->Clear();
        done = std::max(done, b->Emit());
        bursts = true;
    }
    // Bursts done after 1.2 s with a lifetime of 5 end at 1.2 s; bursts needing 8 s are cut at 5.
    // Without bursts the full lifetime applies.
    return engine::Time::timeAsDouble() + double(bursts ? std::min(done, lifetime) : lifetime);
}

engine::GameObject* CrashParticlePool::Spawn(const engine::TemplatePtr& source, const engine::Vector3& at,
                                            float lifetime) {
    if (!source) return nullptr;
    // Drops entries whose object is gone; the loop below relies on this when it uses the pointer
    // unchecked.
    std::erase_if(kept_, [](const Kept& k) { return !k.object.get(); });
    for (Kept& k : kept_) {
        engine::GameObject* effect = k.object.get();
        // An active copy is still playing, so overlapping crashes get separate objects.
        if (k.source != source.get() || effect->activeSelf()) continue;
        k.until = Place(*effect, at, lifetime);
        nextDue_ = std::min(nextDue_, k.until);
        return effect;
    }
    engine::GameObject* effect = engine::Object::Instantiate(*source, at, engine::Quaternion::identity());
    if (!effect) return nullptr;
    // With the pool full, the extra effect is destroyed after its lifetime and never reused.
    if (kept_.size() >= kMaxKept) {
        engine::Object::Destroy(effect, lifetime);
        return effect;
    }
    kept_.push_back({source.get(), engine::Ref<engine::GameObject>(effect), Place(*effect, at, lifetime)});
    nextDue_ = std::min(nextDue_, kept_.back().until);
    return effect;
}

void CrashParticlePool::OnUpdate() {
    const double now = engine::Time::timeAsDouble();
    // The small tolerance absorbs rounding in the sum of times.
    if (now + 1e-9 < nextDue_) return;
    // Starts from infinity and takes the minimum over effects still playing, so an idle pool
    // returns early until Spawn lowers it.
    nextDue_ = std::numeric_limits<double>::infinity();
    for (Kept& k : kept_) {
        engine::GameObject* effect = k.object.get();
        if (!effect || !effect->activeSelf()) continue;
        if (now + 1e-9 >= k.until) effect->SetActive(false);
        else nextDue_ = std::min(nextDue_, k.until);
    }
}

WRK_TYPE(CrashParticlePool) {}
