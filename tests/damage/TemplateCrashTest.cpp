// Crashes of the generated car templates, as a match spawns them: the scene's collision manager first, then the
// cars from "Assets/Prefabs/Cars/Car<n>", driven into each other and into a wall on the real physics.
#include <gtest/gtest.h>

#include <string>

#include "damage/CarAccess.h"
#include "damage/CarCollision.h"
#include "damage/CarHealth.h"
#include "damage/CollisionManager.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/CarComponents.h"
#include "vehicle/VehicleFixture.h"
#include "vehicle/VehicleHooks.h"

using namespace engine;
using namespace vehicle_test;

namespace {

struct TemplateCar {
    GameObject* root = nullptr;
    Kyvo_CarControllerV3* car = nullptr;
    Rigidbody* body = nullptr;
    CarHealth* health = nullptr;
    TestDriver* driver = nullptr;
    // What the HUD, the match and the match driver read.
    float HealthSeenOutside() const { return VehicleHooks::Damage().CurrentHealth(*root->GetComponent<CarComponents>()); }
};

class TemplateCrashTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        CarAccess::InstallVehicleSeams();
        // As in a match scene, the manager is there before any car.
        GameObject::Create("CollisionManager")->AddComponent<CollisionManager>();
        MakeGround();
    }

    TemplateCar Spawn(int n, const Vector3& at, float yaw) {
        TemplateCar c;
        auto t = Resources::Load<Template>("Assets/Prefabs/Cars/Car" + std::to_string(n));
        EXPECT_TRUE(t) << "car template " << n;
        if (!t) return c;
        c.root = Object::Instantiate(*t, at, Quaternion::Euler(0, yaw, 0));
        c.car = c.root->GetComponent<Kyvo_CarControllerV3>();
        c.body = c.root->GetComponent<Rigidbody>();
        c.health = c.root->GetComponent<CarHealth>();
        c.driver = c.root->AddComponent<TestDriver>();
        c.driver->car = c.car;
        return c;
    }
};

// Two cars of every body style meet head-on at 60 km/h: both lose health, and what the rest of the game reads
// as their health shows it.
TEST_F(TemplateCrashTest, TwoGeneratedCarsDrivenIntoEachOtherBothLoseHealth) {
    for (int n : {0, 3, 5}) {
        SCOPED_TRACE("car " + std::to_string(n));
        TemplateCar a = Spawn(n, {0, 0.3f, 0}, 0.0f);
        TemplateCar b = Spawn(n, {0, 0.3f, 30}, 180.0f);
        ASSERT_TRUE(a.car && b.car && a.health && b.health && a.body && b.body);
        Seconds(1.0f);  // settle on the wheels; the engines start
        ASSERT_EQ(a.health->curHealth, CarHealth::maxHealth);
        const float v = 60.0f / 3.6f;
        a.body->SetVelocity(a.root->transform()->forward() * v);
        b.body->SetVelocity(b.root->transform()->forward() * v);
        a.driver->gas = b.driver->gas = 1.0f;
        for (int i = 0; i < 200 && a.health->curHealth == CarHealth::maxHealth; ++i) Steps(1);
        Steps(5);
        EXPECT_LT(a.health->curHealth, CarHealth::maxHealth);
        EXPECT_LT(b.health->curHealth, CarHealth::maxHealth);
        EXPECT_EQ(a.HealthSeenOutside(), a.health->curHealth);
        EXPECT_EQ(b.HealthSeenOutside(), b.health->curHealth);
        Object::DestroyImmediate(a.root);
        Object::DestroyImmediate(b.root);
        Steps(1);
    }
}

// A car driven into a wall whose layer deals full damage loses health.
TEST_F(TemplateCrashTest, AGeneratedCarDrivenIntoAWallLosesHealth) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({0, 1, 25});
    wall->AddComponent<BoxCollider>()->SetSize({20, 2, 1});
    CollisionManager::I()->defaultMultiplier = 1.0f;
    TemplateCar c = Spawn(2, {0, 0.3f, 0}, 0.0f);
    ASSERT_TRUE(c.car && c.health);
    Seconds(1.0f);
    c.body->SetVelocity({0, 0, 70.0f / 3.6f});
    c.driver->gas = 1.0f;
    Seconds(2.0f);
    EXPECT_LT(c.health->curHealth, CarHealth::maxHealth);
}

// A car rammed from the side at its front-left wheel: that wheel takes the hit, the far rear wheel does not.
TEST_F(TemplateCrashTest, ACarRammedAtItsFrontWheelDamagesThatWheel) {
    TemplateCar a = Spawn(0, {0, 0.3f, 0}, 0.0f);
    ASSERT_TRUE(a.car);
    auto* cc = a.root->GetComponent<CarCollision>();
    ASSERT_TRUE(cc);
    ASSERT_GE(cc->carParts.size(), 5u);
    CarPart* fl = cc->carParts[1];
    CarPart* rr = cc->carParts[4];
    ASSERT_TRUE(fl && rr);
    const float axle = fl->transform()->position().z;
    TemplateCar b = Spawn(0, {-14, 0.3f, axle}, 90.0f);
    ASSERT_TRUE(b.car);
    Seconds(1.0f);
    b.body->SetVelocity(b.root->transform()->forward() * (60.0f / 3.6f));
    b.driver->gas = 1.0f;
    for (int i = 0; i < 200 && a.health->curHealth == CarHealth::maxHealth; ++i) Steps(1);
    Steps(5);
    EXPECT_LT(a.health->curHealth, CarHealth::maxHealth);
    EXPECT_LT(fl->currentHealth, fl->maxHealth) << "the rammed wheel";
    EXPECT_EQ(rr->currentHealth, rr->maxHealth) << "the far rear wheel";
}

}  // namespace
