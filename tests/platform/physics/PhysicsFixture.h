#pragma once
// A running engine with a fresh physics setup, stepped frame by frame at the fixed step (one physics step per
// frame).
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/engine/EngineFixture.h"

namespace wrk_test {

class PhysicsTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Time::SetFixedDeltaTime(0.02f);
        engine::Physics::Install();
        engine::Physics::SetGravity(engine::Vector3(0.0f, -9.81f, 0.0f));
        engine::Physics::SetQueriesHitTriggers(true);
        for (int a = 0; a < 32; ++a)
            for (int b = a; b < 32; ++b) engine::Physics::IgnoreLayerCollision(a, b, false);
    }

    // Frames of one physics step each.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) engine::Loop::Step(0.02f);
    }
    static void Seconds(float s) { Steps(int(s / 0.02f + 0.5f)); }
};

// Records what the physics layer delivers to its object.
class Recorder : public engine::Behaviour {
public:
    std::vector<engine::Collision> contacts;
    std::vector<engine::Ref<engine::Collider>> enters, exits;
    void OnContactBegin(const engine::Collision& c) override { contacts.push_back(c); }
    void OnTriggerEnter(engine::Collider& other) override { enters.emplace_back(&other); }
    void OnTriggerExit(engine::Collider& other) override { exits.emplace_back(&other); }
};

}  // namespace wrk_test
