/*
 * Checks colour conversions against known values and by round trip: HSV, gamma and linear,
 * interpolation, and the step between float channels and bytes. Float colours are compared channel
 * by channel within a small tolerance, byte colours exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MathTestUtil.h"
#include "platform/math/Color.h"
#include "platform/math/Color32.h"

using namespace engine;

namespace {
::testing::AssertionResult NearColor(const Color& a, const Color& b, float tol = 1e-5f) {
    // A NaN channel fails every comparison, so it can never count as near.
    if (std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
        std::fabs(a.a - b.a) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}
}  // namespace

TEST(Color, HsvKnownValuesAndRoundTrip) {
    struct Case {
        Color rgb;
        float h, s, v;
    };
    // The last row by hand: the largest channel is 0.4 and the spread 0.2, so s = 0.2 / 0.4 = 0.5.
    // Green is largest, so h = (2 + (0.3 - 0.2) / 0.2) / 6 = 5/12. Greys have no hue and report 0.
    const std::vector<Case> cases = {
        {{1, 0, 0}, 0, 1, 1},          {{0, 1, 0}, 1.0f / 3, 1, 1}, {{0, 0, 1}, 2.0f / 3, 1, 1},
        {{1, 1, 0}, 1.0f / 6, 1, 1},   {{1, 0, 1}, 5.0f / 6, 1, 1}, {{0.5f, 0.5f, 0.5f}, 0, 0, 0.5f},
        {{0, 0, 0}, 0, 0, 0},          {{0.2f, 0.4f, 0.3f}, 5.0f / 12, 0.5f, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb);
        float h, s, v;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        EXPECT_TRUE(NearColor(Color::HSVToRGB(c.h, c.s, c.v), c.rgb));
    }
    // Hue wraps; values above 1 survive unless hdr is off.
    EXPECT_TRUE(NearColor(Color::HSVToRGB(1.0f, 1, 1), Color::red()));
    EXPECT_TRUE(NearColor(Color::HSVToRGB(NAN, 1, 1), Color::red()));  // no undefined conversion
    EXPECT_TRUE(NearColor(Color::HSVToRGB(0, 0, 2, true), {2, 2, 2}));
    EXPECT_TRUE(NearColor(Color::HSVToRGB(0, 0, 2, false), {1, 1, 1}));
}

TEST(Color, LerpClampsAndUnclampedDoesNot) {
    Color a(0, 0, 0, 0), b(1, 0.5f, 0.25f, 1);
    EXPECT_TRUE(NearColor(Color::Lerp(a, b, 0.5f), {0.5f, 0.25f, 0.125f, 0.5f}));
    EXPECT_TRUE(NearColor(Color::Lerp(a, b, 3), b));
    EXPECT_TRUE(NearColor(Color::LerpUnclamped(a, b, 2), {2, 1, 0.5f, 2}));
}

TEST(Color, GammaLinearRoundTrip) {
    EXPECT_NEAR(Color::GammaToLinearSpace(0.5f), 0.21404f, 1e-4f);
    EXPECT_NEAR(Color::LinearToGammaSpace(0.21404f), 0.5f, 1e-4f);
    // 0.04045 is where the sRGB curve changes from a straight line to a power, so the values cover
    // both pieces and the joint.
    for (float c : {0.0f, 0.01f, 0.04045f, 0.2f, 0.7f, 1.0f}) {
        EXPECT_NEAR(Color::LinearToGammaSpace(Color::GammaToLinearSpace(c)), c, 1e-5f) << c;
    }
    Color g(0.5f, 0.5f, 0.5f, 0.3f);
    EXPECT_EQ(g.linear().a, 0.3f);  // alpha is not a colour channel
}

TEST(Color32, ConvertsWithColour) {
    // Every byte survives the trip through float.
    for (int i = 0; i < 256; ++i) {
        auto b = static_cast<std::uint8_t>(i);
        Color32 c(b, b, b, b);
        Color f = c;
        EXPECT_EQ(Color32(f), c) << i;
    }
    struct Case {
        float in;
        std::uint8_t out;
    };
    // Values are clamped, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.1 gives 25.5
    // and so 26. NaN becomes 0.
    const std::vector<Case> cases = {{0, 0}, {1, 255}, {-0.5f, 0}, {2, 255}, {0.5f, 128}, {0.1f, 26}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(Color32(Color(c.in, 0, 0, 1)).r, c.out) << c.in;
    // Interpolated bytes round the same way: halfway from 0 to 255 is 127.5, stored as 128.
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {255, 100, 10, 255}, 0.5f), Color32(128, 50, 5, 128));
}
