// The player loop: phase order, physics steps out of the accumulator, time scale, clocks, back-ends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "EngineFixture.h"

using namespace engine;

namespace {

// One log for the back-ends, hooks and tasks, so the order between different parts of the loop can
// be compared as a single list.
std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

class TraceHooks : public PhysicsHooks {
public:
    // Keeps the length of each step as well as the number, so a test can tell fewer steps from
    // shorter ones.
    std::vector<float> steps;
    void Step(float dt) override {
        steps.push_back(dt);
        Trace().push_back("physics");
    }
    void DispatchContacts() override { Trace().push_back("contacts"); }
};

class TraceInput : public InputBackend {
public:
    void Poll() override { Trace().push_back("input"); }
};

class TraceRender : public RenderBackend {
public:
    bool quit = false;
    void Render() override { Trace().push_back("render"); }
    void Present() override { Trace().push_back("present"); }
    bool WantsQuit() const override { return quit; }
};

class Phases : public Behaviour {
public:
    void OnFixedUpdate() override { Trace().push_back("fixed"); }
    void OnUpdate() override { Trace().push_back("update"); }
    void OnLateUpdate() override { Trace().push_back("late"); }
    // Each wait resumes in a different part of the frame: after a physics step, after the updates,
    // and after presenting. One coroutine thus marks three points of the phase order.
    Task AfterStep() {
        co_await NextFixedStep{};
        Trace().push_back("task:fixed");
        co_await NextFrame{};
        Trace().push_back("task:frame");
        co_await EndOfFrame{};
        Trace().push_back("task:end");
    }
    void OnDestroyed() override { Trace().push_back("destroyed"); }
};

class LoopTest : public engine::testing::EngineFixture {
protected:
    // The loop is handed the addresses of these members, so they have to live as long as it may
    // call them.
    TraceHooks physics;
    TraceInput input;
    TraceRender render;
    void SetUp() override {
        EngineFixture::SetUp();
        Trace().clear();
        Loop::SetPhysicsHooks(&physics);
        Loop::SetInputBackend(&input);
        Loop::SetRenderBackend(&render);
    }
};

TEST_F(LoopTest, OneFrameRunsThePhasesInOrder) {
    auto* p = GameObject::Create("P")->AddComponent<Phases>();
    Loop::jobsComplete().Add([] { Trace().push_back("jobs"); });
    // 0.001 s is too short for a physics step but stays in the accumulator, which is why the next
    // frame of 0.039 s reaches 0.04 s.
    StepFrames(1, 0.001f);  // before the first step: OnStart, nothing else
    p->StartCoroutine(p->AfterStep());
    // The traced frame advances game time by 0.039 s, past this 0.03 s delay, so the destruction
    // falls at its very end, after the end-of-frame task.
    Object::Destroy(p->gameObject(), 0.03f);
    Trace().clear();
    StepFrames(1, 0.039f);  // 0.04 s accumulated: two physics steps
    std::vector<std::string> expected = {
        "input",
        "fixed", "physics", "contacts", "task:fixed",
        "fixed", "physics", "contacts",
        "update", "task:frame", "late", "jobs", "render", "present", "task:end", "destroyed"};
    EXPECT_EQ(Trace(), expected);
}

struct StepCase {
    const char* name;
    float timeScale;
    std::vector<float> frames;
    int expectedSteps;
};

// Frame times are scaled, added up and paid out in steps of 0.02 s. Four frames of 0.015 s make
// 0.06 s and three steps; four of 0.02 s at half speed make 0.04 s and two steps. The 2 s hitch
// gives five steps instead of a hundred.
TEST_F(LoopTest, PhysicsStepsComeOutOfTheAccumulator) {
    const StepCase cases[] = {
        {"exact steps", 1.0f, {0.02f, 0.02f, 0.02f}, 3},
        {"carried remainder", 1.0f, {0.015f, 0.015f, 0.015f, 0.015f}, 3},
        {"two per frame", 1.0f, {0.04f}, 2},
        {"a hitch is capped at the maximum frame time", 1.0f, {2.0f}, 5},
        {"paused", 0.0f, {0.1f, 0.1f}, 0},
        {"slow motion", 0.5f, {0.02f, 0.02f, 0.02f, 0.02f}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh runtime for each case, so time left in the accumulator by one case cannot add a
        // step to the next. The physics hooks are then set again.
        Runtime::Shutdown();
        Runtime::Init({resourcesDir()});
        Loop::SetPhysicsHooks(&physics);
        physics.steps.clear();
        Time::SetTimeScale(c.timeScale);
        for (float dt : c.frames) Loop::Step(dt);
        EXPECT_EQ(int(physics.steps.size()), c.expectedSteps);
        // Time scale changes how many steps run, never their length.
        for (float s : physics.steps) EXPECT_FLOAT_EQ(s, 0.02f);
    }
}

TEST_F(LoopTest, ClocksScaleAndDoNot) {
    Time::SetTimeScale(0.5f);
    StepFrames(10, 0.1f);
    // Ten frames of 0.1 s at half speed: 0.5 s of game time against 1.0 s unscaled.
    EXPECT_NEAR(Time::time(), 0.5f, 1e-5f);
    EXPECT_NEAR(Time::unscaledTime(), 1.0f, 1e-5f);
    EXPECT_NEAR(Time::deltaTime(), 0.05f, 1e-6f);
    EXPECT_NEAR(Time::unscaledDeltaTime(), 0.1f, 1e-6f);
    EXPECT_EQ(Time::frameCount(), 10);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_GE(Time::realtimeSinceStartup(), 0.0f);
    // A frame longer than the maximum feeds only the maximum into game time.
    Time::SetTimeScale(1.0f);
    float before = Time::time();
    Loop::Step(3.0f);
    EXPECT_NEAR(Time::time() - before, Time::maximumDeltaTime(), 1e-5f);
}

TEST_F(LoopTest, DeltaTimeInsideAPhysicsStepIsTheFixedStep) {
    struct Probe : Behaviour {
        // Starting at -1 makes a hook that never ran fail the comparison instead of passing by
        // chance.
        float fixedDelta = -1, frameDelta = -1;
        void OnFixedUpdate() override { fixedDelta = Time::deltaTime(); }
        void OnUpdate() override { frameDelta = Time::deltaTime(); }
    };
    auto* p = GameObject::Create("P")->AddComponent<Probe>();
    StepFrames(2, 0.03f);
    EXPECT_FLOAT_EQ(p->fixedDelta, 0.02f);
    EXPECT_FLOAT_EQ(p->frameDelta, 0.03f);
}

TEST_F(LoopTest, RunStopsAtItsBoundsOrWhenTheWindowCloses) {
    RunOptions frames;
    frames.maxFrames = 7;
    frames.fixedFrameTime = 1.0f / 60.0f;
    EXPECT_EQ(Loop::Run(frames), 7u);

    RunOptions seconds;
    seconds.maxSeconds = 2.0;
    seconds.fixedFrameTime = 1.0f / 60.0f;
    // 2.0 s at a fixed 1/60 s per frame is 120 frames, however fast the machine really runs them.
    EXPECT_EQ(Loop::Run(seconds), 120u);

    struct Closer : Behaviour {
        TraceRender* r = nullptr;
        void OnUpdate() override {
            // The frame count carries on from the two runs above, 7 + 120 = 127. The limit of 130
            // is therefore reached in the third frame of the last run, which has no bound of its
            // own.
            if (Time::frameCount() >= 130) r->quit = true;
        }
    };
    GameObject::Create("C")->AddComponent<Closer>()->r = &render;
    RunOptions open;
    open.fixedFrameTime = 1.0f / 60.0f;
    EXPECT_EQ(Loop::Run(open), 3u);
    EXPECT_TRUE(Loop::quitting());
}

// SIGTERM and SIGINT end Run like a closed window: after the frame, with the quit hooks (and so the quit-time
// save). Run in a child process of its own, since a signal is the whole process's.
TEST_F(LoopTest, ATerminationSignalQuitsInOrder) {
    // In this style the child process starts the test binary anew and runs only this test, instead
    // of carrying on from a fork of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGTERM, SIGINT}) {
        auto quitInOrder = [signal] {
            struct Raiser : Behaviour {
                int signal = 0, frames = 0;
                bool quit = false;
                void OnUpdate() override {
                    // Raised in the middle of the third frame. Run must still finish that frame
                    // and count it, hence "frames 3" below.
                    if (++frames == 3) std::raise(signal);
                }
                void OnAppQuit() override { quit = true; }
            };
            Loop::QuitOnTerminationSignals();
            auto* r = GameObject::Create("R")->AddComponent<Raiser>();
            r->signal = signal;
            RunOptions open;
            open.fixedFrameTime = 1.0f / 60.0f;
            const std::uint64_t frames = Loop::Run(open);
            // The parent can see only the child's exit code and its stderr, so the results are
            // printed there and matched as a pattern.
            std::fprintf(stderr, "frames %d, quit hook %d, signal %d\n", int(frames), int(r->quit),
                         Loop::terminationSignal());
            // Exit code 0 also proves that the signal was caught, since an unhandled one would
            // have killed the child.
            std::exit(0);
        };
        EXPECT_EXIT(quitInOrder(), ::testing::ExitedWithCode(0),
                    "frames 3, quit hook 1, signal " + std::to_string(signal))
            << signal;
    }
}

}  // namespace

namespace {

// The exception must stop neither the other behaviours of the frame nor later updates of the
// thrower itself: Counter reaches 2, and the message appears once for each of the two frames.
TEST_F(LoopTest, AHookThatThrowsIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Behaviour {
        void OnUpdate() override { throw std::runtime_error("boom"); }
    };
    struct Counter : Behaviour {
        int updates = 0;
        void OnUpdate() override { ++updates; }
    };
    GameObject::Create("T")->AddComponent<Thrower>();
    auto* c = GameObject::Create("C")->AddComponent<Counter>();
    LogCapture capture;
    StepFrames(2);
    EXPECT_EQ(c->updates, 2);
    EXPECT_EQ(capture.Count("OnUpdate of 'T' threw: boom"), 2);
}

}  // namespace
