// Drive checks on the real physics, headless: catalogue cars on a flat triangle ground.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/Kyvo_Skidmarks.h"
#include "vehicle/VehicleFixture.h"

using namespace vehicle_test;
using engine::Quaternion;
using engine::Vector3;

class DriveTest : public VehicleTest {
protected:
    // Throttle until the car goes faster than kmh (at most `seconds`).
    static bool DriveTo(Rig& r, float kmh, float seconds = 60.0f) {
        r.driver->gas = 1.0f;
        for (int i = 0; i < int(seconds / 0.02f); ++i) {
            Steps(1);
            if (r.car->speed >= kmh) return true;
        }
        return false;
    }
};

TEST_F(DriveTest, StandingStartShiftsUpAtTheGearTableSpeeds) {
    MakeGround();
    Rig r = BuildCar(CatalogueCar(2));
    Seconds(1.5f);  // settle; the engine is ready after 1 s
    ASSERT_TRUE(r.car->engineRunning);
    std::vector<float> shiftSpeeds;
    r.driver->gas = 1.0f;
    for (int i = 0; i < 6000 && shiftSpeeds.size() < 3; ++i) {
        // The change starts in the physics step; the speed there is the one the gearbox compared.
        const bool before = r.car->changingGear;
        Steps(1);
        if (!before && r.car->changingGear) shiftSpeeds.push_back(r.car->speed);
    }
    ASSERT_EQ(shiftSpeeds.size(), 3u) << "the car did not shift three times";
    for (std::size_t g = 0; g < 3; ++g) {
        SCOPED_TRACE(testing::Message() << "shift out of gear " << g);
        EXPECT_GE(shiftSpeeds[g], r.car->targetSpeedForGear[g] - 0.5f);
        EXPECT_LT(shiftSpeeds[g], r.car->targetSpeedForGear[g] + 3.0f);
    }
    Seconds(1.0f);
    EXPECT_EQ(r.car->currentGear, 3);
    EXPECT_EQ(r.car->direction, 1);
    EXPECT_EQ(r.car->Gear(), "4");
}

TEST_F(DriveTest, FullBrakeAtRestEngagesReverseAndTheBrakePedalDrivesBackwards) {
    MakeGround();
    Rig r = BuildCar(CatalogueCar(0));
    Seconds(1.5f);
    r.driver->brake = 1.0f;
    Steps(2);  // the driver writes in the frame; the gearbox sees it at the next physics step
    EXPECT_TRUE(r.car->changingGear);
    EXPECT_EQ(r.car->direction, 1);
    Seconds(r.car->stats->gearShiftingDelay + 0.1f);
    EXPECT_FALSE(r.car->changingGear);
    EXPECT_EQ(r.car->direction, -1);
    EXPECT_EQ(r.car->Gear(), "R");
    EXPECT_FLOAT_EQ(r.car->_gasInput(), 1.0f);  // the brake pedal is the reverse throttle
    Seconds(3.0f);
    EXPECT_LT(r.forwardSpeed(), -1.0f);
    // Released: back to gear 0 once the car no longer rolls backwards faster than 1 m/s; while reversing the
    // gas pedal brakes.
    r.driver->brake = 0.0f;
    Steps(2);
    EXPECT_EQ(r.car->direction, -1);
    r.driver->gas = 1.0f;
    for (int i = 0; i < 200 && r.car->direction == -1; ++i) Steps(1);
    EXPECT_EQ(r.car->direction, 1);
    EXPECT_EQ(r.car->currentGear, 0);
    EXPECT_GT(r.forwardSpeed(), -1.0f);
}

TEST_F(DriveTest, BrakingStopsTheCarWithoutTurningTheWheelsBackwards) {
    MakeGround();
    Rig r = BuildCar(CatalogueCar(1));
    Seconds(1.5f);
    ASSERT_TRUE(DriveTo(r, 70.0f));
    r.driver->gas = 0.0f;
    r.driver->brake = 0.8f;  // below the reverse threshold
    float minRpm = 0.0f;
    bool stopped = false;
    for (int i = 0; i < 1000; ++i) {
        Steps(1);
        for (auto* w : r.wheels) minRpm = std::fmin(minRpm, w->wheelCollider->rpm());
        if (r.car->speed < 0.5f) {
            stopped = true;
            break;
        }
    }
    EXPECT_TRUE(stopped);
    EXPECT_GT(minRpm, -5.0f);
    // It stays stopped.
    Seconds(2.0f);
    EXPECT_LT(r.car->speed, 0.5f);
    EXPECT_EQ(r.car->direction, 1);
}

TEST_F(DriveTest, ACarOnItsRoofIsPutBackUprightWithItsHeading) {
    RecordingHooks hooks;
    hooks.Install();
    MakeGround();
    CarBuild b = CatalogueCar(0);
    b.position = Vector3(5.0f, 1.5f, 3.0f);
    b.rotation = Quaternion::Euler(0.0f, 30.0f, 180.0f);
    Rig r = BuildCar(b);
    Seconds(1.0f);
    ASSERT_GT(r.root->transform()->eulerAngles().z, 150.0f);  // lying on its roof
    EXPECT_EQ(hooks.resets, 0);
    Seconds(2.0f);
    EXPECT_EQ(hooks.resets, 1);
    const Vector3 e = r.root->transform()->eulerAngles();
    EXPECT_NEAR(std::fmin(e.z, 360.0f - e.z), 0.0f, 3.0f);
    EXPECT_NEAR(std::fmin(e.x, 360.0f - e.x), 0.0f, 3.0f);
    EXPECT_NEAR(engine::Mathf::DeltaAngle(e.y, 30.0f), 0.0f, 3.0f);
    EXPECT_EQ(r.car->resetTime, 0.0f);
    Seconds(2.0f);
    EXPECT_TRUE(r.wheels[0]->currentGrounded);  // back on its wheels
    EXPECT_EQ(hooks.resets, 1);
}

TEST_F(DriveTest, TheWreckRunsOnceAndLeavesADeadBody) {
    RecordingHooks hooks;
    RecordingParticles particles;
    hooks.Install();
    particles.Install();
    MakeGround();
    Rig r = BuildCar(CatalogueCar(3));
    hooks.playerCar = r.root;
    Seconds(1.5f);
    ASSERT_TRUE(DriveTo(r, 20.0f));
    r.car->Destroy();
    r.car->Destroy();  // nothing more
    EXPECT_EQ(hooks.destroyedCalls, 1);
    EXPECT_TRUE(hooks.destroyedPlayer);
    EXPECT_TRUE(hooks.minimapBlack);
    EXPECT_EQ(hooks.deathEffects, 1);
    EXPECT_EQ(hooks.iconsRemoved, 1);
    EXPECT_TRUE(r.car->destroyed);
    EXPECT_FALSE(r.car->canControl);
    EXPECT_FALSE(r.car->engineRunning);
    EXPECT_EQ(r.car->fuelInput, 0.0f);
    engine::Transform* c = r.root->transform()->Find("Chassis/C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->gameObject()->layer(), GameSettings::layerCarDestroyed);
    // Smoke (3) and fire (4) at the engine's fire point.
    ASSERT_TRUE(r.car->psS && r.car->psF);
    EXPECT_EQ(r.car->psS->id, 3);
    EXPECT_EQ(r.car->psF->id, 4);
    EXPECT_TRUE(r.car->psS->enabled && r.car->psF->enabled);
    Steps(1);
    // The wheels fell off: the controller's references read as missing.
    for (auto* w : r.car->Wheels()) EXPECT_EQ(w, nullptr);
    for (auto& w : r.car->allWheelColliders) EXPECT_EQ(w.get(), nullptr);
    // Still simulated: speed keeps updating, the fire follows the car; no drive any more.
    r.driver->gas = 1.0f;
    r.body->SetVelocity(r.root->transform()->forward() * 8.0f);
    Steps(1);
    EXPECT_GT(r.car->speed, 1.0f);
    const Vector3 before = r.root->transform()->position();
    Seconds(3.0f);
    EXPECT_LT(r.car->speed, 1.0f);
    EXPECT_LT(Vector3::Distance(before, r.root->transform()->position()), 12.0f);
    engine::Transform* fire = r.car->fireParticleSpawn.get();
    ASSERT_NE(fire, nullptr);
    EXPECT_LT(Vector3::Distance(r.car->psF->position, fire->position()), 1e-3f);
}

TEST_F(DriveTest, AWheelspinningLaunchLaysSkidMarksAndTheTrailEndsWithTheSlip) {
    MakeGround();
    Rig r = BuildCar(CatalogueCar(5));  // the race car spins its rear wheels at the start
    Seconds(1.5f);
    Kyvo_Skidmarks* layer = Kyvo_Skidmarks::I();
    ASSERT_NE(layer, nullptr);  // made from its template by the first wheel
    EXPECT_EQ(layer->numMarks, 0);
    r.driver->gas = 1.0f;
    bool trail = false;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        trail = trail || r.wheels[2]->lastSkidmark >= 0;
    }
    EXPECT_TRUE(trail);
    EXPECT_GT(layer->numMarks, 0);
    // Cruising without slip: the trail is broken.
    r.driver->gas = 0.2f;
    Seconds(3.0f);
    EXPECT_LT(r.wheels[2]->wheelSlipAmountForward, 0.5f);
    EXPECT_EQ(r.wheels[2]->lastSkidmark, -1);
}
