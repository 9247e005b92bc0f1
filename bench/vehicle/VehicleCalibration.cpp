// Drives one catalogue car of each car type through the full controller (Kyvo_CarControllerV3 on the physics
// wheel, the game's semi-arcade preset, ground type 0) on flat ground, and prints the figures the handling is
// judged by:
//   0-100 km/h (s), top speed against the car's own CarStats top speed, braking distance from 100 km/h with the
//   brake pedal at 0.8 (m), steady lateral acceleration at 50 km/h with steering 0.5 (m/s^2), and whether the car
//   holds on a 10 degree slope with the handbrake pulled (10 s, less than 5 cm).
// A car must reach at least 90 % of its stated top speed, and the cars' top speeds must rank as their stated top
// speeds do. The last line on standard output is a JSON array, one object a car.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSetup.h"
#include "core/Cars.h"
#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/VehicleRig.h"

using namespace engine;
using namespace vehicle_test;

namespace {

constexpr float kDt = bench::kCarStep;

void Step() { Loop::Step(kDt); }

void Fresh() {
    bench::FreshCarRuntime();
    Physics::SetGravity(Vector3(0.0f, -9.81f, 0.0f));
    GameSettings::behaviorType = GameSettings::BehaviorType::SemiArcade;
    Random::InitState(7);
}

Rig Settled(int car, const Vector3& at = Vector3(0.0f, 0.8f, -3000.0f),
            const Quaternion& rot = Quaternion::identity()) {
    CarBuild b = CatalogueCar(car);
    b.position = at;
    b.rotation = rot;
    Rig r = BuildCar(b);
    for (int i = 0; i < 75; ++i) Step();  // settle; the engine runs after 1 s
    return r;
}

struct Figures {
    int id = 0, type = 0;
    std::string name;
    float t100 = -1.0f, top = 0.0f, stated = 0.0f, brake = -1.0f, lateral = 0.0f;
    bool slopeHold = false;
    float slopeCreep = 0.0f;
};

// Full throttle from rest: 0-100 and the top speed (when the speed stops growing for 5 s, or after 150 s).
void Acceleration(Figures& f) {
    Fresh();
    MakeGround(8000.0f, 40);
    Rig r = Settled(f.id);
    r.driver->gas = 1.0f;
    float t = 0.0f, top = 0.0f, sinceGain = 0.0f;
    while (t < 150.0f) {
        Step();
        t += kDt;
        const float v = r.forwardSpeed() * 3.6f;
        if (r.root->transform()->position().z > 3900.0f) break;  // the end of the ground
        if (f.t100 < 0.0f && v >= 100.0f) f.t100 = t;
        if (v > top + 0.05f) {
            top = v;
            sinceGain = 0.0f;
        } else if ((sinceGain += kDt) > 5.0f) {
            break;
        }
    }
    f.top = top;
    f.stated = r.car->stats->baseMaxSpeed;
}

// From 100 km/h (reached under power) with the brake pedal at 0.8, below the reverse threshold.
void Braking(Figures& f) {
    Fresh();
    MakeGround(8000.0f, 40);
    Rig r = Settled(f.id);
    r.driver->gas = 1.0f;
    for (int i = 0; i < 150 * 50 && r.forwardSpeed() * 3.6f < 100.0f; ++i) Step();
    if (r.forwardSpeed() * 3.6f < 100.0f) return;
    r.driver->gas = 0.0f;
    r.driver->brake = 0.8f;
    const Vector3 start = r.root->transform()->position();
    for (int i = 0; i < 3000 && r.car->speed > 0.5f; ++i) Step();
    f.brake = Vector3::Distance(start, r.root->transform()->position());
}

// Steering 0.5 at 50 km/h, the throttle holding the speed; the lateral acceleration is speed x yaw rate.
void Cornering(Figures& f) {
    Fresh();
    MakeGround(2000.0f, 40);
    Rig r = Settled(f.id, Vector3(0.0f, 0.8f, 0.0f));
    float sum = 0.0f;
    int samples = 0;
    for (int i = 0; i < 50 * 40; ++i) {
        const float v = r.car->speed;
        r.driver->gas = Mathf::Clamp01((50.0f - v) * 0.2f);
        if (i > 50 * 10) r.driver->steer = 0.5f;
        Step();
        if (i > 50 * 30) {
            sum += std::fabs(r.body->angularVelocity().y) * r.body->velocity().magnitude();
            ++samples;
        }
    }
    f.lateral = samples ? sum / float(samples) : 0.0f;
}

// A 10 degree slope, the car facing downhill, handbrake on, engine running, no pedals.
void Slope(Figures& f) {
    Fresh();
    const float slope = 10.0f;
    GameObject* g = GameObject::Create("Slope");
    g->transform()->SetRotation(Quaternion::Euler(slope, 0.0f, 0.0f));
    auto* box = g->AddComponent<BoxCollider>();
    box->SetSize(Vector3(200.0f, 1.0f, 400.0f));
    box->SetCenter(Vector3(0.0f, -0.5f, 0.0f));
    // Above the slope's surface at the origin, tilted with it (nose down the slope).
    CarBuild b = CatalogueCar(f.id);
    b.position = Vector3(0.0f, 1.2f, 0.0f);
    b.rotation = Quaternion::Euler(slope, 0.0f, 0.0f);
    Rig r = BuildCar(b);
    r.driver->handbrake = 1.0f;
    for (int i = 0; i < 100; ++i) Step();
    const Vector3 start = r.root->transform()->position();
    for (int i = 0; i < 500; ++i) Step();
    f.slopeCreep = Vector3::Distance(start, r.root->transform()->position());
    f.slopeHold = f.slopeCreep < 0.05f;
}

}  // namespace

int main() {
    // One car of each type: the first car of the catalogue with that type.
    Fresh();
    std::vector<Figures> figures;
    for (int type = 0; type < 7; ++type) {
        for (int i = 0; i < Cars::I()->Count(); ++i) {
            const CarData* d = Cars::I()->GetPlayerCar(i)->Data();
            if (int(d->typeCar) != type) continue;
            Figures f;
            f.id = i;
            f.type = type;
            f.name = d->carName;
            figures.push_back(f);
            break;
        }
    }
    for (Figures& f : figures) {
        Acceleration(f);
        Braking(f);
        Cornering(f);
        Slope(f);
        std::printf("car %2d type %d %-24s 0-100 %6.2f s  top %6.1f of %5.1f km/h (%5.1f %%)  brake 100-0 %5.1f m  "
                    "lateral %5.2f m/s^2  slope %s (%.3f m)\n",
                    f.id, f.type, f.name.c_str(), f.t100, f.top, f.stated, 100.0f * f.top / f.stated, f.brake,
                    f.lateral, f.slopeHold ? "holds" : "slides", f.slopeCreep);
        std::fflush(stdout);
    }
    // Checks: 90 % of the stated top speed; the same order as the stated top speeds.
    bool reach = true;
    for (const Figures& f : figures) reach = reach && f.top >= 0.9f * f.stated;
    bool ranked = true;
    for (const Figures& a : figures)
        for (const Figures& b : figures)
            if (a.stated > b.stated + 1.0f && a.top <= b.top) ranked = false;
    std::printf("every car reaches 90 %% of its stated top speed: %s; top speeds rank as stated: %s\n",
                reach ? "yes" : "NO", ranked ? "yes" : "NO");
    std::string json = "[";
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Figures& f = figures[i];
        char buf[400];
        std::snprintf(buf, sizeof buf,
                      "%s{\"id\":%d,\"type\":%d,\"zero_to_100_s\":%.2f,\"top_speed_kmh\":%.1f,"
                      "\"stated_top_speed_kmh\":%.1f,\"brake_100_0_m\":%.1f,\"lateral_ms2\":%.2f,\"slope_hold\":%s}",
                      i ? "," : "", f.id, f.type, f.t100, f.top, f.stated, f.brake, f.lateral,
                      f.slopeHold ? "true" : "false");
        json += buf;
    }
    json += "]";
    std::printf("%s\n", json.c_str());
    Runtime::Shutdown();
    return 0;
}
