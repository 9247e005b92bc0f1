/*
 * Tests two random generators by drawing many values and comparing the set, the counts or the
 * extremes of the draws with what the range allows. Random keeps one state shared by all its
 * callers, so its tests seed it first and run in a fixture that saves and restores that state.
 * SystemRandom keeps its state in each instance, so its tests need no fixture. Expectations on
 * instances created without a seed must hold for whatever sequence they produce.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "MathTestUtil.h"
#include "platform/math/Random.h"

using namespace engine;

namespace {
constexpr int kDraws = 20000;

// Restores the global generator after a test, so tests do not depend on each other's draws.
class GlobalRandom : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Random::state(); }
    void TearDown() override { Random::SetState(saved_); }
    Random::State saved_;
};
}  // namespace

TEST_F(GlobalRandom, IntRangeExcludesTheUpperBound) {
    struct Case {
        int min, max;
        std::set<int> expected;
    };
    const std::vector<Case> cases = {
        {0, 3, {0, 1, 2}}, {-2, 2, {-2, -1, 0, 1}}, {5, 6, {5}}, {7, 7, {7}},
        // max below min draws in (max, min]
        {5, 2, {3, 4, 5}}, {0, -2, {-1, 0}},
    };
    // Seeded once for the whole table, so the cases draw from one continuing sequence: inserting a
    // case changes the draws of those after it.
    Random::InitState(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Range(" << c.min << ", " << c.max << ")");
        std::set<int> seen;
        // Comparing sets catches both a value outside the range and one never drawn. With at most
        // four values per case, 2000 draws leave practically no chance of missing one. Equal
        // bounds, as in Range(7, 7), give that bound.
        for (int i = 0; i < kDraws / 10; ++i) seen.insert(Random::Range(c.min, c.max));
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(GlobalRandom, IntRangeIsUniform) {
    Random::InitState(42);
    std::vector<int> counts(10, 0);
    for (int i = 0; i < kDraws * 5; ++i) ++counts[std::size_t(Random::Range(0, 10))];
    // 100000 draws over 10 values give 10000 each, which is kDraws / 2. The tolerance of 1000 is
    // about ten standard deviations, so only a real bias fails it.
    for (int c : counts) EXPECT_NEAR(c, kDraws / 2, kDraws / 20);
}

TEST_F(GlobalRandom, IntRangeCopesWithTheFullIntRange) {
    Random::InitState(3);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The span here is 2^32 - 1, which does not fit an int; drawing both signs shows that it
        // did not overflow into a narrower range.
        int v = Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST_F(GlobalRandom, FloatRangeStaysInsideInclusiveBounds) {
    struct Case {
        float min, max;
    };
    // Covers equal and reversed bounds as well as rounding: for -1e-8f to 1 the span rounds to
    // exactly 1 in float, so a result can easily land just past a bound.
    const std::vector<Case> cases = {{0, 1}, {-5, 5}, {2, 2}, {10, -10}, {0.69f, 1.69f}, {-1e-8f, 1}};
    Random::InitState(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Range(" << c.min << ", " << c.max << ")");
        float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        // Each extreme starts at the opposite bound, so it moves outwards only through actual
        // draws.
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < kDraws; ++i) {
            float v = Random::Range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seenLo = std::min(seenLo, v);
            seenHi = std::max(seenHi, v);
        }
        // Draws spread over the whole range.
        EXPECT_LT(seenLo, lo + (hi - lo) * 0.01f + 1e-6f);
        // About 200 of the 20000 draws fall in the outer 1% at each end. The extra 1e-6 keeps the
        // strict comparison true for the case {2, 2}, where the width is zero.
        EXPECT_GT(seenHi, hi - (hi - lo) * 0.01f - 1e-6f);
    }
    for (int i = 0; i < kDraws; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST_F(GlobalRandom, SameSeedSameSequenceAndStateRestores) {
    // Mixes integer, float and vector draws, so equal results mean that all three kinds follow the
    // shared state. It does not seed, so callers must set the state just before calling it.
    auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(float(Random::Range(0, 1000)));
            out.push_back(Random::value());
            out.push_back(Random::insideUnitSphere().x);
        }
        return out;
    };
    Random::InitState(2024);
    auto a = draw();
    Random::InitState(2024);
    auto b = draw();
    EXPECT_EQ(a, b);
    Random::InitState(2025);
    EXPECT_NE(draw(), a);  // a neighbouring seed gives another sequence

    Random::InitState(-17);
    for (int i = 0; i < 10; ++i) Random::value();
    // Taken after ten draws, so restoring it must bring back the position in the sequence and not
    // just the seed.
    Random::State mid = Random::state();
    auto rest = draw();
    Random::SetState(mid);
    EXPECT_EQ(draw(), rest);
}

TEST_F(GlobalRandom, GeometricDraws) {
    Random::InitState(99);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LE(Random::insideUnitSphere().sqrMagnitude(), 1.0f);
        EXPECT_LE(Random::insideUnitCircle().sqrMagnitude(), 1.0f);
        EXPECT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
        Quaternion q = Random::rotation();
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
    // onUnitSphere covers both hemispheres of every axis about equally.
    Vector3 mean;
    // The mean of 20000 evenly spread unit vectors has a length of about 1 / sqrt(20000) = 0.007,
    // well under the limit of 0.05. Directions from one half of the sphere only would give about
    // 0.5.
    for (int i = 0; i < kDraws; ++i) mean += Random::onUnitSphere();
    mean /= float(kDraws);
    EXPECT_LT(mean.magnitude(), 0.05f);
}

TEST(SystemRandom, RangesAndTheZeroUpperBound) {
    SystemRandom r;
    struct Case {
        int a, b;
        std::set<int> expected;
    };
    // With an upper bound of 0, a lower bound of 0 or more gives 0, so Next(5, 0) is 0. A negative
    // lower bound keeps the usual range without its upper end: Next(-3, 0) gives -3 to -1.
    const std::vector<Case> cases = {
        {0, 0, {0}}, {5, 0, {0}}, {3, 3, {3}}, {0, 4, {0, 1, 2, 3}}, {-3, 0, {-3, -2, -1}}, {-1, 1, {-1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Next(" << c.a << ", " << c.b << ")");
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(r.Next(c.a, c.b));
        EXPECT_EQ(seen, c.expected);
    }
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(r.Next(3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(r.Next(0), 0);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_GE(r.Next(), 0);
        double d = r.NextDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
}

TEST(SystemRandom, SeededRepeatsAndIsIndependentOfTheGlobalGenerator) {
    SystemRandom a(5), b(5);
    Random::InitState(5);
    std::vector<int> fromA, fromB, global;
    for (int i = 0; i < 100; ++i) {
        // The two instances and the global generator take turns, so any state shared between them
        // would make the sequences differ.
        fromA.push_back(a.Next(0, 1000000));
        fromB.push_back(b.Next(0, 1000000));
        Random::value();  // drawing from the global generator does not disturb instances
    }
    EXPECT_EQ(fromA, fromB);
    // Clock-seeded instances made one after the other still differ.
    SystemRandom c, d;
    std::vector<int> fromC, fromD;
    for (int i = 0; i < 20; ++i) {
        fromC.push_back(c.Next());
        fromD.push_back(d.Next());
    }
    EXPECT_NE(fromC, fromD);
}
