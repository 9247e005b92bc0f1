// The physics world belongs to the runtime: a restart starts from a new world, and nothing of the old one (bodies,
// settings, the loop's hooks) is left behind; two runtimes in one process step a world each.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineFixture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;

namespace {

class RuntimeWorldTest : public engine::testing::EngineFixture {
protected:
    void Restart() {
        Runtime::Shutdown();
        RuntimeOptions o;
        o.loadBuildSettings = false;
        Runtime::Init(o);
    }
};

TEST_F(RuntimeWorldTest, ARestartStartsFromAFreshWorld) {
    Physics::Install();
    Physics::SetGravity(Vector3(0.0f, -1.0f, 0.0f));
    Physics::SetQueriesHitTriggers(false);
    Physics::IgnoreLayerCollision(3, 4, true);
    auto* ground = GameObject::Create("Ground");
    ground->AddComponent<BoxCollider>();
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), 10.0f));

    Restart();
    EXPECT_EQ(Physics::gravity(), Vector3(0.0f, -9.81f, 0.0f));
    EXPECT_TRUE(Physics::queriesHitTriggers());
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 4));
    // The ground went with its scene and its world: nothing is hit.
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), 10.0f));

    // A body of the new run falls under the new world's gravity.
    Time::SetFixedDeltaTime(0.02f);
    auto* box = GameObject::Create("Box");
    box->AddComponent<BoxCollider>();
    box->AddComponent<Rigidbody>();
    for (int i = 0; i < 50; ++i) Loop::Step(0.02f);
    EXPECT_LT(box->transform()->position().y, -4.0f);
}

// A host and a client in one process: each runtime steps its own physics world while it is the current one.
TEST_F(RuntimeWorldTest, TwoRuntimesStepTheirOwnPhysicsWorlds) {
    auto box = [](const char* name) {
        auto* go = GameObject::Create(name);
        go->AddComponent<BoxCollider>();
        go->AddComponent<Rigidbody>();
        return go->transform();
    };
    Physics::Install();
    Physics::SetGravity(Vector3(0.0f, -1.0f, 0.0f));
    Time::SetFixedDeltaTime(0.02f);
    Transform* slow = box("Slow");
    Runtime::Suspended host = Runtime::Suspend();

    RuntimeOptions o;
    o.loadBuildSettings = false;
    Runtime::Init(o);
    Physics::Install();
    Time::SetFixedDeltaTime(0.02f);
    Transform* fast = box("Fast");
    for (int i = 0; i < 50; ++i) {
        Loop::Step(0.02f);
        Runtime::Suspended client = Runtime::Suspend();
        ASSERT_TRUE(Runtime::Resume(host));
        Loop::Step(0.02f);
        host = Runtime::Suspend();
        ASSERT_TRUE(Runtime::Resume(client));
    }
    // One second of fall each: 9.81 m/s^2 in the client, 1 m/s^2 in the host.
    EXPECT_NEAR(fast->position().y, -0.5f * 9.81f, 0.3f);
    Runtime::Suspended client = Runtime::Suspend();
    ASSERT_TRUE(Runtime::Resume(host));
    EXPECT_NEAR(slow->position().y, -0.5f, 0.1f);
    EXPECT_EQ(Physics::gravity(), Vector3(0.0f, -1.0f, 0.0f));
}

}  // namespace
