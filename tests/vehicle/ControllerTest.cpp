// The controller and its wheels on a car standing on the ground: set-up, the frame step's rules, the wheels'
// commands, the ground refresh, the resets and the wheel falling off. The physics runs; where a rule reads a
// wheel value, the test writes it after the physics step that would have set it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Time.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/VehicleFixture.h"
#include "vehicle/WheelModel.h"

using namespace vehicle_test;
using engine::Quaternion;
using engine::Vector3;

class ControllerTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        MakeGround();
    }
    // A settled reference car (rear-wheel drive, 5 gears, top speed 200) with its engine running.
    Rig Settled(CarBuild b = ReferenceCar()) {
        Rig r = BuildCar(b);
        Seconds(1.5f);
        return r;
    }
};

TEST_F(ControllerTest, WithoutControlTheInputsAreHeldAfterEveryFrame) {
    Rig r = Settled();
    r.car->canControl = false;
    r.driver->gas = 1.0f;
    r.driver->brake = 0.7f;
    r.driver->handbrake = 0.0f;
    r.driver->boost = 2.5f;
    for (int i = 0; i < 5; ++i) {
        Steps(1);
        EXPECT_EQ(r.car->gasInput, 0.0f);
        EXPECT_EQ(r.car->brakeInput, 0.0f);
        EXPECT_EQ(r.car->handbrakeInput, 1.0f);
        EXPECT_EQ(r.car->boostInput, 1.0f);
    }
    EXPECT_FALSE(r.car->changingGear);  // no gearbox
    EXPECT_LT(r.car->speed, 0.5f);
}

TEST_F(ControllerTest, EngineStartsOneSecondAfterCreationOnTheGameClock) {
    Rig r = BuildCar(ReferenceCar());
    EXPECT_TRUE(r.car->engineStarting);
    EXPECT_FALSE(r.car->engineRunning);
    engine::Time::SetTimeScale(0.0f);
    Seconds(2.0f);
    EXPECT_FALSE(r.car->engineRunning);  // the task stands still while the game is paused
    engine::Time::SetTimeScale(1.0f);
    Seconds(0.9f);
    EXPECT_FALSE(r.car->engineRunning);
    Seconds(0.2f);
    EXPECT_TRUE(r.car->engineRunning);
    EXPECT_FALSE(r.car->engineStarting);
    EXPECT_EQ(r.car->fuelInput, 1.0f);
}

TEST_F(ControllerTest, AWreckDuringTheEngineStartKeepsTheEngineOff) {
    Rig r = BuildCar(ReferenceCar());
    Seconds(0.4f);
    r.car->Destroy();
    Seconds(2.0f);
    EXPECT_FALSE(r.car->engineRunning);
    EXPECT_EQ(r.car->fuelInput, 0.0f);
}

TEST_F(ControllerTest, SpeedAndGearText) {
    Rig r = Settled();
    struct Case {
        float kmh;
        GameSettings::UnitsSpeed unit;
        const char* text;
    };
    const Case cases[] = {{0.0f, GameSettings::UnitsSpeed::KMH, "0"},
                          {100.0f, GameSettings::UnitsSpeed::KMH, "100"},
                          {100.0f, GameSettings::UnitsSpeed::MPH, "62"},
                          {2.5f, GameSettings::UnitsSpeed::KMH, "2"},  // halves go to the even neighbour
                          {3.5f, GameSettings::UnitsSpeed::KMH, "4"}};
    const auto unit = GameSettings::speedUnit;
    for (const Case& c : cases) {
        r.car->speed = c.kmh;
        GameSettings::speedUnit = c.unit;
        EXPECT_EQ(r.car->Speed(), c.text) << c.kmh;
    }
    GameSettings::speedUnit = unit;
    r.car->currentGear = 2;
    EXPECT_EQ(r.car->Gear(), "3");
    r.car->direction = -1;
    EXPECT_EQ(r.car->Gear(), "R");
    r.car->NGear = true;
    EXPECT_EQ(r.car->Gear(), "N");  // neutral wins, even while reversing
}

TEST_F(ControllerTest, GaugesAndSteeringWheel) {
    Rig r = Settled();
    auto* rpmNeedle = engine::GameObject::Create("NeedleRPM", r.root->transform())->transform();
    auto* speedNeedle = engine::GameObject::Create("NeedleSpeed", r.root->transform())->transform();
    auto* wheel = engine::GameObject::Create("SteeringWheel", r.root->transform())->transform();
    r.car->needleRPM = rpmNeedle;
    r.car->needleSpeed = speedNeedle;
    r.car->steeringWheel = wheel;
    r.car->steerNoiseMax = 0.0f;
    r.car->steerNoise = r.car->steerNoiseTarget = 0.0f;
    r.car->rawEngineRPM = 5000.0f;
    r.car->speed = 300.0f;  // past the 160 mph end stop
    r.car->steerInput = 1.0f;
    r.car->CustomUpdate(false);
    EXPECT_NEAR(engine::Mathf::DeltaAngle(rpmNeedle->localEulerAngles().z, 0.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(engine::Mathf::DeltaAngle(speedNeedle->localEulerAngles().z, -132.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(engine::Mathf::DeltaAngle(wheel->localEulerAngles().z, -40.0f), 0.0f, 1e-3f);
}

TEST_F(ControllerTest, SteeringNoiseStandsStillAtLowSpeedOrWithoutSteering) {
    Rig r = Settled();
    r.car->steerNoiseTarget = 0.05f;
    r.car->speed = 10.0f;
    r.car->steerInput = 1.0f;
    r.car->CustomUpdate(false);
    EXPECT_EQ(r.car->steerNoise, 0.0f);
    r.car->speed = 50.0f;
    r.car->steerInput = 0.0f;
    r.car->CustomUpdate(false);
    EXPECT_EQ(r.car->steerNoise, 0.0f);
    r.car->steerInput = 1.0f;
    r.car->CustomUpdate(false);
    EXPECT_GT(std::fabs(r.car->steerNoise), 0.0f);
}

TEST_F(ControllerTest, SensitivityAdjusterSlowsTheSteeringAtSpeed) {
    Rig r = Settled();
    r.car->steerAngleSensitivityAdjuster = true;
    r.car->speed = 0.0f;
    r.car->steerInput = 1.0f;
    r.car->CustomUpdate(false);
    EXPECT_EQ(r.car->_steerInput, 1.0f);  // no limit at standstill
    r.car->_steerInput = 0.0f;
    r.car->speed = 30.0f;
    r.car->CustomUpdate(false);
    EXPECT_NEAR(r.car->_steerInput, 0.1f, 1e-5f);
}

TEST_F(ControllerTest, BrakesHandbrakeAndTheirDistribution) {
    Rig r = Settled();
    r.car->brakeTorque = 3000.0f;
    r.driver->writeInputs = false;
    auto brake = [&](int i) { return r.wheels[std::size_t(i)]->wheelCollider->brakeTorque(); };
    r.car->brakeInput = 1.0f;
    r.car->CustomUpdate(false);
    EXPECT_FLOAT_EQ(brake(0), 3000.0f);
    EXPECT_FLOAT_EQ(brake(1), 3000.0f);
    EXPECT_FLOAT_EQ(brake(2), 1500.0f);
    EXPECT_FLOAT_EQ(brake(3), 1500.0f);
    // Handbrake: the rear wheels get 1.5 x the brake torque, the front ones keep their last torque.
    r.car->brakeInput = 0.0f;
    r.car->handbrakeInput = 0.5f;
    r.car->CustomUpdate(false);
    EXPECT_FLOAT_EQ(brake(0), 3000.0f);
    EXPECT_FLOAT_EQ(brake(2), 2250.0f);
    EXPECT_FLOAT_EQ(brake(3), 2250.0f);
}

TEST_F(ControllerTest, AbsLetsGoAbove30KmhAndEspReplacesTheBrake) {
    Rig r = Settled();
    r.car->brakeTorque = 3000.0f;
    r.car->ESP = false;
    r.driver->writeInputs = false;
    r.car->brakeInput = 1.0f;
    r.car->speed = 80.0f;
    for (auto* w : r.wheels) w->currentGroundHit.forwardSlip = 0.0f;
    r.wheels[1]->currentGroundHit.forwardSlip = -0.5f;  // the front-right wheel locks
    r.car->CustomUpdate(false);
    EXPECT_FLOAT_EQ(r.wheels[0]->wheelCollider->brakeTorque(), 3000.0f);  // before it in the order
    EXPECT_FLOAT_EQ(r.wheels[1]->wheelCollider->brakeTorque(), 50.0f);
    EXPECT_FLOAT_EQ(r.wheels[2]->wheelCollider->brakeTorque(), 50.0f);  // held for the rest of the frame
    EXPECT_TRUE(r.car->ABSAct);
    r.car->speed = 30.0f;
    r.car->CustomUpdate(false);
    EXPECT_FLOAT_EQ(r.wheels[1]->wheelCollider->brakeTorque(), 3000.0f);
    EXPECT_FALSE(r.car->ABSAct);
    // ESP: understeer brakes a front wheel with brakeTorque x strength x slip, replacing the pedal's torque.
    r.car->ESP = true;
    r.car->underSteering = true;
    r.car->rearSlip = 0.4f;
    r.car->CustomUpdate(false);
    EXPECT_FLOAT_EQ(r.wheels[0]->wheelCollider->brakeTorque(), 0.0f);  // left: max(0, -0.4)
    EXPECT_NEAR(r.wheels[1]->wheelCollider->brakeTorque(), 3000.0f * 0.25f * 0.4f, 1e-2f);
    EXPECT_FLOAT_EQ(r.wheels[2]->wheelCollider->brakeTorque(), 1500.0f);  // the rear pair keeps the pedal
}

TEST_F(ControllerTest, RearDriveSharesAndTheGroundRefresh) {
    CarBuild b = ReferenceCar();
    b.stats->frictionModForward = 0.2f;
    b.stats->frictionModSide = 0.1f;
    Rig r = Settled(b);
    EXPECT_EQ(r.wheels[0]->torquePercentage, 0.0f);
    EXPECT_EQ(r.wheels[2]->torquePercentage, 1.0f);
    r.driver->gas = 1.0f;
    Seconds(1.0f);
    EXPECT_EQ(r.wheels[0]->wheelCollider->motorTorque(), 0.0f);
    EXPECT_GT(r.wheels[2]->wheelCollider->motorTorque(), 0.0f);
    // Ground type 0 (no material), stiffness 1 x tyre factor 1 + the rear-drive offsets.
    EXPECT_NEAR(r.wheels[0]->wheelCollider->forwardFriction().stiffness, 1.0f, 1e-5f);
    EXPECT_NEAR(r.wheels[2]->wheelCollider->forwardFriction().stiffness, 1.2f, 1e-5f);
    EXPECT_NEAR(r.wheels[2]->wheelCollider->sidewaysFriction().stiffness, 1.1f, 1e-5f);
    // The game's preset reached every physics wheel at its first refresh.
    for (auto* w : r.wheels) {
        EXPECT_FLOAT_EQ(w->wheelCollider->forwardFriction().extremumValue, 2.0f);
        EXPECT_FLOAT_EQ(w->wheelCollider->sidewaysFriction().extremumSlip, 0.25f);
        EXPECT_GE(w->wheelCollider->forceAppPointDistance(), 0.35f);
    }
    EXPECT_EQ(r.car->behaviour, GameSettings::BehaviorType::SemiArcade);
    EXPECT_FLOAT_EQ(r.car->steerHelperAngularVelStrength, 0.35f);
}

TEST_F(ControllerTest, TyreFactorsSetAfterCreationReachTheGripAfterARefresh) {
    Rig r = Settled();
    r.car->tyreFrictionFactorRearLat = 1.3f;
    for (auto* w : r.wheels) {
        w->RefreshTyreFactors();
        w->RefreshGroundNow();
    }
    Steps(2);
    EXPECT_NEAR(r.wheels[3]->wheelCollider->sidewaysFriction().stiffness, 1.3f, 1e-5f);
    EXPECT_NEAR(r.wheels[1]->wheelCollider->sidewaysFriction().stiffness, 1.0f, 1e-5f);
}

TEST_F(ControllerTest, AWheelInTheAirStopsItsSkidEmitterAndBreaksItsTrail) {
    Rig r = Settled();
    Kyvo_WheelCollider* w = r.wheels[0];
    w->lastSkidmark = 7;
    ASSERT_TRUE(w->psS);
    w->psS->enabled = true;
    r.body->SetVelocity(Vector3(0.0f, 6.0f, 0.0f));  // jump
    for (int i = 0; i < 20 && w->currentGrounded; ++i) Steps(1);
    ASSERT_FALSE(w->currentGrounded);
    EXPECT_FALSE(w->psS->enabled);
    EXPECT_EQ(w->lastSkidmark, -1);
    EXPECT_EQ(w->wheelSlipAmountForward, 0.0f);
}

TEST_F(ControllerTest, OnlyThePlayersCarShowsTheResetButtonAndOnlyTheHostResets) {
    RecordingHooks hooks;
    hooks.Install();
    CarBuild player = ReferenceCar();
    player.name = "Player";
    CarBuild ai = ReferenceCar();
    ai.position = Vector3(10.0f, 1.5f, 0.0f);
    ai.rotation = Quaternion::Euler(0.0f, 0.0f, 180.0f);  // the AI car lies on its roof
    ai.name = "AI";
    // An online client never resets a car.
    hooks.singlePlayerOrHost = false;
    Rig p = BuildCar(player);
    Rig a = BuildCar(ai);
    hooks.playerCar = p.root;
    Steps(1);  // the hubs read who drives at their first frame
    ASSERT_TRUE(p.comps->isPlayer);
    ASSERT_FALSE(a.comps->isPlayer);
    Seconds(3.0f);
    EXPECT_EQ(hooks.resets, 0);
    EXPECT_EQ(a.car->resetTime, 0.0f);
    // The host resets the stuck AI car; the AI car never shows the player's button.
    hooks.singlePlayerOrHost = true;
    Seconds(2.0f);
    EXPECT_EQ(hooks.resets, 1);
    ASSERT_FALSE(hooks.buttonToggles.empty());  // the player's car hides it every frame
    for (bool shown : hooks.buttonToggles) EXPECT_FALSE(shown);
    // The player's car on its roof shows it after half a second.
    p.root->transform()->SetRotation(Quaternion::Euler(0.0f, 0.0f, 180.0f));
    p.root->transform()->SetPosition(Vector3(0.0f, 1.5f, 0.0f));
    Seconds(1.2f);
    EXPECT_TRUE(hooks.buttonToggles.back());
    Seconds(1.0f);
    EXPECT_EQ(hooks.resets, 2);
    EXPECT_FALSE(hooks.buttonToggles.back());
}

TEST_F(ControllerTest, ACarBelowTheResetHeightIsPutBackAtOnceWhileMoving) {
    RecordingHooks hooks;
    hooks.Install();
    hooks.resetHeight = 2.0f;  // the car stands below it
    Rig r = Settled();
    hooks.resets = 0;
    r.body->SetVelocity(r.root->transform()->forward() * 3.0f);  // 10.8 km/h: "moving"
    Steps(2);
    EXPECT_GE(hooks.resets, 1);
}

TEST_F(ControllerTest, ACarOnItsSideAt50DegreesIsNeverReset) {
    RecordingHooks hooks;
    hooks.Install();
    Rig r = Settled();
    r.root->transform()->SetRotation(Quaternion::Euler(0.0f, 0.0f, 50.0f));
    r.body->SetConstraints(engine::kFreezeAll);  // held at 50 degrees
    Seconds(3.0f);
    EXPECT_EQ(hooks.resets, 0);
    EXPECT_EQ(r.car->resetTime, 0.0f);
}

TEST_F(ControllerTest, WheelsFallOffByDamageOnlyInFreeDrive) {
    RecordingHooks hooks;
    hooks.Install();
    struct LowHealth : VehicleDamageHooks {
        float CurrentHealth(const CarComponents&) const override { return 3.0f; }
    } damage;
    VehicleHooks::SetDamage([&] { return static_cast<VehicleDamageHooks*>(&damage); });
    Rig r = Settled();
    hooks.freeDrive = false;
    for (int i = 0; i < 50; ++i) r.wheels[0]->Hit(200.0f, true);
    Steps(1);
    ASSERT_TRUE(r.car->FrontLeftWheelCollider);
    EXPECT_TRUE(r.wheels[0]->visibleWheel);
    EXPECT_FLOAT_EQ(r.wheels[0]->wobbleFactor, 1.0f);
    hooks.freeDrive = true;
    for (int i = 0; i < 50 && r.wheels[0]->visibleWheel; ++i) r.wheels[0]->Hit(1.0f, false);
    EXPECT_FALSE(r.wheels[0]->visibleWheel);
    r.wheels[0]->Destroy();  // a second fall-off in the same frame does nothing
    Steps(1);
    EXPECT_EQ(r.car->FrontLeftWheelCollider.get(), nullptr);  // reads as missing
    // The car still runs its steps with the wheel gone.
    r.driver->gas = 1.0f;
    Seconds(1.0f);
    EXPECT_TRUE(std::isfinite(r.car->rawEngineRPM));
}

TEST_F(ControllerTest, AFallenWheelModelBecomesALoosePart) {
    Rig r = Settled();
    auto* pivot = engine::GameObject::Create("PivotFL", r.root->transform());
    pivot->transform()->SetLocalPosition(r.wheelObjects[0]->transform()->localPosition());
    auto* modelObject = engine::GameObject::Create("WheelModelFL", pivot->transform());
    auto* model = modelObject->AddComponent<WheelModel>();
    Steps(1);  // the model binds itself to its corner
    ASSERT_EQ(r.wheels[0]->wheelModel.get(), model);
    EXPECT_EQ(r.wheels[0]->wheelModelParentTransform.get(), pivot->transform());
    r.wheels[0]->Destroy();
    Steps(1);
    EXPECT_EQ(modelObject->transform()->parent(), nullptr);
    EXPECT_EQ(modelObject->layer(), GameSettings::layerCarPart);
    EXPECT_NE(modelObject->GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_NE(modelObject->GetComponent<engine::BoxCollider>(), nullptr);
}

TEST_F(ControllerTest, BoostRunsOnlyWithNitroAndARunningEngine) {
    Rig r = BuildCar(ReferenceCar());
    r.car->boostCur = 50.0f;
    r.driver->gas = 1.0f;
    r.driver->boost = 2.5f;
    Seconds(0.5f);  // the engine is still starting
    EXPECT_FLOAT_EQ(r.car->boostCur, 50.0f);
    r.car->useNOS = true;
    Seconds(0.3f);
    EXPECT_FLOAT_EQ(r.car->boostCur, 50.0f);
    Seconds(0.5f);  // running now: 20 per second are used
    EXPECT_LT(r.car->boostCur, 50.0f);
    EXPECT_GT(r.car->boostCur, 40.0f);
    EXPECT_TRUE(r.car->IsBoosting());
    EXPECT_FLOAT_EQ(r.car->_boostInput(), 2.5f);
    r.car->useNOS = false;
    const float left = r.car->boostCur;
    Seconds(2.0f);
    EXPECT_FLOAT_EQ(r.car->boostCur, left);
    EXPECT_FLOAT_EQ(r.car->_boostInput(), 1.0f);
}

TEST_F(ControllerTest, AGearCountBelowOneIsReportedAndReplacedByOne) {
    CarBuild b = ReferenceCar();
    b.stats->totalGears = 0;
    Rig r = BuildCar(b);
    EXPECT_EQ(r.car->stats->totalGears, 1);
    r.driver->gas = 1.0f;
    Seconds(3.0f);
    ASSERT_EQ(r.car->targetSpeedForGear.size(), 1u);
    EXPECT_EQ(r.car->currentGear, 0);
    EXPECT_TRUE(std::isfinite(r.car->clutchInput));
    EXPECT_GT(r.car->speed, 5.0f);  // a one-gear car still drives
}
