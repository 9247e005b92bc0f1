#pragma once
// A running engine with a fresh physics world (each test starts its own runtime, which owns the world), stepped
// frame by frame at the fixed step (one physics step per frame).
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
