#pragma once
// A reference car for the physics tests and benchmarks: a 1500 kg box body on four ray-cast wheels, with the
// handling preset the game runs (semi-arcade friction curves). Engine-free helpers apart from the scene calls.
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Physics.h"

namespace wrk_test {

struct CarRig {
    engine::GameObject* root = nullptr;
    engine::Rigidbody* body = nullptr;
    std::array<engine::WheelCollider*, 4> wheels{};  // FL, FR, RL, RR

    engine::WheelCollider& fl() const { return *wheels[0]; }
    engine::WheelCollider& fr() const { return *wheels[1]; }
    engine::WheelCollider& rl() const { return *wheels[2]; }
    engine::WheelCollider& rr() const { return *wheels[3]; }

    float speed() const { return body->velocity().magnitude(); }
    float forwardSpeed() const { return engine::Vector3::Dot(body->velocity(), root->transform()->forward()); }

    void Drive(float rearTorque, float brakeFront = 0.0f, float brakeRear = 0.0f, float steer = 0.0f) const {
        rl().SetMotorTorque(rearTorque);
        rr().SetMotorTorque(rearTorque);
        fl().SetBrakeTorque(brakeFront);
        fr().SetBrakeTorque(brakeFront);
        rl().SetBrakeTorque(brakeRear);
        rr().SetBrakeTorque(brakeRear);
        fl().SetSteerAngle(steer);
        fr().SetSteerAngle(steer);
    }
};

struct CarSpec {
    float mass = 1500.0f;
    float radius = 0.35f;
    float suspensionDistance = 0.2f;
    engine::JointSpring spring{70000.0f, 4500.0f, 0.5f};
    float wheelMass = 85.0f;
    float forceAppPointDistance = 0.35f;
    engine::WheelFrictionCurve forward{0.2f, 2.0f, 2.0f, 2.0f, 1.0f};
    engine::WheelFrictionCurve sideways{0.25f, 2.0f, 2.0f, 2.0f, 1.0f};
    float wheelDampingRate = 1.0f;
    int carLayer = 12;
    int wheelLayer = 13;
};

// A car whose wheels' attach points are at the root's height; the body box sits above them.
inline CarRig MakeCar(const engine::Vector3& position, const engine::Quaternion& rotation = engine::Quaternion::identity(),
                      const CarSpec& spec = {}, const std::string& name = "Car") {
    using namespace engine;
    CarRig car;
    car.root = GameObject::Create(name);
    car.root->SetLayer(spec.carLayer);
    car.root->transform()->SetPositionAndRotation(position, rotation);
    auto* box = car.root->AddComponent<BoxCollider>();
    box->SetCenter(Vector3(0.0f, 0.35f, 0.0f));
    box->SetSize(Vector3(1.8f, 0.6f, 4.2f));
    car.body = car.root->AddComponent<Rigidbody>();
    car.body->SetMass(spec.mass);
    car.body->SetCenterOfMass(Vector3(0.0f, 0.1f, 0.0f));
    car.body->SetAngularDrag(0.05f);
    const Vector3 corners[4] = {{-0.8f, 0.0f, 1.3f}, {0.8f, 0.0f, 1.3f}, {-0.8f, 0.0f, -1.3f}, {0.8f, 0.0f, -1.3f}};
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create(names[i], car.root->transform());
        w->SetLayer(spec.wheelLayer);
        w->transform()->SetLocalPosition(corners[i]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->SetRadius(spec.radius);
        wc->SetSuspensionDistance(spec.suspensionDistance);
        wc->SetSuspensionSpring(spec.spring);
        wc->SetMass(spec.wheelMass);
        wc->SetForceAppPointDistance(spec.forceAppPointDistance);
        wc->SetForwardFriction(spec.forward);
        wc->SetSidewaysFriction(spec.sideways);
        wc->SetWheelDampingRate(spec.wheelDampingRate);
        car.wheels[std::size_t(i)] = wc;
    }
    return car;
}

// A flat static floor: a large box whose top face is at height y.
inline engine::BoxCollider* MakeFloor(float y = 0.0f, float size = 400.0f,
                                      std::shared_ptr<engine::PhysicMaterial> material = nullptr) {
    using namespace engine;
    GameObject* g = GameObject::Create("Floor");
    g->transform()->SetPosition(Vector3(0.0f, y - 0.5f, 0.0f));
    auto* box = g->AddComponent<BoxCollider>();
    box->SetSize(Vector3(size, 1.0f, size));
    box->SetSharedMaterial(std::move(material));
    return box;
}

// A square grid of triangles (2 per cell) with gentle bumps, front faces up.
inline std::shared_ptr<const engine::PhysicsMeshData> MakeArenaMesh(int cells, float size, float bump) {
    using namespace engine;
    std::vector<Vector3> pos;
    std::vector<std::uint32_t> idx;
    float step = size / float(cells);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float px = -0.5f * size + float(x) * step, pz = -0.5f * size + float(z) * step;
            float h = bump * std::sin(px * 0.35f) * std::cos(pz * 0.27f);
            pos.emplace_back(px, h, pz);
        }
    auto at = [cells](int x, int z) { return std::uint32_t(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // (v1 - v0) x (v2 - v0) points up for (x,z) -> (x,z+1) -> (x+1,z).
            idx.insert(idx.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
            idx.insert(idx.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
        }
    return PhysicsMeshData::Make(std::move(pos), std::move(idx));
}

// The benchmark arena: a 300 m square of 100 x 100 cells with 0.3 m bumps (20,000 triangles) and `count` cars
// on circles of eight (radius 60 m, then 85 and 35 m, then 60 m between the first; up to 32 cars), each driving
// its own circle of about 19 m once DriveArenaCars is called.
inline std::vector<CarRig> MakeArenaScene(int count) {
    using namespace engine;
    GameObject* arena = GameObject::Create("Arena");
    arena->AddComponent<MeshCollider>()->SetSharedMesh(MakeArenaMesh(100, 300.0f, 0.3f));
    std::vector<CarRig> cars;
    for (int i = 0; i < count; ++i) {
        // Rings of eight cars 25 m apart; the circles they drive stay on the arena (with 32 cars some pass close
        // to each other).
        const float rings[4] = {60.0f, 85.0f, 35.0f, 60.0f};
        float a = float(i % 8) * 0.785398f + float(i / 8) * 0.3927f;
        float ring = rings[(i / 8) % 4];
        Vector3 at(std::cos(a) * ring, 1.0f, std::sin(a) * ring);
        cars.push_back(MakeCar(at, Quaternion::Euler(0.0f, a * 57.29578f, 0.0f)));
    }
    return cars;
}

inline void DriveArenaCars(const std::vector<CarRig>& cars) {
    for (const CarRig& c : cars) c.Drive(400.0f, 0.0f, 0.0f, 8.0f);
}

}  // namespace wrk_test
