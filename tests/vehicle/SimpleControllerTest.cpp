// The police chasers' simple controller on the real physics.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/Rigidbody.h"
#include "vehicle/Kyvo_CarControllerSimple.h"
#include "vehicle/VehicleFixture.h"

using namespace vehicle_test;
using engine::Vector3;

namespace {

// These plain pointers own nothing. After a wreck, check the wheels through the controller's own
// references, which then read as null, and not through this array.
struct PoliceCar {
    engine::GameObject* root = nullptr;
    Kyvo_CarControllerSimple* car = nullptr;
    engine::Rigidbody* body = nullptr;
    std::array<Kyvo_WheelColliderSimple*, 4> wheels{};
};

// A 1400 kg car with the simple controller, built inactive and switched on like a template.
PoliceCar MakePoliceCar(const Vector3& at = Vector3(0.0f, 0.7f, 0.0f)) {
    using namespace engine;
    PoliceCar p;
    p.root = GameObject::Create("Police");
    // The car stays inactive until its collider, wheels and references are in place, because the
    // first test reads the gear table and wheel mass straight after this function returns, with no
    // step in between.
    p.root->SetActive(false);
    p.root->transform()->SetPosition(at);
    p.body = p.root->AddComponent<Rigidbody>();
    p.body->SetMass(1400.0f);
    auto* box = GameObject::Create("Body", p.root->transform())->AddComponent<BoxCollider>();
    // The lower face lies at 0.45 - 0.7 / 2 = 0.1 above the wheel mounts, so the wheels carry the
    // car and not the body.
    box->SetCenter(Vector3(0.0f, 0.45f, 0.0f));
    box->SetSize(Vector3(1.8f, 0.7f, 4.4f));
    // The order is front left, front right, rear left, rear right. Wheels and models share this
    // index, and the assignments to the controller below rely on it.
    const Vector3 corners[4] = {{-0.8f, 0.0f, 1.35f}, {0.8f, 0.0f, 1.35f}, {-0.8f, 0.0f, -1.35f}, {0.8f, 0.0f, -1.35f}};
    std::array<Transform*, 4> models{};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create("Wheel" + std::to_string(i), p.root->transform());
        w->SetLayer(GameSettings::layerWheelCollider);
        w->transform()->SetLocalPosition(corners[i]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->SetRadius(0.35f);
        wc->SetSuspensionDistance(0.2f);
        wc->SetSuspensionSpring(JointSpring{70000.0f, 4500.0f, 0.5f});
        wc->SetForceAppPointDistance(0.35f);
        // Peak and tail of the curve both have the value 2, so a slipping tyre keeps its full
        // grip.
        wc->SetForwardFriction({0.2f, 2.0f, 2.0f, 2.0f, 1.0f});
        wc->SetSidewaysFriction({0.25f, 2.0f, 2.0f, 2.0f, 1.0f});
        p.wheels[std::size_t(i)] = w->AddComponent<Kyvo_WheelColliderSimple>();
        models[std::size_t(i)] = GameObject::Create("Model" + std::to_string(i), p.root->transform())->transform();
    }
    p.car = p.root->AddComponent<Kyvo_CarControllerSimple>();
    p.car->FrontLeftWheelCollider = p.wheels[0];
    p.car->FrontRightWheelCollider = p.wheels[1];
    p.car->RearLeftWheelCollider = p.wheels[2];
    p.car->RearRightWheelCollider = p.wheels[3];
    p.car->FrontLeftWheelTransform = models[0];
    p.car->FrontRightWheelTransform = models[1];
    p.car->RearLeftWheelTransform = models[2];
    p.car->RearRightWheelTransform = models[3];
    p.root->SetActive(true);
    return p;
}

}  // namespace

// No driver object feeds this controller, so the tests write gasInput and brakeInput on it
// themselves.
class SimpleControllerTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        MakeGround();
    }
};

TEST_F(SimpleControllerTest, SetUpGearTableAndEngineStart) {
    PoliceCar p = MakePoliceCar();
    // Six equal steps up to 220: gear 0 ends at 220 / 6 = 36.667, gear 2 at 3 x 36.667 = 110.
    const float tops[] = {36.667f, 73.333f, 110.0f, 146.667f, 183.333f, 220.0f};
    ASSERT_EQ(p.car->gearSpeed.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.car->gearSpeed[std::size_t(i)], tops[i], 1e-2f);
    EXPECT_FLOAT_EQ(p.body->drag(), 0.05f);
    EXPECT_FLOAT_EQ(p.body->angularDrag(), 0.25f);
    EXPECT_FLOAT_EQ(p.body->maxAngularVelocity(), 8.0f);
    // A tenth of the body's mass times the wheel radius: 140 x 0.35 = 49.
    EXPECT_NEAR(p.wheels[0]->wheelCollider()->mass(), 1400.0f / 10.0f * 0.35f, 1e-3f);
    // The waits add up to 0.5, 1.1 and 2.1 s, just around the two changes at 1 s and 2 s.
    Seconds(0.5f);
    EXPECT_TRUE(p.car->engineStarting);
    EXPECT_FALSE(p.car->engineRunning);
    Seconds(0.6f);
    EXPECT_TRUE(p.car->engineRunning);
    EXPECT_TRUE(p.car->engineStarting);  // the start ends one second later
    Seconds(1.0f);
    EXPECT_FALSE(p.car->engineStarting);
    // The heading markers were made one per physics step.
    auto* steer = p.root->transform()->Find("Steering Direction");
    auto* velocity = p.root->transform()->Find("Velocity Direction");
    ASSERT_NE(steer, nullptr);
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(steer->localPosition(), Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(velocity->localScale(), Vector3(0.1f, 0.1f, 3.0f));
}

TEST_F(SimpleControllerTest, DrivesShiftsAtSeventyPercentAndReverses) {
    PoliceCar p = MakePoliceCar();
    Seconds(1.5f);
    p.car->gasInput = 1.0f;
    float shiftSpeed = -1.0f;
    // At most 20 seconds of 0.02 s steps. The speed is taken in the step where changingGear turns
    // true, before the car can gain more.
    for (int i = 0; i < 50 * 20 && shiftSpeed < 0.0f; ++i) {
        const bool before = p.car->changingGear;
        Steps(1);
        if (!before && p.car->changingGear) shiftSpeed = p.car->speed;
    }
    ASSERT_GT(shiftSpeed, 0.0f);
    // 0.7 x 36.667 = 25.67, so a shift between about 23.7 and 27.7 passes.
    EXPECT_NEAR(shiftSpeed, 0.7f * 36.667f, 2.0f);
    Seconds(0.5f);
    EXPECT_EQ(p.car->currentGear, 1);
    // Brake to a stop, then the held brake engages reverse and drives backwards.
    p.car->gasInput = 0.0f;
    p.car->brakeInput = 1.0f;
    Seconds(8.0f);
    EXPECT_TRUE(p.car->Reversing());
    // Projecting the velocity on the forward axis gives it a sign, so rolling forwards cannot pass
    // as reversing.
    EXPECT_LT(Vector3::Dot(p.body->velocity(), p.root->transform()->forward()), -0.5f);
}

TEST_F(SimpleControllerTest, TheRawThrottleRestartsAStoppedEngine) {
    PoliceCar p = MakePoliceCar();
    // The first start must be over, including its last second, or engineStarting would still be
    // true below without any restart.
    Seconds(2.5f);
    p.car->engineRunning = false;
    p.car->fuelInput = 0.0f;
    p.car->gasInput = 1.0f;
    Steps(1);
    EXPECT_TRUE(p.car->engineStarting);
    Seconds(1.1f);
    EXPECT_TRUE(p.car->engineRunning);
}

TEST_F(SimpleControllerTest, TheWreckRunsOnceAndRemovesTheWheels) {
    PoliceCar p = MakePoliceCar();
    Seconds(2.0f);
    p.car->Destroy();
    EXPECT_TRUE(p.car->destroyed);
    EXPECT_FALSE(p.car->engineRunning);
    EXPECT_EQ(p.car->brakeInput, 0.1f);
    p.car->Destroy();
    // The wheels are gone only after a step, so the references are read after it.
    Steps(1);
    EXPECT_EQ(p.car->FrontLeftWheelCollider.get(), nullptr);
    EXPECT_EQ(p.car->RearRightWheelCollider.get(), nullptr);
    p.body->SetVelocity(Vector3(0.0f, 0.0f, 5.0f));
    Steps(1);
    EXPECT_GT(p.car->speed, 1.0f);  // the speed is still measured
}
