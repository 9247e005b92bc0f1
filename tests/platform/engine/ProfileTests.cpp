// The benchmark profile: nested phases count exclusive time, names share slots, nothing is counted while off.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine/Profile.h"

using namespace engine;

namespace {

void Busy(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
    }
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Profile::Reset();
        Profile::enabled = true;
    }
    void TearDown() override {
        Profile::enabled = false;
        Profile::Reset();
    }
};

TEST_F(ProfileTest, AnInnerPhaseIsTakenOutOfTheOuterOne) {
    const int outer = Profile::Slot("test.outer"), inner = Profile::Slot("test.inner");
    EXPECT_EQ(Profile::Slot("test.outer"), outer) << "one name, one slot";
    EXPECT_NE(inner, outer);
    {
        ProfileScope a(outer);
        Busy(0.02);
        {
            ProfileScope b(inner);
            Busy(0.05);
        }
        Busy(0.02);
    }
    const double o = Profile::Seconds("test.outer"), i = Profile::Seconds("test.inner");
    EXPECT_GE(i, 0.05);
    EXPECT_GE(o, 0.04);
    // The outer phase holds its own 40 ms, not the inner 50 ms as well (generous for a loaded machine).
    EXPECT_LT(o, 0.04 + 0.045);
    // The same phase nested in itself counts the time once.
    Profile::Reset();
    {
        ProfileScope a(outer);
        ProfileScope b(outer);
        Busy(0.05);
    }
    EXPECT_GE(Profile::Seconds("test.outer"), 0.05);
    EXPECT_LT(Profile::Seconds("test.outer"), 0.09);
}

TEST_F(ProfileTest, NothingCountsWhileOffAndUnknownNamesReadZero) {
    const int slot = Profile::Slot("test.off");
    Profile::enabled = false;
    {
        ProfileScope a(slot);
        Busy(0.01);
    }
    EXPECT_EQ(Profile::Seconds("test.off"), 0.0);
    EXPECT_EQ(Profile::Seconds("test.never"), 0.0);
    // A scope begun while off stays silent when profiling is switched on inside it, and does not upset the
    // scopes that follow.
    {
        ProfileScope a(slot);
        Profile::enabled = true;
        {
            ProfileScope b(slot);
            Busy(0.01);
        }
    }
    EXPECT_GE(Profile::Seconds("test.off"), 0.01);
}

}  // namespace
