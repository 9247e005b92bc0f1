#pragma once
// Cars for the vehicle tests and benchmarks: a catalogue car (its CarData, CarStats and first engine) assembled
// in code on a box body and four physics wheels, with the controller, its wheels and the hub, on a flat
// triangle ground. A test driver plays the part of the driver components: it writes the inputs and calls the
// controller's two steps from the engine's hooks.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Cars.h"
#include "core/GameSettings.h"
#include "platform/engine/Engine.h"
#include "platform/math/Random.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Physics.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarCustomization.h"
#include "vehicle/CarData.h"
#include "vehicle/CarEngineModel.h"
#include "vehicle/Kyvo_CarControllerV3.h"
#include "vehicle/Kyvo_WheelCollider.h"
#include "vehicle/VehicleHooks.h"

namespace vehicle_test {

// Plays the driver: writes the inputs before the frame step, calls both steps.
class TestDriver : public engine::Behaviour {
public:
    engine::Ref<Kyvo_CarControllerV3> car;
    float gas = 0.0f, brake = 0.0f, steer = 0.0f, handbrake = 0.0f, boost = 1.0f;
    bool writeInputs = true;
    void OnFixedUpdate() override {
        if (car) car->CustomFixedUpdate(engine::Time::fixedDeltaTime());
    }
    void OnUpdate() override {
        if (!car) return;
        if (writeInputs) {
            car->gasInput = gas;
            car->brakeInput = brake;
            car->steerInput = steer;
            car->handbrakeInput = handbrake;
            car->boostInput = boost;
        }
        car->CustomUpdate(true);
    }
};

struct CarGeometry {
    float mass = 1500.0f;
    float wheelRadius = 0.35f;
    float wheelBase = 2.6f;
    float track = 1.6f;
    float length = 4.2f, width = 1.8f;
    float travel = 0.2f;
    float drag = 0.002f;  // the body's linear drag: the torque curves fall to 0.15 at top speed, so more holds the car back
    // From the car's weight as the model recipe sizes its placeholder bodies.
    static CarGeometry ForMass(float mass) {
        CarGeometry g;
        g.mass = mass;
        g.length = 3.4f + mass / 1000.0f * 0.9f;
        g.width = 1.6f + mass / 10000.0f * 2.0f;
        g.wheelBase = g.length * 0.6f;
        g.track = g.width * 0.85f;
        g.wheelRadius = 0.3f + mass / 20000.0f;
        return g;
    }
};

struct CarBuild {
    std::shared_ptr<CarStats> stats;
    Engine engine;
    CarGeometry geometry;
    engine::Vector3 position{0.0f, 0.6f, 0.0f};
    engine::Quaternion rotation = engine::Quaternion::identity();
    bool withDriver = true;
    bool withEngineModel = true;  // an engine model with a fire point (the wreck's smoke and fire)
    std::string name = "Car";
    // Adds further components to the finished, still inactive car (a sound hub, an exhaust).
    std::function<void(engine::GameObject& root)> dress;
};

struct Rig {
    engine::GameObject* root = nullptr;
    Kyvo_CarControllerV3* car = nullptr;
    CarComponents* comps = nullptr;
    engine::Rigidbody* body = nullptr;
    TestDriver* driver = nullptr;
    std::array<Kyvo_WheelCollider*, 4> wheels{};  // FL, FR, RL, RR
    std::array<engine::GameObject*, 4> wheelObjects{};

    float forwardSpeed() const { return engine::Vector3::Dot(body->velocity(), root->transform()->forward()); }
};

// Builds the car inactive, then switches it on, so that the creation hooks run over the finished car as they do
// for a template.
inline Rig BuildCar(const CarBuild& b) {
    using namespace engine;
    const CarGeometry& g = b.geometry;
    Rig r;
    r.root = GameObject::Create(b.name);
    r.root->SetActive(false);
    r.root->SetLayer(GameSettings::layerCar);
    r.root->transform()->SetPositionAndRotation(b.position, b.rotation);
    r.body = r.root->AddComponent<Rigidbody>();
    r.body->SetMass(g.mass);
    r.body->SetDrag(g.drag);
    GameObject* chassis = GameObject::Create("Chassis", r.root->transform());
    GameObject::Create("CarBody", chassis->transform());
    GameObject::Create("Interior", chassis->transform())->transform()->SetLocalPosition(Vector3(0.0f, 0.4f, 0.2f));
    GameObject::Create("Other", chassis->transform());
    GameObject* c = GameObject::Create("C", chassis->transform());
    auto* box = c->AddComponent<BoxCollider>();
    box->SetCenter(Vector3(0.0f, 0.45f, 0.0f));
    box->SetSize(Vector3(g.width, 0.7f, g.length));
    GameObject* com = GameObject::Create("COM", r.root->transform());
    com->transform()->SetLocalPosition(Vector3(0.0f, 0.15f, 0.0f));
    if (b.withEngineModel) {
        GameObject* em = GameObject::Create("Engine", r.root->transform());
        em->transform()->SetLocalPosition(Vector3(0.0f, 0.5f, g.wheelBase * 0.5f));
        auto* model = em->AddComponent<CarEngineModel>();
        GameObject* fire = GameObject::Create("FireSpawn", em->transform());
        model->fireSpawn = fire->transform();
    }
    r.comps = r.root->AddComponent<CarComponents>();
    const float hx = g.track * 0.5f, hz = g.wheelBase * 0.5f;
    const Vector3 corners[4] = {{-hx, 0.0f, hz}, {hx, 0.0f, hz}, {-hx, 0.0f, -hz}, {hx, 0.0f, -hz}};
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create(names[i], r.root->transform());
        w->SetLayer(GameSettings::layerWheelCollider);
        w->transform()->SetLocalPosition(corners[i]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->SetRadius(g.wheelRadius);
        wc->SetSuspensionDistance(g.travel);
        // Stiff enough to ride free of the bump stop whether or not the spring carries a preload.
        wc->SetSuspensionSpring(JointSpring{g.mass * 50.0f, g.mass * 3.0f, 0.5f});
        wc->SetForceAppPointDistance(0.35f);
        r.wheels[std::size_t(i)] = w->AddComponent<Kyvo_WheelCollider>();
        r.wheelObjects[std::size_t(i)] = w;
    }
    r.car = r.root->AddComponent<Kyvo_CarControllerV3>();
    r.car->stats = b.stats;
    r.car->engine = b.engine;
    r.car->COM = com->transform();
    r.car->FrontLeftWheelCollider = r.wheels[0];
    r.car->FrontRightWheelCollider = r.wheels[1];
    r.car->RearLeftWheelCollider = r.wheels[2];
    r.car->RearRightWheelCollider = r.wheels[3];
    if (b.withDriver) {
        r.driver = r.root->AddComponent<TestDriver>();
        r.driver->car = r.car;
    }
    if (b.dress) b.dress(*r.root);
    r.root->SetActive(true);
    return r;
}

// A catalogue car: its stats, its first engine, and a body sized from its weight.
inline CarBuild CatalogueCar(int index) {
    CarBuild b;
    Cars::PlayerCar* pc = Cars::I()->GetPlayerCar(index);
    b.stats = CarStats::Load(pc->StatsPath());
    const CarData* data = pc->Data();
    const auto& engines = CarCustomization::I()->engines;
    int e = data->engineOptions.empty() ? 0 : data->engineOptions[0].engineIndex;
    if (e >= 0 && e < int(engines.size())) b.engine = engines[std::size_t(e)].engine;
    b.geometry = CarGeometry::ForMass(b.stats->GetWeight(*data));
    b.name = data->carName;
    return b;
}

// A reference car with known values (no catalogue needed).
inline CarBuild ReferenceCar() {
    CarBuild b;
    b.stats = std::make_shared<CarStats>();
    b.stats->totalGears = 5;
    b.stats->gearShiftingThreshold = 0.9f;
    b.stats->driveType = CarDriveType::RWD;
    b.engine.rpmMin = 900;
    b.engine.rpmMax = 7000;
    b.engine.engineTorque = 1500;
    b.engine.engineInertia = 2;
    b.geometry = CarGeometry::ForMass(1300.0f);
    return b;
}

// A flat ground of triangles whose top is at height 0.
inline engine::MeshCollider* MakeGround(float size = 8000.0f, int cells = 64) {
    using namespace engine;
    std::vector<Vector3> pos;
    std::vector<std::uint32_t> idx;
    const float step = size / float(cells);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) pos.emplace_back(-0.5f * size + float(x) * step, 0.0f, -0.5f * size + float(z) * step);
    auto at = [cells](int x, int z) { return std::uint32_t(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            idx.insert(idx.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
            idx.insert(idx.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
        }
    GameObject* g = GameObject::Create("Ground");
    auto* mc = g->AddComponent<MeshCollider>();
    mc->SetSharedMesh(PhysicsMeshData::Make(std::move(pos), std::move(idx)));
    return mc;
}

// Records what the car tells the match, HUD and effects.
struct RecordingHooks : VehicleMatchHooks, VehicleHudHooks, VehicleEffectsHooks {
    bool matchManager = true, singlePlayerOrHost = true, singlePlayer = true, freeDrive = false;
    float resetHeight = -500.0f;
    engine::Ref<engine::GameObject> playerCar;
    int destroyedCalls = 0;
    bool destroyedPlayer = false;
    int resets = 0;
    int deathEffects = 0;
    int iconsRemoved = 0;
    bool minimapBlack = false;
    std::vector<bool> buttonToggles;

    bool HasMatchManager() const override { return matchManager; }
    bool IsSinglePlayerOrHost() const override { return singlePlayerOrHost; }
    float ResetHeight() const override { return resetHeight; }
    bool IsSinglePlayer() const override { return singlePlayer; }
    bool IsFreeDrive() const override { return freeDrive; }
    bool HasPlayerLocal(const engine::GameObject& car) const override { return playerCar.get() == &car; }
    void DestroyedCar(engine::GameObject&, bool player) override {
        ++destroyedCalls;
        destroyedPlayer = player;
    }
    void ResetCarToGround(Kyvo_CarControllerV3& car, const engine::Vector3& position, float offset) override {
        ++resets;
        VehicleMatchHooks::ResetCarToGround(car, position, offset);
    }
    void ToggleResetButton(bool show) override { buttonToggles.push_back(show); }
    void SetMinimapIconColor(engine::GameObject&, const engine::Color& c) override {
        minimapBlack = c.r == 0.0f && c.g == 0.0f && c.b == 0.0f;
    }
    void RemovePlayerIcon(engine::GameObject&) override { ++iconsRemoved; }
    void SpawnDeathEffect(const engine::Vector3&) override { ++deathEffects; }

    void Install() {
        VehicleHooks::SetMatch([this] { return static_cast<VehicleMatchHooks*>(this); });
        VehicleHooks::SetHud([this] { return static_cast<VehicleHudHooks*>(this); });
        VehicleHooks::SetEffects([this] { return static_cast<VehicleEffectsHooks*>(this); });
    }
};

// A particle service that keeps its records.
struct RecordingParticles : ParticleService {
    std::vector<std::shared_ptr<ParticleEmitterRecord>> live;
    std::shared_ptr<ParticleEmitterRecord> GetCustomById(int id) override {
        auto r = std::make_shared<ParticleEmitterRecord>();
        r->id = id;
        r->startSpeed = 5.0f;
        live.push_back(r);
        return r;
    }
    void ChangeTo(ParticleEmitterRecord& r, int id) override { r.id = id; }
    void Unregister(const std::shared_ptr<ParticleEmitterRecord>& r) override {
        std::erase(live, r);
    }
    void Install() {
        VehicleHooks::SetParticles([this] { return static_cast<ParticleService*>(this); });
    }
};

}  // namespace vehicle_test
