#include <gtest/gtest.h>

#include <vector>

#include "platform/math/AnimationCurve.h"
#include "platform/math/Mathf.h"

using engine::AnimationCurve;
using engine::Keyframe;
using engine::Mathf;

namespace {
struct Sample {
    float time, value;
};

void ExpectSamples(const AnimationCurve& c, const std::vector<Sample>& samples, float tol = 1e-5f) {
    for (const auto& s : samples) EXPECT_NEAR(c.Evaluate(s.time), s.value, tol) << "at " << s.time;
}

std::vector<float> Times(const AnimationCurve& c) {
    std::vector<float> t;
    for (const auto& k : c.keys()) t.push_back(k.time);
    return t;
}
}  // namespace

TEST(AnimationCurve, EmptyAndSingleKey) {
    AnimationCurve empty;
    ExpectSamples(empty, {{-1, 0}, {0, 0}, {5, 0}});
    AnimationCurve one{Keyframe(2, 7, 3, -4)};
    ExpectSamples(one, {{-100, 7}, {2, 7}, {100, 7}});
}

TEST(AnimationCurve, PassesThroughKeysAndClampsOutside) {
    AnimationCurve c{Keyframe(0, 1, 0, 2), Keyframe(1, 3, -1, 0.5f), Keyframe(4, -2, 1, 1)};
    ExpectSamples(c, {{0, 1}, {1, 3}, {4, -2}, {-1, 1}, {-1e9f, 1}, {4.001f, -2}, {1e9f, -2}});
    // Evaluation is continuous across the inner key.
    EXPECT_NEAR(c.Evaluate(1 - 1e-4f), c.Evaluate(1 + 1e-4f), 2e-3f);
}

TEST(AnimationCurve, HermiteUsesOutTangentOfLeftAndInTangentOfRightScaledByInterval) {
    struct Case {
        Keyframe a, b;
        std::vector<Sample> samples;
        const char* what;
    };
    const std::vector<Case> cases = {
        // Flat tangents: smooth step between the values.
        {Keyframe(0, 0, 0, 0), Keyframe(1, 1, 0, 0), {{0.5f, 0.5f}, {0.25f, 0.15625f}}, "flat"},
        // Slope matching the line gives the line itself.
        {Keyframe(0, 0, 9, 1), Keyframe(1, 1, 1, 9), {{0.25f, 0.25f}, {0.5f, 0.5f}, {0.9f, 0.9f}}, "linear"},
        // Interval of 2: the out-tangent 2 is scaled by 2 (an unscaled tangent would give 0.75 at the middle).
        {Keyframe(0, 0, 0, 2), Keyframe(2, 1, 0, 0), {{1, 1.0f}}, "scaled by the interval"},
        // The right key's in-tangent shapes the end, its out-tangent does not.
        {Keyframe(0, 0, 100, 0), Keyframe(1, 1, 4, -100), {{0.5f, 0.0f}}, "in-tangent of the right key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSamples(AnimationCurve{c.a, c.b}, c.samples);
    }
}

TEST(AnimationCurve, InfiniteTangentHoldsTheLeftValue) {
    const float inf = Mathf::Infinity;
    AnimationCurve outStep{Keyframe(0, 1, 0, inf), Keyframe(1, 5, 0, 0), Keyframe(2, 3, 0, 0)};
    ExpectSamples(outStep, {{0, 1}, {0.5f, 1}, {0.999f, 1}, {1, 5}});
    EXPECT_GT(outStep.Evaluate(1.5f), 3.0f);  // the next interval is smooth again
    AnimationCurve inStep{Keyframe(0, 1, 0, 0), Keyframe(1, 5, -inf, 0)};
    ExpectSamples(inStep, {{0.5f, 1}, {1, 5}});
}

TEST(AnimationCurve, AddKeyKeepsKeysSortedAndRejectsDuplicateTimes) {
    AnimationCurve c;
    struct Step {
        float time;
        int index;
        std::vector<float> times;
    };
    const std::vector<Step> steps = {
        {5, 0, {5}}, {1, 0, {1, 5}}, {3, 1, {1, 3, 5}}, {9, 3, {1, 3, 5, 9}}, {3, -1, {1, 3, 5, 9}}, {-2, 0, {-2, 1, 3, 5, 9}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.time);
        EXPECT_EQ(c.AddKey(Keyframe(s.time, s.time * 10)), s.index);
        EXPECT_EQ(Times(c), s.times);
    }
    EXPECT_EQ(c.keys()[2].value, 30.0f);  // the rejected duplicate did not replace the key
    EXPECT_EQ(c.length(), 5);
}

TEST(AnimationCurve, MoveKeyResortsAndReturnsTheNewIndex) {
    AnimationCurve c{Keyframe(0, 0), Keyframe(1, 10), Keyframe(2, 20), Keyframe(3, 30)};
    EXPECT_EQ(c.MoveKey(0, Keyframe(2.5f, 25)), 2);
    EXPECT_EQ(Times(c), (std::vector<float>{1, 2, 2.5f, 3}));
    EXPECT_EQ(c.keys()[2].value, 25.0f);
    EXPECT_EQ(c.MoveKey(3, Keyframe(-1, -10)), 0);
    EXPECT_EQ(Times(c), (std::vector<float>{-1, 1, 2, 2.5f}));
    // Same time, new value: stays in place.
    EXPECT_EQ(c.MoveKey(1, Keyframe(1, 99)), 1);
    EXPECT_EQ(c.keys()[1].value, 99.0f);
    // Onto another key's time, or a bad index: rejected, curve unchanged.
    EXPECT_EQ(c.MoveKey(0, Keyframe(2, 0)), -1);
    EXPECT_EQ(c.MoveKey(7, Keyframe(8, 0)), -1);
    EXPECT_EQ(c.MoveKey(-1, Keyframe(8, 0)), -1);
    EXPECT_EQ(Times(c), (std::vector<float>{-1, 1, 2, 2.5f}));
}

TEST(AnimationCurve, RemoveKeyAndSetKeys) {
    AnimationCurve c{Keyframe(3, 30), Keyframe(1, 10), Keyframe(2, 20), Keyframe(1, 99)};
    EXPECT_EQ(Times(c), (std::vector<float>{1, 2, 3}));  // sorted, the later duplicate dropped
    EXPECT_EQ(c.keys()[0].value, 10.0f);
    c.RemoveKey(1);
    EXPECT_EQ(Times(c), (std::vector<float>{1, 3}));
    c.RemoveKey(5);
    c.RemoveKey(-1);
    EXPECT_EQ(c.length(), 2);
}

TEST(AnimationCurve, AddKeyWithValueGetsSmoothTangents) {
    AnimationCurve c;
    c.AddKey(0, 0);
    c.AddKey(2, 4);
    EXPECT_EQ(c.AddKey(1, 1), 1);
    // Inner key: slope between its neighbours; end keys flat.
    EXPECT_FLOAT_EQ(c.keys()[1].inTangent, 2.0f);
    EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 2.0f);
    EXPECT_EQ(c.keys()[0].outTangent, 0.0f);
    EXPECT_EQ(c.AddKey(2, 7), -1);
}

TEST(AnimationCurve, GearTorqueShape) {
    // A torque curve as the gearbox builds it: flat first key, then keys with automatic tangents.
    const float top = 200;
    AnimationCurve c{Keyframe(0, 2)};
    c.AddKey(top * 1.1f / 5, 2.5f);
    c.AddKey(top * 1.1f, 0);
    ExpectSamples(c, {{-10, 2}, {0, 2}, {top * 1.1f / 5, 2.5f}, {top * 1.1f, 0}, {1000, 0}});
    // Smooth between keys: no jumps over the whole range.
    float prev = c.Evaluate(0);
    for (float t = 0.5f; t <= 250; t += 0.5f) {
        float v = c.Evaluate(t);
        EXPECT_LT(std::fabs(v - prev), 0.05f) << t;
        prev = v;
    }
}

TEST(AnimationCurve, Factories) {
    ExpectSamples(AnimationCurve::Linear(0, 0, 2, 10), {{-1, 0}, {0.5f, 2.5f}, {1, 5}, {2, 10}, {3, 10}});
    ExpectSamples(AnimationCurve::Constant(0, 5, 3), {{-1, 3}, {2, 3}, {9, 3}});
    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    ExpectSamples(ease, {{0.5f, 0.5f}, {0.25f, 0.15625f}, {1, 1}});
    EXPECT_EQ(AnimationCurve::Linear(1, 5, 1, 6).length(), 1);
}
