/*
 * Pins down the scalar math helpers: rounding, clamping, interpolation, angle wrapping, damping
 * and noise. Most tests run a table of inputs and expected outputs through one or two functions,
 * so a new edge case is usually one more row. Results that are exact in float are compared with
 * EXPECT_EQ, the others with a small tolerance. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <type_traits>
#include <vector>

#include "platform/math/Mathf.h"

using engine::Mathf;

TEST(Mathf, RoundHalvesToEven) {
    struct Case {
        float in, out;
    };
    // Ties go to the even neighbour, so 0.5 gives 0 and 1.5 gives 2. 0.49999997 is the float just
    // below one half: adding 0.5 and taking the floor would round that sum up and wrongly give 1.
    // 8388607.5 is a tie close to where floats stop having fractions, and its even neighbour is
    // 8388608.
    const std::vector<Case> cases = {
        {0.5f, 0},   {1.5f, 2},    {2.5f, 2},     {3.5f, 4},    {-0.5f, 0},     {-1.5f, -2}, {-2.5f, -2},
        {0.49999997f, 0}, {0.50000006f, 1}, {2.4f, 2}, {2.6f, 3},  {-2.6f, -3},    {7, 7},      {-7, -7},
        {8388607.5f, 8388608}, {1e10f, 1e10f}, {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Mathf::Round(c.in), c.out);
        // 1e10 doesn't fit in an int, and casting it would be undefined behaviour, so that row
        // checks Round alone.
        if (std::fabs(c.out) < 2e9f) {
            EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.out));
        }
    }
}

TEST(Mathf, FloorCeilToInt) {
    struct Case {
        float in;
        int floor, ceil;
    };
    // The negative rows tell floor from truncation: a plain cast would turn -1.2 into -1, where
    // the floor is -2.
    const std::vector<Case> cases = {{1.2f, 1, 2}, {-1.2f, -2, -1}, {3, 3, 3}, {-0.0f, 0, 0}, {-0.5f, -1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor) << c.in;
        EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil) << c.in;
    }
    // Out of range saturates instead of being undefined.
    EXPECT_EQ(Mathf::RoundToInt(1e12f), INT_MAX);
    EXPECT_EQ(Mathf::RoundToInt(-1e12f), INT_MIN);
}

TEST(Mathf, ClampTestsLowBoundFirst) {
    struct Case {
        float v, lo, hi, out;
    };
    // In the reversed rows the order of the tests decides. 5 with lo 10 and hi 0 is below lo and
    // gives 10, although 10 is above hi; 20 is not below 10, so the upper test applies and gives
    // 0.
    const std::vector<Case> cases = {
        {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 10, 0}, {10, 0, 10, 10},
        // lo > hi: below lo gives lo; otherwise above hi gives hi
        {5, 10, 0, 10}, {20, 10, 0, 0}, {-5, 10, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Clamp(" << c.v << ", " << c.lo << ", " << c.hi << ")");
        EXPECT_EQ(Mathf::Clamp(c.v, c.lo, c.hi), c.out);
        // The table holds whole numbers, so the casts lose nothing and the int overload must agree
        // with the float one.
        EXPECT_EQ(Mathf::Clamp(int(c.v), int(c.lo), int(c.hi)), int(c.out));
    }
    // Mixed arguments compute in the common type.
    static_assert(std::is_same_v<decltype(Mathf::Clamp(0.5f, 0, 1)), float>);
    // Checked at compile time: three int arguments must stay int and not be widened to float.
    static_assert(std::is_same_v<decltype(Mathf::Clamp(3, 0, 10)), int>);
    EXPECT_EQ(Mathf::Clamp(0.5f, 0, 1), 0.5f);
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Mathf::Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Mathf::Clamp01(0.25f), 0.25f);
    EXPECT_EQ(Mathf::Max({3, -1, 7, 2}), 7.0f);
    EXPECT_EQ(Mathf::Min({3, -1, 7, 2}), -1.0f);
    EXPECT_EQ(Mathf::Max(2, 3.5f), 3.5f);
    EXPECT_EQ(Mathf::Abs(-2.5), 2.5);
    EXPECT_EQ(Mathf::Abs(-3), 3);
}

TEST(Mathf, InterpolationHelpers) {
    EXPECT_EQ(Mathf::Lerp(10, 20, 0.25f), 12.5f);
    // Lerp clamps t to [0, 1], so t = 2 stops at the end value, while LerpUnclamped carries on to
    // 10 + 2 * 10 = 30.
    EXPECT_EQ(Mathf::Lerp(10, 20, 2), 20.0f);
    EXPECT_EQ(Mathf::Lerp(10, 20, -1), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(10, 20, 2), 30.0f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 30), 1.0f);
    // Descending ranges work too: (12 - 20) / (10 - 20) = 0.8.
    EXPECT_EQ(Mathf::InverseLerp(20, 10, 12), 0.8f);
    // Equal ends would mean dividing by zero; the result is defined as 0 whatever the value, even
    // for 100.
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 5), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 100), 0.0f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
    // The curve is t * t * (3 - 2t): 0.0625 * 2.5 = 0.15625.
    EXPECT_NEAR(Mathf::SmoothStep(0, 1, 0.25f), 0.15625f, 1e-6f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 3), 10.0f);
}

TEST(Mathf, MoveTowards) {
    struct Case {
        float cur, target, delta, out;
    };
    // delta is a distance, not a direction: from -2 towards -10 a step of 2 gives -4. A step
    // longer than the gap lands on the target.
    const std::vector<Case> cases = {{0, 10, 3, 3}, {0, 10, 30, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {-2, -10, 2, -4}};
    for (const auto& c : cases) EXPECT_EQ(Mathf::MoveTowards(c.cur, c.target, c.delta), c.out);
}

TEST(Mathf, AngleHelpers) {
    struct Delta {
        float a, b, out;
    };
    // Results lie in (-180, 180]. A half turn is ambiguous and reads as +180 from either side, so
    // 0 to -180 gives 180, not -180.
    const std::vector<Delta> deltas = {
        {0, 90, 90},  {0, 270, -90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {180, 0, 180},
        {0, -180, 180}, {720, 30, 30}, {-30, 30, 60}, {45, 45, 0},   {0, 540, 180},
    };
    for (const auto& d : deltas)
        EXPECT_NEAR(Mathf::DeltaAngle(d.a, d.b), d.out, 1e-4f) << d.a << " -> " << d.b;

    struct LerpA {
        float a, b, t, out;
    };
    // The result is the start plus a share of the short-way difference and is not wrapped: 350 to
    // 10 is +20, so halfway is 360 rather than 0.
    const std::vector<LerpA> lerps = {
        {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 90, 0.5f, 45}, {0, 270, 0.5f, -45}, {0, 90, 2, 90},
    };
    for (const auto& l : lerps) EXPECT_NEAR(Mathf::LerpAngle(l.a, l.b, l.t), l.out, 1e-4f);

    struct Toward {
        float cur, target, delta, out;
    };
    // Once the target is within reach it is returned as given: 350 towards 10 by 50 yields 10, not
    // 370, and 0 towards 720 yields 720 because the difference is zero.
    const std::vector<Toward> towards = {
        {350, 10, 5, 355}, {350, 10, 50, 10}, {10, 350, 5, 5}, {0, 720, 5, 720}, {0, 90, 100, 90},
    };
    for (const auto& t : towards) EXPECT_NEAR(Mathf::MoveTowardsAngle(t.cur, t.target, t.delta), t.out, 1e-4f);
}

TEST(Mathf, RepeatAndPingPong) {
    struct Case {
        float t, length, repeat, pingPong;
    };
    // Repeat wraps into [0, length), negatives included: -1 with length 3 gives 2. PingPong runs
    // up and back over twice the length, so 4 with length 3 has turned at 3 and come back to 2.
    const std::vector<Case> cases = {
        {0, 3, 0, 0},   {1, 3, 1, 1},    {3, 3, 0, 3},   {4, 3, 1, 2},     {-1, 3, 2, 1},
        {7.5f, 3, 1.5f, 1.5f}, {-0.5f, 1, 0.5f, 0.5f}, {5, 2, 1, 1}, {-360, 360, 0, 360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " length " << c.length);
        EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-5f);
        EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-5f);
    }
    // Repeat stays below length even when the subtraction rounds up to it.
    float r = Mathf::Repeat(-1e-8f, 360);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 360.0f);
}

TEST(Mathf, SignAndApproximately) {
    // Zero counts as positive, negative zero included, so Sign does not return 0 here.
    EXPECT_EQ(Mathf::Sign(0), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(3), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.001f), -1.0f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    // The tolerance grows with magnitude: 1e-4 passes next to 1000, while 1e-6 fails next to zero.
    EXPECT_TRUE(Mathf::Approximately(1000.0f, 1000.0001f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-6f));
    EXPECT_NEAR(90 * Mathf::Deg2Rad, Mathf::PI / 2, 1e-7f);
    EXPECT_NEAR(Mathf::PI * Mathf::Rad2Deg, 180.0f, 1e-4f);
}

TEST(Mathf, SmoothDampReachesTargetWithoutOvershoot) {
    // v carries the velocity from one call to the next and must persist across the loop. 500 steps
    // of 0.02 make 10 seconds, twenty times the smoothing time.
    float v = 0, x = 0;
    for (int i = 0; i < 500; ++i) {
        x = Mathf::SmoothDamp(x, 10, v, 0.5f, Mathf::Infinity, 0.02f);
        EXPECT_LE(x, 10.0f);
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    // A speed limit caps the step.
    float v2 = 0;
    float y = Mathf::SmoothDamp(0, 100, v2, 0.1f, 2, 0.1f);
    // A speed of 2 for 0.1 seconds allows a move of at most 0.2.
    EXPECT_LE(y, 0.2f + 1e-5f);
    // SmoothDampAngle goes the short way round.
    float v3 = 0;
    float a = Mathf::SmoothDampAngle(350, 10, v3, 0.2f, Mathf::Infinity, 0.02f);
    // From 350 the short way to 10 goes up through 360; heading numerically for 10 would make the
    // value fall.
    EXPECT_GT(a, 350.0f);
}

TEST(Mathf, PerlinNoiseStaysInRangeAndIsContinuous) {
    // The extremes start at the opposite ends of the allowed range, so the first samples replace
    // them.
    float lo = 1, hi = 0;
    double sum = 0;
    int n = 0;
    for (float y = -20; y < 20; y += 0.37f) {
        for (float x = -20; x < 20; x += 0.29f) {
            float p = Mathf::PerlinNoise(x, y);
            ASSERT_GE(p, 0.0f);
            ASSERT_LE(p, 1.0f);
            lo = std::min(lo, p);
            hi = std::max(hi, p);
            sum += p;
            ++n;
            // Continuity: a tiny step changes the value only a little (the gradient is bounded).
            const float h = 1e-3f;
            // With a step of 0.001, a limit of 0.01 permits a slope of about 10 per unit.
            EXPECT_LT(std::fabs(Mathf::PerlinNoise(x + h, y) - p), 0.01f);
            EXPECT_LT(std::fabs(Mathf::PerlinNoise(x, y + h) - p), 0.01f);
        }
    }
    // It actually varies, around the middle.
    EXPECT_LT(lo, 0.3f);
    EXPECT_GT(hi, 0.7f);
    EXPECT_NEAR(sum / n, 0.5, 0.05);
}

TEST(Mathf, PerlinNoiseIsHalfAtLatticePointsAndContinuousAcrossThem) {
    const std::vector<std::pair<float, float>> lattice = {{0, 0}, {1, 0}, {3, 7}, {-4, 2}, {255, 256}, {-1000, 17}};
    for (auto [x, y] : lattice) {
        // Gradient noise contributes nothing at whole coordinates, which leaves the middle of the
        // range, 0.5.
        EXPECT_NEAR(Mathf::PerlinNoise(x, y), 0.5f, 1e-6f) << x << ", " << y;
        // no jump when crossing a cell border
        EXPECT_NEAR(Mathf::PerlinNoise(x - 1e-4f, y), Mathf::PerlinNoise(x + 1e-4f, y), 2e-3f);
        EXPECT_NEAR(Mathf::PerlinNoise(x, y - 1e-4f), Mathf::PerlinNoise(x, y + 1e-4f), 2e-3f);
    }
    // Different places give different values (not a constant).
    EXPECT_NE(Mathf::PerlinNoise(0.3f, 0.7f), Mathf::PerlinNoise(5.3f, 2.7f));
    // The same input must give the same value on each call.
    EXPECT_EQ(Mathf::PerlinNoise(0.3f, 0.7f), Mathf::PerlinNoise(0.3f, 0.7f));
}
