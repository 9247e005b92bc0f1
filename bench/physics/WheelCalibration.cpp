// Drives one reference car (1500 kg, four ray-cast wheels, the semi-arcade friction curves, ground type 0 with
// stiffness 1) on a flat triangle-mesh floor and prints the figures the handling is tuned against.
//
// Assumed drivetrain (the vehicle controller replaces it): rear-wheel drive with a constant 900 N m per driven
// wheel, linear drag 0.05; brakes 3000 N m at the front and 1500 N m at the rear; the handbrake puts
// 3000 x 1.5 N m on each rear wheel; steering input 0.5 at 50 km/h is 0.5 x lerp(40, 15, 0.5) degrees.
#include <cmath>
#include <cstdio>

#include "platform/engine/Engine.h"
#include "platform/physics/CarRig.h"
#include "platform/physics/Physics.h"

using namespace engine;
using wrk_test::CarRig;

namespace {

constexpr float kDt = 0.02f;
constexpr float kDriveTorque = 900.0f;
constexpr float kKmh = 3.6f;

void Step() { Loop::Step(kDt); }
void Seconds(float s) {
    for (int i = 0; i < int(s / kDt + 0.5f); ++i) Step();
}

void Fresh() {
    if (Runtime::initialized()) Runtime::Shutdown();
    RuntimeOptions o;
    o.loadBuildSettings = false;
    Runtime::Init(o);
    Time::SetFixedDeltaTime(kDt);
    Physics::Install();
}

// A flat floor of triangles (what the game's tracks are), `size` metres square at height 0.
void MeshFloor(float size) {
    GameObject* g = GameObject::Create("Floor");
    g->AddComponent<MeshCollider>()->SetSharedMesh(wrk_test::MakeArenaMesh(100, size, 0.0f));
}

CarRig SettledCar(const Vector3& at = Vector3(0.0f, 0.6f, 0.0f), const Quaternion& rot = Quaternion::identity()) {
    CarRig car = wrk_test::MakeCar(at, rot);
    car.body->SetDrag(0.05f);
    Seconds(1.5f);
    return car;
}

}  // namespace

int main() {
    // 0-100 km/h and top speed.
    Fresh();
    MeshFloor(20000.0f);
    CarRig car = SettledCar();
    car.Drive(kDriveTorque);
    float t = 0.0f, t100 = -1.0f, top = 0.0f, lastTop = 0.0f, sinceGain = 0.0f;
    while (t < 300.0f) {
        Step();
        t += kDt;
        float v = car.forwardSpeed() * kKmh;
        if (t100 < 0.0f && v >= 100.0f) t100 = t;
        top = std::fmax(top, v);
        if (top > lastTop + 0.05f) {
            lastTop = top;
            sinceGain = 0.0f;
        } else if ((sinceGain += kDt) > 3.0f) {
            break;
        }
    }
    std::printf("0-100 km/h:                 %.2f s\n", t100);
    std::printf("top speed:                  %.1f km/h\n", top);

    // Braking from 100 km/h, the wheels rolling at that speed when the brakes come on.
    Fresh();
    MeshFloor(2000.0f);
    car = SettledCar(Vector3(0.0f, 0.6f, -500.0f));
    for (auto* w : car.wheels) w->SetMotorTorque(0.0f);
    car.body->SetVelocity(car.root->transform()->forward() * (100.0f / kKmh));
    Seconds(1.0f);  // the wheels spin up to the road speed
    car.body->SetVelocity(car.root->transform()->forward() * (100.0f / kKmh));
    Vector3 start = car.root->transform()->position();
    car.Drive(0.0f, 3000.0f, 1500.0f);
    for (int i = 0; i < 1000 && car.speed() > 0.1f; ++i) Step();
    std::printf("braking distance 100-0:     %.1f m\n", Vector3::Distance(start, car.root->transform()->position()));

    // Steady cornering at 50 km/h with steering input 0.5.
    Fresh();
    MeshFloor(2000.0f);
    car = SettledCar();
    const float target = 50.0f / kKmh;
    const float steer = 0.5f * (40.0f + (15.0f - 40.0f) * 0.5f);
    car.body->SetVelocity(car.root->transform()->forward() * target);
    double sumLat = 0.0;
    int samples = 0;
    for (int i = 0; i < int(10.0f / kDt); ++i) {
        float torque = std::fmax(-1500.0f, std::fmin(1500.0f, (target - car.forwardSpeed()) * 2000.0f));
        car.Drive(torque, 0.0f, 0.0f, steer);
        Step();
        if (i > int(6.0f / kDt)) {
            sumLat += double(car.speed() * std::fabs(car.body->angularVelocity().y));
            ++samples;
        }
    }
    double lat = samples ? sumLat / samples : 0.0;
    std::printf("lateral accel 50 km/h, 0.5: %.2f m/s^2 (%.2f g) at %.1f km/h, steer %.2f deg\n", lat, lat / 9.81,
                car.speed() * kKmh, steer);

    // Parked on a 10 degree slope with the handbrake.
    Fresh();
    GameObject* slope = GameObject::Create("Slope");
    slope->transform()->SetPositionAndRotation(Vector3(0.0f, -0.5f, 0.0f), Quaternion::Euler(10.0f, 0.0f, 0.0f));
    slope->AddComponent<BoxCollider>()->SetSize(Vector3(40.0f, 1.0f, 200.0f));
    CarRig parked = wrk_test::MakeCar(Vector3(0.0f, 0.8f, 0.0f), Quaternion::Euler(10.0f, 0.0f, 0.0f));
    parked.Drive(0.0f, 0.0f, 3000.0f * 1.5f);
    Seconds(2.0f);
    Vector3 p0 = parked.root->transform()->position();
    Seconds(10.0f);
    float drift = Vector3::Distance(p0, parked.root->transform()->position());
    std::printf("10 deg slope, handbrake:    %s (moved %.4f m in 10 s)\n", drift < 0.05f ? "holds" : "slides", drift);
    Runtime::Shutdown();
    return 0;
}
