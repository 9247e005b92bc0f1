/*
 * Gathers the contacts that cars report, merges both cars' reports of one crash, and turns the
 * result into damage, score, sound, particles and replay events. AddCollision queues entries under
 * a key made of the two root ids, and OnFixedUpdate empties the queue, reading the speeds from the
 * cars' lastCollision and lastVelocity. The sound and particle cooldowns are shared by all crashes
 * and run down in OnUpdate.
 */
#include "damage/CollisionManager.h"

#include <algorithm>
#include <cmath>

#include "core/Utility.h"
#include "damage/CarAccess.h"
#include "damage/CarCollision.h"
#include "damage/DamageHooks.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/io/Log.h"
#include "vehicle/CarComponents.h"
#include "platform/engine/Profile.h"

using namespace engine;

namespace {
Ref<CollisionManager> g_instance;

bool IsPlayerCar(const CarCollision& cc) { return cc.IsPlayer(); }

}  // namespace

// Sorting the ids makes the key independent of who reports: (7, 3) and (3, 7) both become 3 and 7.
// Equal ids mean a car touching its own root; that is logged and the key is still made.
CollisionManager::CustomCollisionID::CustomCollisionID(int a, int b) : t1(std::min(a, b)), t2(std::max(a, b)) {
    if (a == b) Log::Error("wat");
}

CollisionManager* CollisionManager::I() {
    // The search is repeated whenever the reference is empty, for instance after the previous
    // manager was destroyed.
    if (!g_instance) g_instance = Object::FindFirstObjectOfType<CollisionManager>();
    return g_instance;
}

void CollisionManager::OnUpdate() {
    crashSoundCooldown -= Time::deltaTime();
    crashParticleCooldown -= Time::deltaTime();
}

void CollisionManager::OnFixedUpdate() {
    static const int kDamage = Profile::Slot("damage");
    ProfileScope scope(kDamage);
    ProcessCollisions();
}

void CollisionManager::AddCollision(const engine::Collision& c, CarCollision& cc) {
    Transform* hitRoot = c.root;
    if (!hitRoot && c.gameObject) hitRoot = c.gameObject->transform()->root();
    // Contacts without a root share id 0, so for one car they fall under a single key and the
    // first report is kept.
    int hitId = hitRoot ? hitRoot->gameObject()->GetInstanceID() : 0;
    CustomCollisionID key(hitId, cc.transform()->root()->gameObject()->GetInstanceID());
    for (auto& [k, entry] : collisions) {
        if (!(k == key)) continue;
        if (entry.cc1.get() == &cc) return;  // the same car again with the same root: the first report stands
        // The other car reports the same crash: the entry becomes a pair that keeps the first car's points.
        CustomCollision pair;
        pair.cc1 = entry.cc1;
        pair.cc2 = &cc;
        // The points are moved out of the entry before it is overwritten. g1 is not carried over,
        // since the car-to-car branch does not read it.
        pair.contacts = std::move(entry.contacts);
        pair.contacts2 = c.contacts;
        // The flag tells a pair whose second car has since been destroyed from a hit on scenery;
        // cc2 is null in both cases.
        pair.c = true;
        entry = std::move(pair);
        return;
    }
    CustomCollision one;
    one.cc1 = &cc;
    one.g1 = c.gameObject;
    one.contacts = c.contacts;
    one.c = false;
    collisions.emplace_back(key, std::move(one));
}

float CollisionManager::GetMultiplier(int layer) {
    // The table is built on first use, so later changes to damageMultipliers have no effect. Where
    // a layer is listed twice, the first row counts.
    if (!multipliersBuilt_) {
        multipliersBuilt_ = true;
        for (const auto& row : damageMultipliers) {
            auto it = std::find_if(dmgMultipliers_.begin(), dmgMultipliers_.end(),
                                   [&](const auto& p) { return p.first == row.layer; });
            if (it == dmgMultipliers_.end()) dmgMultipliers_.emplace_back(row.layer, row.multiplier);
        }
    }
    for (const auto& [l, m] : dmgMultipliers_)
        if (l == layer) return m;
    return defaultMultiplier;
}

void CollisionManager::CollisionParticles(const Vector3& point) { CrashEffects::Get().CrashParticles(point); }

std::pair<float, float> CollisionManager::ScoreWeights(const Vector3& v1, const Vector3& v2, const Vector3& p,
                                                       const Vector3& q) {
    // A standing car has no direction, so the angle is taken as 0 and the case is decided by the
    // rear-end test further down.
    float a = (v1.sqrMagnitude() == 0.0f || v2.sqrMagnitude() == 0.0f) ? 0.0f : Vector3::Angle(v1, v2);
    if (a > 120.0f) return {0.75f, 0.75f};
    if (a > 60.0f) {
        // p is cc2's place as seen from cc1, and q the reverse. With cc2 ahead at p.z 3 and cc1
        // level with cc2's middle at q.z 0.5, equal damages of 10 weigh 1 for cc1 and 15 for cc2.
        if (p.z > 0.0f && std::abs(q.z) < 1.0f) return {0.1f, 1.5f};  // cc1 drove into cc2's side
        return {1.5f, 0.1f};
    }
    // cc1 is the one behind: cc2 lies ahead of it, it lies behind cc2, and both are less than 1
    // off each other's centre line.
    if (std::abs(q.x) < 1.0f && std::abs(p.x) < 1.0f && p.z > 0.0f && q.z < 0.0f) return {0.33f, 1.2f};  // rear-end
    return {1.2f, 0.33f};
}

void CollisionManager::ProcessCollisions() {
    if (collisions.empty()) return;
    // The entries are taken out first: what the pass calls (a wreck, the match's game over) may queue nothing
    // into this step's list.
    auto queue = std::move(collisions);
    // A moved-from vector is valid but its content is not specified, so clear makes sure the next
    // reports start from an empty list.
    collisions.clear();
    for (auto& [key, e] : queue) {
        CarCollision* cc1 = e.cc1;
        CarCollision* cc2 = e.cc2;
        // A receiver destroyed since its contact: nothing left to damage.
        if (!cc1 || cc1 == cc2 || (e.c && !cc2)) continue;
        const engine::Collision& last = cc1->lastCollision;
        float v = last.relativeVelocity.magnitude();
        if (v > kDamageSpeed) {
            if (cc2) {
                // A car's damage grows with the square of the other car's speed: when a moving car
                // hits a parked one, d1 or d2 is zero for the moving car and the parked one takes
                // the whole amount.
                float d1 = cc2->lastVelocity.sqrMagnitude() * kDamagePerSpeedSquared;
                cc1->Damage(e.contacts, d1);
                float d2 = cc1->lastVelocity.sqrMagnitude() * kDamagePerSpeedSquared;
                // The first car's contact points serve for both cars.
                cc2->Damage(e.contacts, d2);
                if (CarAccess::CurrentSession().singlePlayer) {
                    Transform* t1 = cc1->transform();
                    Transform* t2 = cc2->transform();
                    Vector3 p = t1->InverseTransformPoint(t2->position());
                    Vector3 q = t2->InverseTransformPoint(t1->position());
                    auto [w1, w2] = ScoreWeights(cc1->lastVelocity, cc2->lastVelocity, p, q);
                    // s1 is the weighted damage to cc1, which cc2 dealt, and s2 the reverse. The
                    // player therefore scores s2 as cc1 or s1 as cc2, and nothing unless it dealt
                    // more than it took.
                    float s1 = d1 * w1, s2 = d2 * w2;
                    float dealt = 0.0f;
                    if (IsPlayerCar(*cc1) && s2 > s1)
                        dealt = s2;
                    else if (IsPlayerCar(*cc2) && s1 > s2)
                        dealt = s1;
                    if (dealt > 0.0f) DamageMatch::Get().AddPlayerDealtDamage(dealt);
                }
            } else if (!e.contacts.empty()) {
                Vector3 local = cc1->transform()->InverseTransformPoint(e.contacts[0].point);
                // Against anything but a car, a hit counts when its first contact lies in front of
                // the car's origin; backing into scenery does no damage here.
                if (local.z > 0.0f) {
                    GameObject* g1 = e.g1;
                    // If the struck object has been destroyed since the contact, its layer is
                    // unknown and the damage goes unscaled.
                    float m = g1 ? GetMultiplier(g1->layer()) : 1.0f;
                    cc1->Damage(e.contacts, cc1->lastVelocity.sqrMagnitude() * kDamagePerSpeedSquared * m);
                }
            }
        }
        // Damage may have wrecked and destroyed a car: the effects need only the first car's last contact.
        cc1 = e.cc1;
        if (!cc1 || cc1->lastCollision.contacts.empty()) continue;
        const engine::Collision& lc = cc1->lastCollision;
        float speed = lc.relativeVelocity.magnitude();
        // Effects have their own thresholds, outside the damage test above, so a crash can be
        // heard without doing damage.
        if (crashSoundCooldown <= 0.0f && speed > minForceCrashSound) {
            crashSoundCooldown = cooldownCrashSound;
            CrashEffects::Get().CrashSound(lc.contacts[0].point, 5.0f, 25.0f);
        }
        if (crashParticleCooldown <= 0.0f && speed > minForceCrashParticles &&
            CarAccess::Quality() != Utility::GraphicsQuality::UltraLow) {
            crashParticleCooldown = cooldownCrashParticles;
            CollisionParticles(lc.contacts[0].point);
            // Replay events share the particles' cooldown and threshold, so crashes in quick
            // succession add no further events.
            if (DamageReplay::Get().Exists()) {
                CarCollision* other = e.cc2;
                DamageReplay::Get().AddEventCollision(lc, cc1->transform(), other ? other->transform() : nullptr);
            }
        }
    }
}

WRK_TYPE_NAMED(CollisionManager::DamageMultiplier, "CollisionManager.DamageMultiplier") {
    t.Field("layer", &CollisionManager::DamageMultiplier::layer)
        .Field("multiplier", &CollisionManager::DamageMultiplier::multiplier);
}

WRK_TYPE(CollisionManager) {
    // The two running cooldown counters are not registered, just the lengths they are reset to.
    t.Field("defaultMultiplier", &CollisionManager::defaultMultiplier)
        .Field("damageMultipliers", &CollisionManager::damageMultipliers)
        .Field("minForceCrashSound", &CollisionManager::minForceCrashSound)
        .Field("minForceCrashParticles", &CollisionManager::minForceCrashParticles)
        .Field("cooldownCrashSound", &CollisionManager::cooldownCrashSound)
        .Field("cooldownCrashParticles", &CollisionManager::cooldownCrashParticles);
}
