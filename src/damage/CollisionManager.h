#pragma once
// CollisionManager: the scene's collision queue and damage pass.
//
// Each car's CarCollision queues its new contacts here (AddCollision). Two cars that hit each other in one
// physics step make one pair entry under the unordered pair of their root ids; a contact with anything else is a
// one-sided entry of the reporting car. At the next physics step the pass (OnFixedUpdate; the manager is a scene
// object, created before the cars, so it runs before their step hooks and sees the speeds from before the
// crash) turns every entry, in insertion order, into damage on both cars' health and parts, the player's
// dealt-damage score, crash sounds and particles (under cooldowns) and replay collision events, then empties the
// queue. A receiver destroyed between its contact and the pass is skipped. Main thread only.
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Collision.h"

namespace engine {
class GameObject;
}
class CarCollision;

class CollisionManager : public engine::Behaviour {
public:
    struct DamageMultiplier {
        int layer = 0;
        float multiplier = 1.0f;
    };
    // The unordered pair of the two root objects' instance ids (t1 the smaller).
    struct CustomCollisionID {
        int t1 = 0, t2 = 0;
        CustomCollisionID() = default;
        CustomCollisionID(int a, int b);
        bool operator==(const CustomCollisionID& o) const { return t1 == o.t1 && t2 == o.t2; }
    };
    struct CustomCollision {
        engine::Ref<CarCollision> cc1;                 // the car that reported first in this step
        engine::Ref<CarCollision> cc2;                 // the other car, once it reported the same crash
        engine::Ref<engine::GameObject> g1;            // one-sided: what cc1 hit
        std::vector<engine::ContactPoint> contacts;    // what cc1 received
        std::vector<engine::ContactPoint> contacts2;   // what cc2 received (not read by the pass)
        bool c = false;                                // a pair of cars
    };

    // Relative speed (m/s) a contact must exceed to damage.
    static constexpr float kDamageSpeed = 6.0f;
    // Damage per (m/s)^2 of the other car's (or the own car's, one-sided) speed.
    static constexpr float kDamagePerSpeedSquared = 0.01f;

    float defaultMultiplier = 0.2f;
    std::vector<DamageMultiplier> damageMultipliers;
    std::vector<std::pair<CustomCollisionID, CustomCollision>> collisions;  // insertion order
    float minForceCrashSound = 6.0f;
    float minForceCrashParticles = 6.0f;
    float crashSoundCooldown = 0.0f;
    float crashParticleCooldown = 0.0f;
    float cooldownCrashSound = 0.1f;
    float cooldownCrashParticles = 0.05f;

    // The scene's manager (found on first use and whenever the cached one is gone), or none.
    static CollisionManager* I();

    void OnFixedUpdate() override;
    void OnUpdate() override;

    void AddCollision(const engine::Collision& c, CarCollision& cc);
    float GetMultiplier(int layer);
    // Crash particles at a point (through the crash effects seam).
    static void CollisionParticles(const engine::Vector3& point);

    // The damage pass over the queue (the physics-step hook calls it).
    void ProcessCollisions();

    // Score weights (w1, w2) of a pair from the two cars' velocities and frames.
    static std::pair<float, float> ScoreWeights(const engine::Vector3& v1, const engine::Vector3& v2,
                                                const engine::Vector3& p, const engine::Vector3& q);

private:
    std::vector<std::pair<int, float>> dmgMultipliers_;
    bool multipliersBuilt_ = false;
};
