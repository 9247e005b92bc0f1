// Timed tasks: waits, time scale, nesting, stopping, ending with the owner (frames freed).
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace engine;

namespace {

// Tasks are started on Runner behaviours, frames are stepped by hand, and the tests check in which
// frame each wait resumes and whether the task's memory is given back. Runner logs a word with the
// current frame number at each stage. FrameProbe locals live inside the coroutine frames, so the
// live count falls to 0 only when those frames are gone. That count is static and not reset
// between tests, so a leak in one test also shows in later ones.
class TaskTest : public engine::testing::EngineFixture {};

// Counts live instances; a task frame that is not freed leaves one behind.
struct FrameProbe {
    static inline int alive = 0;
    FrameProbe() { ++alive; }
    // Copies are counted too, because each copy's destructor lowers the count.
    FrameProbe(const FrameProbe&) { ++alive; }
    ~FrameProbe() { --alive; }
};

class Runner : public Behaviour {
public:
    std::vector<std::string> log;
    int frameAtResume = -1;
    void Mark(const std::string& s) { log.push_back(s + "@" + std::to_string(Time::frameCount())); }

    Task GameSeconds(float s) {
        FrameProbe probe;
        co_await WaitForSeconds{s};
        Mark("game");
    }
    Task RealSeconds(float s) {
        FrameProbe probe;
        co_await WaitForSecondsRealtime{s};
        Mark("real");
    }
    Task Frames() {
        Mark("start");
        co_await NextFrame{};
        Mark("next");
        co_await EndOfFrame{};
        Mark("end");
        co_await NextFixedStep{};
        Mark("fixed");
    }
    Task Inner() {
        FrameProbe probe;
        Mark("inner-start");
        co_await NextFrame{};
        Mark("inner-end");
    }
    // Inner is awaited without a wait before it, so it starts in the same call, and Outer goes on
    // in the frame in which Inner ends.
    Task Outer() {
        FrameProbe probe;
        co_await Inner();
        Mark("outer-after");
        co_await NextFrame{};
        Mark("outer-end");
    }
    // Has no end of its own, so its probe goes away only when the task is ended from outside.
    Task Forever() {
        FrameProbe probe;
        while (true) co_await NextFrame{};
    }
    bool flag = false;
    Task Until() {
        // Reads flag through this at each check, so a test releases the task by setting the
        // member.
        auto ready = [this] { return flag; };
        co_await WaitUntil(ready);
        Mark("until");
    }
    // Must be set before AwaitOp starts, since the task awaits whatever the member holds at that
    // moment.
    std::shared_ptr<AsyncOperation> op;
    Task AwaitOp() {
        co_await op;
        Mark("op");
    }
};

class ManualOp : public AsyncOperation {
public:
    void Finish() { Complete(); }
};

TEST_F(TaskTest, GameSecondsStopAtTimeScaleZeroRealSecondsDoNot) {
    auto* r = GameObject::Create("R")->AddComponent<Runner>();
    Time::SetTimeScale(0.0f);
    r->StartCoroutine(r->GameSeconds(0.5f));
    r->StartCoroutine(r->RealSeconds(0.5f));
    // One real second at scale 0 covers the 0.5 s real wait, while game time stands still. Only
    // the real task can log.
    StepSeconds(1.0);
    EXPECT_EQ(r->log.size(), 1u);
    ASSERT_FALSE(r->log.empty());
    // Compares the word only; the frame number after it depends on how StepSeconds divides the
    // time.
    EXPECT_EQ(r->log[0].substr(0, 4), "real");
    Time::SetTimeScale(2.0f);  // half a game second passes in a quarter of a real one
    // 0.26 s at scale 2 is 0.52 game seconds, just past the 0.5 awaited.
    StepSeconds(0.26);
    ASSERT_EQ(r->log.size(), 2u);
    EXPECT_EQ(r->log[1].substr(0, 4), "game");
    EXPECT_EQ(FrameProbe::alive, 0);
}

TEST_F(TaskTest, WaitsResumeAtTheirPlaceInTheFrame) {
    auto* r = GameObject::Create("R")->AddComponent<Runner>();
    r->StartCoroutine(r->Frames());  // frame 0: outside any frame
    EXPECT_EQ(r->log, std::vector<std::string>{"start@0"});
    StepFrames(1, 0.005f);  // no physics step in this frame
    EXPECT_EQ(r->log, (std::vector<std::string>{"start@0", "next@1", "end@1"}));
    StepFrames(3, 0.005f);  // 0.02 s reached in frame 4
    EXPECT_EQ(r->log.back(), "fixed@4");
}

TEST_F(TaskTest, NestedTasksRunAtOnceAndResumeTheirParent) {
    auto* r = GameObject::Create("R")->AddComponent<Runner>();
    Coroutine c = r->StartCoroutine(r->Outer());
    EXPECT_EQ(r->log, std::vector<std::string>{"inner-start@0"});
    EXPECT_TRUE(c.isRunning());
    StepFrames(1);
    EXPECT_EQ(r->log, (std::vector<std::string>{"inner-start@0", "inner-end@1", "outer-after@1"}));
    StepFrames(1);
    EXPECT_EQ(r->log.back(), "outer-end@2");
    EXPECT_FALSE(c.isRunning());
    EXPECT_EQ(FrameProbe::alive, 0);
}

TEST_F(TaskTest, ConditionAndOperationWaits) {
    auto* r = GameObject::Create("R")->AddComponent<Runner>();
    auto op = std::make_shared<ManualOp>();
    r->op = op;
    r->StartCoroutine(r->Until());
    r->StartCoroutine(r->AwaitOp());
    StepFrames(3);
    EXPECT_TRUE(r->log.empty());
    r->flag = true;
    // Finishing does not resume the task on the spot: three frames have run, so that would log
    // op@3, but the entry is op@4.
    op->Finish();
    StepFrames(1);
    EXPECT_EQ(r->log, (std::vector<std::string>{"until@4", "op@4"}));
}

struct EndCase {
    const char* name;
    int how;  // 0 destroy object, 1 destroy component, 2 deactivate, 3 StopCoroutine, 4 StopAll, 5 shutdown
};

// Each way of ending must free both a task that has been through a nested one and an endless one.
// The Coroutine handles outlive the owner and can still be asked whether they run.
TEST_F(TaskTest, TasksEndWithTheirOwnerAndFreeTheirFrames) {
    const EndCase cases[] = {{"Destroy object", 0}, {"Destroy component", 1}, {"deactivate", 2},
                             {"StopCoroutine", 3}, {"StopAllCoroutines", 4}, {"engine shutdown", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = GameObject::Create("R");
        auto* r = go->AddComponent<Runner>();
        Coroutine nested = r->StartCoroutine(r->Outer());
        Coroutine loop = r->StartCoroutine(r->Forever());
        StepFrames(1);
        // Proves that frames were alive beforehand; otherwise the zero below would say nothing.
        EXPECT_GT(FrameProbe::alive, 0);
        switch (c.how) {
            case 0: Object::Destroy(go); break;
            case 1: Object::Destroy(r); break;
            case 2: go->SetActive(false); break;
            case 3:
                r->StopCoroutine(loop);
                r->StopCoroutine(nested);
                break;
            case 4: r->StopAllCoroutines(); break;
            case 5:
                Runtime::Shutdown();
                // Starts a new runtime because the step below and the following cases need one.
                Runtime::Init({resourcesDir()});
                break;
        }
        // The extra frame allows for endings that take effect only during a frame. From here go
        // and r may be dangling, so only the deactivate case touches them again.
        StepFrames(1);
        EXPECT_EQ(FrameProbe::alive, 0);
        EXPECT_FALSE(loop.isRunning());
        if (c.how == 2) {
            // Reactivation does not bring them back; new ones can start.
            go->SetActive(true);
            EXPECT_TRUE(r->StartCoroutine(r->Forever()).isRunning());
            // No frame is stepped before the next check, so the task must be freed within this
            // call.
            Object::DestroyImmediate(go);
            EXPECT_EQ(FrameProbe::alive, 0);
        }
    }
}

// Unlike deactivating the object, which ends its tasks, disabling just the component leaves them
// running.
TEST_F(TaskTest, DisablingTheBehaviourAloneKeepsItsTasks) {
    auto* r = GameObject::Create("R")->AddComponent<Runner>();
    Coroutine c = r->StartCoroutine(r->Forever());
    r->SetEnabled(false);
    StepFrames(2);
    EXPECT_TRUE(c.isRunning());
}

TEST_F(TaskTest, StartingOnAnInactiveObjectFails) {
    GameObject* go = GameObject::Create("R");
    auto* r = go->AddComponent<Runner>();
    go->SetActive(false);
    LogCapture capture;
    Coroutine c = r->StartCoroutine(r->Forever());
    EXPECT_FALSE(c.isRunning());
    EXPECT_TRUE(capture.Contains("does not start"));
    // Holds whether the body never began or its frame was freed on refusal; either way nothing is
    // left behind.
    EXPECT_EQ(FrameProbe::alive, 0);
}

// A task that destroys its own owner keeps running up to its next wait, then ends.
class SelfEnding : public Behaviour {
public:
    static inline int after = 0;
    Task Run() {
        co_await NextFrame{};
        Object::DestroyImmediate(gameObject());  // deferred: the owner is running its task
        ++after;
        co_await NextFrame{};
        ++after;
    }
};

TEST_F(TaskTest, TaskDestroyingItsOwner) {
    auto* s = GameObject::Create("S")->AddComponent<SelfEnding>();
    SelfEnding::after = 0;
    s->StartCoroutine(s->Run());
    LogCapture capture;
    StepFrames(3);
    // The first increment follows the destroy call and must happen; the second lies behind another
    // wait and must not. Three steps leave enough frames for it to show up.
    EXPECT_EQ(SelfEnding::after, 1);
    // Inactive objects are included, so an owner merely switched off would still be found.
    EXPECT_EQ(Object::FindFirstObjectOfType<SelfEnding>(FindInactive::Include), nullptr);
}

}  // namespace
