#include <gtest/gtest.h>

#include "DamageFixture.h"
#include "damage/CarParts.h"
#include "damage/CarPartHingeJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;
using namespace damage_test;

namespace {

// Keeps the flash flag of the reports in the order they arrive, so a hit that sends no report
// shows up as a missing entry.
struct RecordingHud : VehicleHudHooks {
    std::vector<bool> flashes;
    void DamagedPart(CarPart&, bool flash) override { flashes.push_back(flash); }
};

struct MatchAround : VehicleMatchHooks {
    bool HasMatchManager() const override { return true; }
};

class PartsTest : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        Physics::Install();
    }
    // The installed hooks capture the fixture or a test's local variable, so they are cleared
    // before they could be called by a later test.
    void TearDown() override {
        VehicleHooks::ResetForTests();
        DamageFixture::TearDown();
    }

    // A hood on the car's body: the template's hinge joint (axis x, limits 0..60), body and box collider.
    CarPartHingeJoint* MakeHood(TestCar& car) {
        auto* body = car.root->AddComponent<Rigidbody>();
        GameObject* hood = GameObject::Create("Hood", car.root->transform());
        // Built switched off: the hinge part is added last and the object switched on after that,
        // so its setup finds the joint, limits, body and collider ready to take over.
        hood->SetActive(false);
        hood->transform()->SetLocalPosition({0, 0.8f, 1.0f});
        auto* rb = hood->AddComponent<Rigidbody>();
        rb->SetCenterOfMass({0, 0, 0.5f});
        auto* j = hood->AddComponent<HingeJoint>();
        j->SetAxis({1, 0, 0});
        j->SetLimits({0.0f, 60.0f});
        j->SetConnectedBody(body);
        hood->AddComponent<BoxCollider>()->SetSize({1.4f, 0.05f, 1.0f});
        auto* h = hood->AddComponent<CarPartHingeJoint>();
        hood->SetActive(true);
        return h;
    }
    MatchAround matchAround;
};

}  // namespace

TEST_F(PartsTest, AHingedPanelSwingsAfterThreeCappedDentsAndFallsOffAtTheSixteenth) {
    // Must come before MakeHood, because the panel decides during its setup whether to wait
    // switched off.
    VehicleHooks::SetMatch([this] { return static_cast<VehicleMatchHooks*>(&matchAround); });
    TestCar car = MakeCar("Car", {0, 0, 0});
    CarPartHingeJoint* hood = MakeHood(car);
    GameObject* go = hood->gameObject();
    EXPECT_EQ(go->GetComponent<HingeJoint>(), nullptr);
    EXPECT_EQ(go->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(go->GetComponent<Collider>(), nullptr);
    EXPECT_FALSE(go->activeSelf()) << "a closed panel waits switched off in a match";
    EXPECT_EQ(hood->limits.y, 60.0f);
    EXPECT_EQ(hood->offset, 1.0f) << "axis x, centre of mass ahead: +1";
    EXPECT_EQ(hood->cSize.x, 1.4f);
    // No frame is stepped in the loop, so the changes come from Collision itself: hit 2 leaves the
    // hood off, hit 3 switches it on, hit 15 leaves it attached and hit 16 drops it.
    for (int i = 1; i <= 16; ++i) {
        SCOPED_TRACE(i);
        hood->Collision(0.025f, {0, 1, 1}, {0, -1, 0});
        EXPECT_EQ(hood->active, i >= 3);
        EXPECT_EQ(go->activeSelf(), i >= 3);
        EXPECT_EQ(hood->disconnected, i >= 16);
    }
    EXPECT_EQ(go->transform()->parent(), nullptr);
    EXPECT_NE(go->GetComponent<Rigidbody>(), nullptr);
    auto* box = go->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size().z, 1.0f) << "it falls with the template's collider";
    float damage = hood->damage;
    // Only x is compared below, since the hood turns about the x axis.
    Vector3 spin = hood->fakedAngularVelocity;
    hood->Collision(0.025f, {0, 1, 1}, {0, -1, 0});
    hood->OnCarCollision(0.025f, {0, 1, 1}, {0, -1, 0});
    EXPECT_EQ(hood->damage, damage) << "a fallen panel ignores dents";
    EXPECT_EQ(hood->fakedAngularVelocity.x, spin.x) << "and kicks";
    StepSeconds(10.5);
    EXPECT_FALSE(go->activeSelf()) << "switched off 10 s after it fell";
    // A fallen hood is switched off but not destroyed, which is why it can be put back on the car
    // here.
    hood->ReplayReset();
    EXPECT_EQ(go->transform()->parent(), car.root->transform());
    EXPECT_FALSE(hood->disconnected);
    EXPECT_EQ(hood->damage, 0.0f);
    EXPECT_EQ(go->GetComponent<Rigidbody>(), nullptr);
}

TEST_F(PartsTest, AnExtraPartIsHitByEveryDamagingContactAndBreaksOffAtZero) {
    TestCar car = MakeCar("Car", {0, 0, 0});
    GameObject* bar = GameObject::Create("Bar", car.root->transform());
    bar->transform()->SetLocalPosition({0, 1.5f, 0});
    auto* part = bar->AddComponent<CarPartAdditional>();
    StepFrames(1);  // its first frame registers it
    ASSERT_EQ(car.collision->additionalCarParts.size(), 1u);
    std::vector<ContactPoint> far{{{0, 0, -1.8f}, {0, 0, 1}, 0.0f}};  // nowhere near the bar
    car.collision->Damage(far, 12.4f);
    EXPECT_NEAR(part->currentHealth, 0.8f, 1e-4f);
    EXPECT_FALSE(part->dynamic);
    // The remaining 0.8 is used up by a contact of only 0.2, and health stops at exactly 0.
    car.collision->Damage(far, 0.2f);
    EXPECT_EQ(part->currentHealth, 0.0f);
    EXPECT_TRUE(part->dynamic);
    EXPECT_EQ(bar->transform()->parent(), car.root->transform()) << "it breaks off at the end of the frame";
    StepFrames(1);
    EXPECT_EQ(bar->transform()->parent(), nullptr);
    EXPECT_NE(bar->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(bar->GetComponent<CarPartAdditional>(), nullptr);
    EXPECT_TRUE(car.collision->additionalCarParts.empty());
    car.collision->Damage(far, 1.0f);  // nothing left to hit
    StepSeconds(10.5);
    // Nothing else in this scene has a Rigidbody, so finding none means the bar is gone.
    EXPECT_EQ(Object::FindFirstObjectOfType<Rigidbody>(), nullptr) << "destroyed 10 s later";
}

TEST_F(PartsTest, TheEngineReportsToThePlayersHudFlashingAboveOne) {
    RecordingHud hud;
    VehicleHooks::SetHud([&hud] { return static_cast<VehicleHudHooks*>(&hud); });
    TestCar car = MakeCar("Car", {0, 0, 0}, 0.0f, true);
    GameObject* e = GameObject::Create("Engine", car.root->transform());
    e->transform()->SetLocalPosition({0, 0.5f, 1.3f});
    auto* engine = e->AddComponent<CarPartEngine>();
    StepFrames(1);
    // The offset points from the part to the car's centre: 0 - 1.3 = -1.3.
    EXPECT_EQ(engine->relCarCenterOffset.z, -1.3f);
    engine->Hit(1.0f, true);
    engine->Hit(1.01f, true);
    engine->Hit(50.0f, false);
    engine->Hit(500.0f, true);
    // Four hits give three entries: 1.0 does not flash, 1.01 and 500 do, and the hit of 50 passed
    // with false is not reported.
    EXPECT_EQ(hud.flashes, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(engine->currentHealth, 0.0f) << "kept within 0..maxHealth";
}
