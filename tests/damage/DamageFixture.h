#pragma once
// A headless scene for the damage tests: the scene's CollisionManager first (as match scenes have it), cars made
// in code (root with the hub, health and collision receiver, parts with boxes), synthetic contact records, and
// recording versions of the damage seams.
#include <memory>
#include <string>
#include <vector>

#include "damage/CarCollision.h"
#include "damage/CarHealth.h"
#include "damage/CollisionManager.h"
#include "damage/DamageHooks.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collision.h"
#include "platform/engine/EngineFixture.h"
#include "vehicle/CarComponents.h"
#include "vehicle/CarPart.h"
#include "vehicle/VehicleHooks.h"

namespace damage_test {

// A part that records every hit.
class RecordingPart : public CarPart {
public:
    std::vector<float> hits;
    static inline std::vector<std::string>* order = nullptr;
    void Hit(float damage, bool isPlayer) override {
        CarPart::Hit(damage, isPlayer);
        hits.push_back(damage);
        if (order) order->push_back(transform()->root()->gameObject()->name());
    }
};

struct RecordingEffects : CrashEffects {
    std::vector<engine::Vector3> sounds, particles, glass;
    void CrashSound(const engine::Vector3& p, float, float) override { sounds.push_back(p); }
    void CrashParticles(const engine::Vector3& p) override { particles.push_back(p); }
    void GlassShatter(const engine::Vector3& p) override { glass.push_back(p); }
};

struct RecordingMatch : DamageMatch {
    std::vector<float> dealt;
    int shakes = 0;
    void AddPlayerDealtDamage(float d) override { dealt.push_back(d); }
    void PlayerCameraCollision(const engine::Collision&) override { ++shakes; }
};

struct RecordingReplay : DamageReplay {
    int collisions = 0;
    std::vector<float> health;
    bool Exists() override { return true; }
    void AddEventCollision(const engine::Collision&, engine::Transform*, engine::Transform*) override { ++collisions; }
    void AddEventHealth(float h, engine::Transform*) override { health.push_back(h); }
};

struct TestCar {
    engine::GameObject* root = nullptr;
    CarHealth* health = nullptr;
    CarCollision* collision = nullptr;
    CarComponents* hub = nullptr;
    RecordingPart* front = nullptr;  // a box at the front bumper
    RecordingPart* rear = nullptr;   // a box at the rear bumper
};

class DamageFixture : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        managerObject = engine::GameObject::Create("CollisionManager");
        manager = managerObject->AddComponent<CollisionManager>();
        CrashEffects::Install(&effects);
        DamageMatch::Install(&match);
        DamageReplay::Install(&replay);
    }
    void TearDown() override {
        CrashEffects::Uninstall(&effects);
        DamageMatch::Uninstall(&match);
        DamageReplay::Uninstall(&replay);
        EngineFixture::TearDown();
    }

    // A car at `position` facing +z (or `yaw` degrees), 4 m long.
    TestCar MakeCar(const std::string& name, const engine::Vector3& position, float yaw = 0.0f, bool player = false) {
        TestCar c;
        c.root = engine::GameObject::Create(name);
        c.root->transform()->SetPositionAndRotation(position, engine::Quaternion::Euler(0, yaw, 0));
        c.hub = c.root->AddComponent<CarComponents>();
        c.hub->isPlayer = player;
        c.health = c.root->AddComponent<CarHealth>();
        c.collision = c.root->AddComponent<CarCollision>();
        auto part = [&](const char* n, float z) {
            auto* go = engine::GameObject::Create(n, c.root->transform());
            go->transform()->SetLocalPosition({0, 0, z});
            auto* p = go->AddComponent<RecordingPart>();
            p->boxSizeHalf = {1.0f, 0.6f, 0.5f};
            c.collision->carParts.emplace_back(p);
            return p;
        };
        c.front = part("Front", 1.8f);
        c.rear = part("Rear", -1.8f);
        return c;
    }

    // A contact record as the physics gives it to `self` for a touch with `other` at a world point.
    static engine::Collision Contact(engine::GameObject* other, const engine::Vector3& point,
                                     const engine::Vector3& normal, const engine::Vector3& relativeVelocity) {
        engine::Collision c;
        c.contacts.push_back({point, normal, 0.0f});
        c.relativeVelocity = relativeVelocity;
        c.gameObject = other;
        c.layer = other ? other->layer() : 0;
        c.root = other ? other->transform()->root() : nullptr;
        return c;
    }

    engine::GameObject* MakeWall(const std::string& name, int layer) {
        auto* w = engine::GameObject::Create(name);
        w->SetLayer(layer);
        return w;
    }

    engine::GameObject* managerObject = nullptr;
    CollisionManager* manager = nullptr;
    RecordingEffects effects;
    RecordingMatch match;
    RecordingReplay replay;
};

}  // namespace damage_test
