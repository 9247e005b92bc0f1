#pragma once
// MatchCarStats: what each car of a demolition did, for finding out why a match lasts long. Once a frame (after the
// frame's step, while the match is being played) it samples every running car: its speed, its computer driver's
// state and steering, its health; and, after each physics step, the contacts the damage pass will see at the next
// one (car against car above the damage speed, with the speed of the car that does the damage; car against the
// world). At the end it writes one JSON object a line per car:
//
//   name, model, alive_s (seconds running while the match was played), wrecked_at_s (match seconds, -1 running),
//   top_kmh, stuck_s (below 1 m/s), slow_s (below 10 km/h), full_lock_s (steering at its stop), idle_s, chase_s,
//   reversing_s (time in each driver state), chase_kmh (mean speed while chasing), chase_far_s (chasing a target
//   more than 40 m away), chase_behind_s (its target behind it), hits (car-car contacts above 6 m/s it took),
//   hits_harmless (of these, those whose striker was too slow to cost health), striker_kmh_median,
//   striker_kmh_p90, health_lost, world_hits (one-sided contacts above 6 m/s).
//
// The match driver's fixed frame is shorter than the physics step, so a frame holds at most one step; a step is
// recognised by the game time of the last physics step moving on.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class Transform;
}
class AIDemolition;

class MatchCarStats {
public:
    // One frame of `dt` seconds: samples the running cars of the match in play (nothing outside play).
    void Frame(float dt);
    // One line a car, in the order the cars were spawned.
    std::vector<nlohmann::ordered_json> Lines() const;

    // The speed (m/s) below which a striker's hit costs the other car no health: its square times the damage
    // factor is below one point, and the health rule drops fractions.
    static float HarmlessSpeed();

private:
    struct Car {
        std::string name, model;
        int order = 0;
        double alive = 0, stuck = 0, slow = 0, fullLock = 0, idle = 0, chase = 0, reversing = 0;
        double chaseSpeedSum = 0, chaseFar = 0, chaseBehind = 0, wreckedAt = -1;
        float top = 0, lastHealth = -1;
        int hits = 0, harmless = 0, worldHits = 0;
        double healthLost = 0;
        std::vector<float> strikerSpeeds;  // m/s
    };
    Car& Of(engine::Transform* car);
    void Sample(engine::Transform* car, float dt);
    static void SampleDriver(const AIDemolition& ai, const engine::Transform& car, float speed, float dt, Car& s);
    void Contacts();

    std::map<engine::Transform*, Car> cars_;
    double matchTime_ = 0.0;
    double lastStep_ = -1.0;
};
