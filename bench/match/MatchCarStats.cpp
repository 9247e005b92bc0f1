/*
 * Gathers what each car did during play and turns it into rounded JSON records. Frame drives the
 * collection: it samples the cars in the manager's list, then reads the collision queue if a
 * physics step has passed. Both paths write to one record a car, found or created by Of, and Lines
 * only reads those records at the end. Speeds stay in m/s and times in seconds until Lines
 * converts the speeds to km/h.
 */
#include "MatchCarStats.h"

#include <algorithm>
#include <cmath>

#include "damage/CarCollision.h"
#include "damage/CarHealth.h"
#include "damage/CollisionManager.h"
#include "match/AIDemolition.h"
#include "match/GameManagerBase.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Kyvo_CarControllerV3.h"

using namespace engine;

namespace {
constexpr float kStuck = 1.0f;           // m/s
constexpr float kSlow = 10.0f / 3.6f;    // m/s
constexpr float kFarTarget = 40.0f;      // m
// Just under 1, so that rounding in the steering value does not hide a full lock.
constexpr float kFullLock = 0.99f;       // of the steering range

// Takes its own copy because sorting reorders it, then picks the nearest rank without
// interpolating. With ten speeds and p = 0.9 the index is 8.1, rounded to 8, the ninth smallest.
// The empty case returns first, since size() - 1 would wrap round.
float Percentile(std::vector<float> v, double p) {
    if (v.empty()) return 0.0f;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)))];
}
}  // namespace

// Solves factor * v * v = 1 for v; a factor of 0.04, for example, would give 5 m/s.
float MatchCarStats::HarmlessSpeed() { return 1.0f / std::sqrt(CollisionManager::kDamagePerSpeedSquared); }

MatchCarStats::Car& MatchCarStats::Of(Transform* car) {
    // Name and model are read only when the record is created. The size already includes the new
    // entry, so order starts at 1. References into the map stay valid when other cars are added.
    auto [it, added] = cars_.try_emplace(car);
    if (added) {
        it->second.order = static_cast<int>(cars_.size());
        it->second.name = car->gameObject()->name();
        if (const auto* info = car->gameObject()->GetComponent<CarInfo>(); info && info->data)
            it->second.model = info->data->carName;
    }
    return it->second;
}

void MatchCarStats::Frame(float dt) {
    GameManagerBase* gm = GameManagerBase::Instance();
    // matchTime_ stands still outside play, so wreck times count played seconds only.
    if (!gm || GameManagerBase::state != GameManagerBase::State::Playing) return;
    matchTime_ += dt;
    for (const auto& ref : gm->allCars)
        if (Transform* car = ref.get()) Sample(car, dt);
    // A 1/60 s frame is shorter than a 0.02 s step, so about one frame in six has no step. Without
    // this test such a frame would count the same queue again.
    if (Time::fixedTime() != lastStep_) {
        lastStep_ = Time::fixedTime();
        Contacts();
    }
}

void MatchCarStats::Sample(Transform* car, float dt) {
    Car& s = Of(car);
    const auto* ctl = car->gameObject()->GetComponent<Kyvo_CarControllerV3>();
    // A car without a controller counts as wrecked too. Only the first such frame sets the time,
    // and the car's other sampled figures stop there.
    if (!ctl || ctl->destroyed) {
        if (s.wreckedAt < 0) s.wreckedAt = matchTime_;
        return;
    }
    const auto* rb = car->gameObject()->GetComponent<Rigidbody>();
    const float v = rb ? rb->velocity().magnitude() : 0.0f;
    s.alive += dt;
    s.top = std::max(s.top, v);
    // Time below 1 m/s also counts as slow, so the two figures overlap.
    if (v < kStuck) s.stuck += dt;
    if (v < kSlow) s.slow += dt;
    if (const auto* ai = car->gameObject()->GetComponent<AIDemolition>()) SampleDriver(*ai, *car, v, dt, s);
    if (const auto* hp = car->gameObject()->GetComponent<CarHealth>()) {
        // A negative lastHealth means no sample yet, so the first one only sets the baseline.
        // Gains are not subtracted: 100, 80, 90, 85 gives 25 lost.
        if (s.lastHealth >= 0.0f && hp->curHealth < s.lastHealth) s.healthLost += s.lastHealth - hp->curHealth;
        s.lastHealth = hp->curHealth;
    }
}

void MatchCarStats::SampleDriver(const AIDemolition& ai, const Transform& car, float speed, float dt, Car& s) {
    if (std::fabs(ai.inputSteer) >= kFullLock) s.fullLock += dt;
    switch (ai.state) {
        case AIDemolition::State::Idle: s.idle += dt; break;
        case AIDemolition::State::Reversing: s.reversing += dt; break;
        case AIDemolition::State::Chase:
            s.chase += dt;
            // Weighted by time, so that Lines can divide by the chase time: 2 s at 10 m/s and 1 s
            // at 20 m/s give 40 / 3, about 13.3 m/s.
            s.chaseSpeedSum += static_cast<double>(speed) * dt;
            if (const Transform* target = ai.target.get()) {
                const Vector3 d = target->position() - car.position();
                if (d.magnitude() > kFarTarget) s.chaseFar += dt;
                // A negative z in the car's own axes puts the target behind it. A frame can count
                // as both far and behind.
                if (car.InverseTransformDirection(d).z < 0.0f) s.chaseBehind += dt;
            }
            break;
    }
}

// The damage pass's queue as the latest physics step left it: every entry once.
void MatchCarStats::Contacts() {
    CollisionManager* cm = CollisionManager::I();
    GameManagerBase* gm = GameManagerBase::Instance();
    if (!cm || !gm) return;
    // Checked before Of is called, because Of would create a record for any transform it is given.
    auto known = [&](Transform* t) {
        return std::any_of(gm->allCars.begin(), gm->allCars.end(), [&](const Ref<Transform>& c) { return c.get() == t; });
    };
    for (const auto& [key, e] : cm->collisions) {
        CarCollision* a = e.cc1;
        if (!a || a->lastCollision.relativeVelocity.magnitude() <= CollisionManager::kDamageSpeed) continue;
        Transform* ta = a->transform()->root();
        if (!known(ta)) continue;
        CarCollision* b = e.cc2;
        // With no second receiver the contact counts as a world hit. A second receiver outside the
        // match's cars is skipped below and counts as neither kind.
        if (!b) {
            ++Of(ta).worldHits;
            continue;
        }
        Transform* tb = b->transform()->root();
        if (!known(tb)) continue;
        // Each car is damaged by the other car's speed.
        const float va = a->lastVelocity.magnitude(), vb = b->lastVelocity.magnitude();
        // The speeds are crossed over: if a moves at 12 m/s and b at 2 m/s, a records a striker of
        // 2 and b one of 12. Each contact thus adds a hit to both cars.
        for (auto [victim, striker] : {std::pair{ta, vb}, std::pair{tb, va}}) {
            Car& s = Of(victim);
            ++s.hits;
            if (striker < HarmlessSpeed()) ++s.harmless;
            s.strikerSpeeds.push_back(striker);
        }
    }
}

std::vector<nlohmann::ordered_json> MatchCarStats::Lines() const {
    std::vector<const Car*> order;
    for (const auto& [t, c] : cars_) order.push_back(&c);
    // The map is sorted by address, which can differ between runs, so the lines are put in order
    // of first sight.
    std::sort(order.begin(), order.end(), [](const Car* x, const Car* y) { return x->order < y->order; });
    std::vector<nlohmann::ordered_json> lines;
    auto r1 = [](double v) { return std::round(v * 10.0) / 10.0; };
    for (const Car* c : order) {
        nlohmann::ordered_json j;
        j["name"] = c->name;
        j["model"] = c->model;
        j["alive_s"] = r1(c->alive);
        j["wrecked_at_s"] = c->wreckedAt < 0 ? -1.0 : r1(c->wreckedAt);
        j["top_kmh"] = r1(c->top * 3.6);
        j["stuck_s"] = r1(c->stuck);
        j["slow_s"] = r1(c->slow);
        j["full_lock_s"] = r1(c->fullLock);
        j["idle_s"] = r1(c->idle);
        j["chase_s"] = r1(c->chase);
        j["reversing_s"] = r1(c->reversing);
        // A car that never chased gets 0 instead of a division by zero.
        j["chase_kmh"] = r1(c->chase > 0 ? c->chaseSpeedSum / c->chase * 3.6 : 0.0);
        j["chase_far_s"] = r1(c->chaseFar);
        j["chase_behind_s"] = r1(c->chaseBehind);
        j["hits"] = c->hits;
        j["hits_harmless"] = c->harmless;
        j["striker_kmh_median"] = r1(Percentile(c->strikerSpeeds, 0.5) * 3.6);
        j["striker_kmh_p90"] = r1(Percentile(c->strikerSpeeds, 0.9) * 3.6);
        j["health_lost"] = r1(c->healthLost);
        j["world_hits"] = c->worldHits;
        lines.push_back(std::move(j));
    }
    return lines;
}
