#pragma once
// CrashParticlePool: the crash particles of a scene. Crashes raise them up to twenty times a second; the pool
// keeps each effect object once its time is up (switched off) and places it again for a later crash, instead of
// building one from its template every time and destroying it. A placed effect shows as a new one would: at the
// point, unturned, its bursts emitted afresh; it is switched off when its bursts have died out, at the latest
// after the lifetime it was placed with. The pool is a scene object, made on first use; the effects belong to
// the scene and go with it. Main thread only.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Template.h"
#include "platform/math/Vector3.h"

namespace engine {
class GameObject;
}

class CrashParticlePool : public engine::Behaviour {
public:
    // Effects kept at most; beyond that an effect is made and destroyed as without a pool.
    static constexpr std::size_t kMaxKept = 64;

    // The active scene's pool (made when it has none).
    static CrashParticlePool& I();

    // An effect of `source` at `at`, gone after at most `lifetime` seconds of game time.
    engine::GameObject* Spawn(const engine::TemplatePtr& source, const engine::Vector3& at, float lifetime);

    std::size_t kept() const { return kept_.size(); }

    void OnCreate() override;
    void OnUpdate() override;

private:
    struct Kept {
        const engine::Template* source;
        engine::Ref<engine::GameObject> object;
        double until;  // game time at which it is switched off
    };
    static double Place(engine::GameObject& effect, const engine::Vector3& at, float lifetime);
    std::vector<Kept> kept_;
    double nextDue_ = 0.0;  // the earliest `until` of the effects shown
};
