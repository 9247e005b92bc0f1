// Input read by behaviours while the player loop runs: the poll happens before the frame's hooks.
#include <gtest/gtest.h>

#include <vector>

#include "InputTestSupport.h"
#include "platform/engine/Engine.h"

namespace engine::testing {
namespace {

struct Reading {
    bool down, held, up;
    float gas;
};

class Reader : public Behaviour {
public:
    std::vector<Reading> frames;
    std::vector<Reading> fixedFrames;
    void OnUpdate() override { frames.push_back(Read()); }
    void OnFixedUpdate() override { fixedFrames.push_back(Read()); }
    static Reading Read() {
        return {Input::GetButtonDown("Handbrake"), Input::GetButton("Handbrake"), Input::GetButtonUp("Handbrake"),
                Input::GetAxis("Vertical")};
    }
};

class InputInLoop : public InputFixture {
protected:
    void SetUp() override {
        RuntimeOptions o;
        o.loadBuildSettings = false;
        Runtime::Init(o);
        InputFixture::SetUp();  // installs the scripted source, which attaches the input poll to the loop
        reader_ = GameObject::Create("Reader")->AddComponent<Reader>();
    }
    void TearDown() override {
        InputFixture::TearDown();
        Runtime::Shutdown();
    }
    Reader* reader_ = nullptr;
};

TEST_F(InputInLoop, BehavioursSeeThisFramesEdgesInEveryHook) {
    int f = script().frame();
    script().PressKey(KeyCode::Space, f + 1);
    script().ReleaseKey(KeyCode::Space, f + 3);
    script().PressKey(KeyCode::W, f + 1);
    Loop::StepFrames(5, 0.05f);  // 0.05 s frames: a physics step of 0.02 s runs in every frame

    ASSERT_EQ(reader_->frames.size(), 5u);
    const bool down[] = {false, true, false, false, false};
    const bool held[] = {false, true, true, false, false};
    const bool up[] = {false, false, false, true, false};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        EXPECT_EQ(reader_->frames[i].down, down[i]);
        EXPECT_EQ(reader_->frames[i].held, held[i]);
        EXPECT_EQ(reader_->frames[i].up, up[i]);
    }
    // The smoothing runs on the loop's real frame time: 3 units/s over 0.05 s frames.
    EXPECT_NEAR(reader_->frames[1].gas, 0.15f, 1e-5f);
    EXPECT_NEAR(reader_->frames[4].gas, 0.6f, 1e-5f);
    // Physics steps of a frame read the state of that frame too.
    ASSERT_FALSE(reader_->fixedFrames.empty());
    bool sawDownInFixed = false;
    for (const Reading& r : reader_->fixedFrames) sawDownInFixed = sawDownInFixed || r.down;
    EXPECT_TRUE(sawDownInFixed);
}

TEST_F(InputInLoop, PausedGameStillReadsInput) {
    Time::SetTimeScale(0.0f);
    script().PressKey(KeyCode::Return);
    script().PressKey(KeyCode::W);
    Loop::Step(0.1f);
    Time::SetTimeScale(1.0f);
    ASSERT_EQ(reader_->frames.size(), 1u);
    EXPECT_TRUE(Input::GetButtonDown("Start"));
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.3f, 1e-5f);  // real time, not game time
}

}  // namespace
}  // namespace engine::testing
