/*
 * Pins down the conventions of the vector, rectangle and ray types with small worked examples:
 * which way cross products and signed angles turn, what zero or very short vectors give, and which
 * rectangle edges count as inside. Where several inputs follow one rule, they stand in a table
 * that a single loop runs through. Computed vectors are mostly compared through Near, which allows
 * for rounding and accepts a wider tolerance as a third argument. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MathTestUtil.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

using namespace engine;
using mathtest::Near;

TEST(Vector3, CrossOfTheBasisInThisSpace) {
    struct Case {
        Vector3 a, b, result;
    };
    // Right, up and forward follow each other in a cycle: the cross product of two neighbours
    // gives the third, and swapping the operands flips the sign. Parallel vectors give zero. The
    // last case is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    const std::vector<Case> cases = {
        {Vector3::right(), Vector3::up(), Vector3::forward()},
        {Vector3::up(), Vector3::forward(), Vector3::right()},
        {Vector3::forward(), Vector3::right(), Vector3::up()},
        {Vector3::up(), Vector3::right(), Vector3::back()},
        {{1, 2, 3}, {1, 2, 3}, Vector3::zero()},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(Vector3::Cross(c.a, c.b), c.result));
}

TEST(Vector3, LengthsAndNormalisation) {
    // 9 + 16 + 144 = 169, whose root is 13, so the expected values are exact.
    Vector3 v(3, 4, 12);
    EXPECT_FLOAT_EQ(v.magnitude(), 13.0f);
    EXPECT_FLOAT_EQ(v.sqrMagnitude(), 169.0f);
    EXPECT_TRUE(Near(v.normalized(), {3.0f / 13, 4.0f / 13, 12.0f / 13}));
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());  // too short to have a direction
    Vector3 w(0, 0, -5);
    w.Normalize();
    EXPECT_TRUE(Near(w, Vector3::back()));
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
}

TEST(Vector3, AnglesBetweenDirections) {
    struct Case {
        Vector3 from, to;
        // Both in degrees. The first has no sign and lies between 0 and 180; the second takes its
        // sign from the turn about the up axis.
        float angle, signedAboutUp;
    };
    const std::vector<Case> cases = {
        {Vector3::forward(), Vector3::right(), 90, 90},   // a right turn is positive about up
        {Vector3::forward(), Vector3::left(), 90, -90},
        {Vector3::forward(), {1, 0, 1}, 45, 45},
        {Vector3::forward(), Vector3::back(), 180, 180},
        {{2, 0, 0}, {5, 0, 0}, 0, 0},
        {Vector3::forward(), Vector3::zero(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f);
        // The size is checked for every case, the sign only below: opposite directions have a zero
        // cross product, so a half turn may come out as 180 or -180.
        EXPECT_NEAR(std::fabs(Vector3::SignedAngle(c.from, c.to, Vector3::up())), std::fabs(c.signedAboutUp), 1e-3f);
        if (c.signedAboutUp != 0 && c.signedAboutUp != 180) {
            EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, Vector3::up()), c.signedAboutUp, 1e-3f);
        }
    }
}

TEST(Vector3, ProjectionsAndReflection) {
    Vector3 v(3, 4, 5);
    // The axis need not have unit length: the dot product 8 over the squared length 4 gives 2, and
    // 2 * (0, 2, 0) is (0, 4, 0). ProjectOnPlane leaves the rest of the vector.
    EXPECT_TRUE(Near(Vector3::Project(v, {0, 2, 0}), {0, 4, 0}));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, {0, 2, 0}), {3, 0, 5}));
    // A zero axis has no direction, so the projection is zero and the plane version returns the
    // vector unchanged, with no division by the zero length.
    EXPECT_TRUE(Near(Vector3::Project(v, Vector3::zero()), Vector3::zero()));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, Vector3::zero()), v));
    EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0}));
    // The normal may point to either side of the surface: the dot product is -2, and (0, 0, 2) + 4
    // * (0, 0, -1) is (0, 0, -2).
    EXPECT_TRUE(Near(Vector3::Reflect({0, 0, 2}, Vector3::back()), {0, 0, -2}));
}

TEST(Vector3, MoveTowardsLerpAndClamp) {
    struct Case {
        Vector3 from, to;
        float maxDelta;
        Vector3 result;
    };
    // The step is a distance, not a fraction: (0, 3, 4) is 5 away, so 2.5 goes half way. Equal
    // points are listed because the direction between them would need a division by zero.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, 30, {10, 0, 0}},  // never overshoots
        {{1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},
        {{0, 0, 0}, {0, 3, 4}, 2.5f, {0, 1.5f, 2}},
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(Vector3::MoveTowards(c.from, c.to, c.maxDelta), c.result));

    EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 0.5f), {5, 10, 15}));
    // Lerp limits the fraction to 1 and stops at the end point, while LerpUnclamped carries on
    // along the line.
    EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 2.0f), {10, 20, 30}));
    EXPECT_TRUE(Near(Vector3::LerpUnclamped({0, 0, 0}, {10, 20, 30}, 2.0f), {20, 40, 60}));
    // Only vectors longer than the limit are scaled: the length here is 50, so the factor is 5 /
    // 50.
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 30, 40}, 5), {0, 3, 4}));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 3, 0}, 5), {0, 3, 0}));
    EXPECT_TRUE(Near(Vector3::Min({1, 5, -2}, {3, 2, -1}), {1, 2, -2}));
    EXPECT_TRUE(Near(Vector3::Max({1, 5, -2}, {3, 2, -1}), {3, 5, -1}));
    EXPECT_TRUE(Near(Vector3::Scale({1, 2, 3}, {4, 5, 6}), {4, 10, 18}));
}

TEST(Vector3, SmoothDampSettlesOnTargetWithoutOvershoot) {
    Vector3 pos = Vector3::zero(), vel = Vector3::zero(), target(10, -5, 2);
    float lastDistance = Vector3::Distance(pos, target);
    for (int i = 0; i < 300; ++i) {
        // The velocity is passed by reference and carried from one call to the next, so the same
        // variable must be used throughout. 300 steps of 0.02 s make 6 s, twenty times the
        // smoothing time, enough to settle.
        pos = Vector3::SmoothDamp(pos, target, vel, 0.3f, Mathf::Infinity, 0.02f);
        float d = Vector3::Distance(pos, target);
        // A distance that never grows rules out swinging past the target and away from it; the
        // slack absorbs rounding near the end.
        EXPECT_LE(d, lastDistance + 1e-5f);
        lastDistance = d;
    }
    EXPECT_TRUE(Near(pos, target, 1e-3f));
    // The speed limit holds.
    Vector3 p2 = Vector3::zero(), v2 = Vector3::zero();
    p2 = Vector3::SmoothDamp(p2, {1000, 0, 0}, v2, 0.1f, 5.0f, 0.1f);
    // At most 5 units a second for 0.1 s, so 0.5 units, however far away the target is.
    EXPECT_LE(p2.magnitude(), 5.0f * 0.1f + 1e-4f);
}

TEST(Vector3, SlerpAndRotateTowardsTurnInThePlane) {
    // Slerp blends direction and length separately: half of the 90 degree turn, and a length
    // halfway between 1 and 3.
    Vector3 s = Vector3::Slerp(Vector3::forward(), Vector3::right() * 3.0f, 0.5f);
    EXPECT_NEAR(s.magnitude(), 2.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(s, Vector3::forward()), 45.0f, 1e-3f);
    Vector3 r = Vector3::RotateTowards(Vector3::forward(), Vector3::right(), 30 * Mathf::Deg2Rad, 0);
    EXPECT_NEAR(Vector3::Angle(r, Vector3::forward()), 30.0f, 1e-3f);
    // The limit is in radians: 2 is about 115 degrees, more than the 90 needed, so the turn stops
    // at the target.
    EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), 2, 0), Vector3::right()));
}

TEST(Vector3, EqualityToleratesFloatNoise) {
    // In float, 1 + 1e-7f rounds to the next value above 1, while 3 - 1e-7f rounds back to 3, so x
    // is the component that really differs.
    EXPECT_EQ(Vector3(1, 2, 3), Vector3(1 + 1e-7f, 2, 3 - 1e-7f));
    EXPECT_NE(Vector3(1, 2, 3), Vector3(1.001f, 2, 3));
}

TEST(Vector2, BasicsAndConversions) {
    Vector2 a(3, 4);
    EXPECT_FLOAT_EQ(a.magnitude(), 5.0f);
    // Widening is implicit and sets z to 0; the way back needs a cast because it drops z.
    Vector3 widened = a;
    EXPECT_TRUE(Near(widened, {3, 4, 0}));
    Vector2 back = static_cast<Vector2>(Vector3(7, 8, 9));
    EXPECT_EQ(back, Vector2(7, 8));
    // In two dimensions a turn from x towards y counts as positive, and Perpendicular turns the
    // same way.
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, 1}), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, -1}), -90.0f, 1e-4f);
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {0, 10}, 4), Vector2(0, 4));
    EXPECT_EQ(Vector2::Perpendicular({1, 0}), Vector2(0, 1));
}

TEST(Vector4, BasicsAndConversions) {
    Vector4 h(Vector3(1, 2, 3), 1);
    EXPECT_EQ(h.w, 1.0f);
    EXPECT_FLOAT_EQ(Vector4::Dot(h, {1, 1, 1, 1}), 7.0f);
    EXPECT_TRUE(Near(static_cast<Vector3>(h), {1, 2, 3}));
    EXPECT_TRUE(Near(Vector4::Lerp({0, 0, 0, 0}, {2, 4, 6, 8}, 0.5f), {1, 2, 3, 4}));
}

TEST(Rect, EdgesContainsAndOverlaps) {
    Rect r(10, 20, 100, 50);
    EXPECT_EQ(r.xMax(), 110.0f);
    EXPECT_EQ(r.yMax(), 70.0f);
    EXPECT_EQ(r.center(), Vector2(60, 45));
    struct Case {
        Vector2 p;
        bool inside;
    };
    // The minimum edges belong to the rectangle and the maximum edges do not, so a point on the
    // border between two adjoining rectangles lies in just one of them.
    const std::vector<Case> cases = {
        {{60, 45}, true}, {{10, 20}, true} /* minimum corner inside */, {{110, 45}, false} /* maximum edge outside */,
        {{60, 70}, false}, {{9.9f, 45}, false}, {{200, 200}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p;
    // A rectangle with negative size covers the same area as its normalised form.
    Rect flipped(110, 70, -100, -50);
    // 110 - 100 = 10: the minimum is the smaller of the two edges, whichever corner the rectangle
    // was given from.
    EXPECT_EQ(flipped.xMin(), 10.0f);
    EXPECT_TRUE(flipped.Contains({60, 45}));
    EXPECT_TRUE(r.Overlaps(Rect(100, 60, 50, 50)));
    EXPECT_FALSE(r.Overlaps(Rect(110, 20, 5, 5)));  // touching only
    // The arguments are corners, the fields a size: 4 - 1 = 3 wide and 6 - 2 = 4 high.
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
}

TEST(Ray, DirectionIsUnitAndPointsAlongIt) {
    Ray ray({1, 2, 3}, {0, 0, 10});
    EXPECT_TRUE(Near(ray.direction, Vector3::forward()));
    // Since the constructor scales the direction to length 1, the argument is a distance: z
    // becomes 3 + 5 = 8, not 3 + 50.
    EXPECT_TRUE(Near(ray.GetPoint(5), {1, 2, 8}));
    // A zero direction cannot be normalised and falls back to forward.
    EXPECT_TRUE(Near(Ray({0, 0, 0}, Vector3::zero()).direction, Vector3::forward()));
}
