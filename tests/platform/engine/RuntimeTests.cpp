// Two runtimes in one process: one taken aside keeps its world (objects, clocks, owned state, known instances)
// while another runs, and a dropped one is shut down in order.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/engine/SceneInstance.h"

using namespace engine;

namespace {
class Beacon : public Behaviour {
public:
    static inline int destroyed = 0;
    int frames = 0;
    void OnUpdate() override { ++frames; }
    void OnDestroyed() override { ++destroyed; }
};

struct Tally {
    int value = 0;
};

}  // namespace

WRK_TYPE(Beacon) {}

namespace {

class TwoRuntimesTest : public engine::testing::EngineFixture {};

// A runtime taken aside keeps its objects, clocks and state while another one runs, and goes on where it was.
TEST_F(TwoRuntimesTest, ASuspendedRuntimeKeepsItsWorldWhileAnotherRuns) {
    auto* host = GameObject::Create("Host")->AddComponent<Beacon>();
    SceneInstance<Beacon>::Set(host);
    Runtime::Owned<Tally>().value = 7;
    StepFrames(10);
    ASSERT_EQ(Time::frameCount(), 10);

    Runtime::Suspended first = Runtime::Suspend();
    ASSERT_TRUE(first);
    EXPECT_FALSE(Runtime::initialized());
    EXPECT_EQ(Time::frameCount(), 0);

    RuntimeOptions o;
    o.loadBuildSettings = false;
    Runtime::Init(o);
    EXPECT_EQ(Time::frameCount(), 0) << "a second runtime starts its own clocks";
    EXPECT_EQ(Object::FindFirstObjectOfType<Beacon>(), nullptr) << "the other runtime's objects are not here";
    EXPECT_EQ(SceneInstance<Beacon>::Get(), nullptr);
    EXPECT_EQ(Runtime::Owned<Tally>().value, 0);
    auto* client = GameObject::Create("Client")->AddComponent<Beacon>();
    StepFrames(3);
    EXPECT_EQ(client->frames, 3);
    EXPECT_FALSE(Runtime::Resume(first)) << "one runtime runs at a time";

    Runtime::Suspended second = Runtime::Suspend();
    ASSERT_TRUE(Runtime::Resume(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(Time::frameCount(), 10);
    EXPECT_EQ(SceneInstance<Beacon>::Get(), host);
    EXPECT_EQ(Runtime::Owned<Tally>().value, 7);
    StepFrames(2);
    EXPECT_EQ(host->frames, 12);
    EXPECT_EQ(client->frames, 3) << "the suspended runtime does not step";

    // A suspended runtime that is dropped is shut down in order: its objects' destroy hooks run, this one's not.
    Beacon::destroyed = 0;
    second = Runtime::Suspended();
    EXPECT_EQ(Beacon::destroyed, 1);
    EXPECT_TRUE(Runtime::initialized());
    EXPECT_EQ(Time::frameCount(), 12);
    EXPECT_EQ(Object::FindFirstObjectOfType<Beacon>(), host);
}

TEST_F(TwoRuntimesTest, SuspendAndResumeRefuseWhatCannotBeDone) {
    Runtime::Suspended none;
    LogCapture log;
    EXPECT_FALSE(Runtime::Resume(none));
    Runtime::Shutdown();
    EXPECT_FALSE(Runtime::Suspend()) << "nothing runs";
    EXPECT_EQ(log.Lines().size(), 2u);
    RuntimeOptions o;
    o.loadBuildSettings = false;
    Runtime::Init(o);
}

}  // namespace
