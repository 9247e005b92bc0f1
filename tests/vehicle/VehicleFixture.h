#pragma once
// The vehicle tests' fixture: a running engine with the project's resources (the catalogue), physics, the null
// seams and the game's handling preset.
#include "platform/engine/EngineFixture.h"
#include "vehicle/VehicleRig.h"

namespace vehicle_test {

// A running engine with the project's resources (the catalogue), physics and a flat ground.
class VehicleTest : public engine::testing::EngineFixture {
protected:
    bool UseProjectResources() const override { return true; }
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Time::SetFixedDeltaTime(0.02f);
        engine::Physics::Install();
        engine::Physics::SetGravity(engine::Vector3(0.0f, -9.81f, 0.0f));
        VehicleHooks::ResetForTests();
        GameSettings::behaviorType = GameSettings::BehaviorType::SemiArcade;
        engine::Random::InitState(1234);
    }
    void TearDown() override {
        VehicleHooks::ResetForTests();
        EngineFixture::TearDown();
    }
    // Frames of one physics step each.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) engine::Loop::Step(0.02f);
    }
    static void Seconds(float s) { Steps(int(s / 0.02f + 0.5f)); }
};

}  // namespace vehicle_test
