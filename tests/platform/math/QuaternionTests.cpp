/*
 * Fixes the rotation conventions and edge cases of the quaternion type: Euler conversion both
 * ways, composition order, look and from-to rotations, interpolation and degenerate input. Since
 * one orientation has many Euler triples and two quaternions, results are mostly compared as
 * rotations or by their effect on vectors, not component by component. Angles are in degrees. The
 * two random tests draw from a shared generator and seed it first, so their samples don't depend
 * on which tests ran before.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MathTestUtil.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"

using namespace engine;
using mathtest::AngleDistance;
using mathtest::Near;
using mathtest::SameRotation;

namespace {

// Degrees about each axis: x is pitch, y is yaw and z is roll.
struct EulerCase {
    float x, y, z;
};

// Angles already in the read-back ranges: x in (-90, 90), y and z in [0, 360).
const std::vector<EulerCase> kCanonicalEuler = {
    {0, 0, 0},     {10, 0, 0},     {-10, 0, 0},   {0, 90, 0},     {0, 0, 90},    {0, 0, 180},
    {0, 270, 0},   {45, 45, 45},   {-45, 200, 10}, {30, 350, 300}, {89, 10, 20},  {-89, 300, 170},
    {60, 123, 359}, {-30, 0.5f, 181}, {5, 180, 180}, {-75, 90, 270},
};

}  // namespace

TEST(QuaternionEuler, CanonicalAnglesReadBackUnchanged) {
    for (const auto& c : kCanonicalEuler) {
        SCOPED_TRACE(testing::Message() << "Euler(" << c.x << ", " << c.y << ", " << c.z << ")");
        Vector3 e = Quaternion::Euler(c.x, c.y, c.z).eulerAngles();
        EXPECT_NEAR(e.x, c.x, 2e-3f);
        // Yaw and roll are compared modulo 360 because rounding can turn 0 into 359.999. Pitch
        // can't wrap and is compared directly. The range checks below are still needed, since
        // AngleDistance would accept -90 for 270.
        EXPECT_LT(AngleDistance(e.y, c.y), 2e-3f);
        EXPECT_LT(AngleDistance(e.z, c.z), 2e-3f);
        EXPECT_GE(e.y, 0.0f);
        EXPECT_LT(e.y, 360.0f);
        EXPECT_GE(e.z, 0.0f);
        EXPECT_LT(e.z, 360.0f);
    }
}

TEST(QuaternionEuler, AnyAnglesReadBackInRangeAndSameRotation) {
    const std::vector<EulerCase> cases = {
        {120, 0, 0}, {-100, 30, 40}, {180, 0, 0}, {0, -90, 0}, {0, 0, -30}, {270, 45, 10},
        {-370, 725, -180}, {90, 30, 20}, {-90, 30, 20}, {90, 0, 0}, {-90, 0, 0}, {89.99f, 50, 60},
        {-89.99f, 200, 10}, {90, 0, 180}, {0, 360, 360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler(" << c.x << ", " << c.y << ", " << c.z << ")");
        Quaternion q = Quaternion::Euler(c.x, c.y, c.z);
        // These inputs may come back as other numbers: a pitch of 120 is out of range and reads as
        // (60, 180, 180), the same orientation. The test therefore checks the ranges, then
        // rebuilds the rotation and compares that.
        Vector3 e = q.eulerAngles();
        // Pitch is closed at both ends, since exactly 90 and -90 are valid, while yaw and roll
        // exclude 360.
        EXPECT_GE(e.x, -90.0f);
        EXPECT_LE(e.x, 90.0f);
        EXPECT_GE(e.y, 0.0f);
        EXPECT_LT(e.y, 360.0f);
        EXPECT_GE(e.z, 0.0f);
        EXPECT_LT(e.z, 360.0f);
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.05f));
    }
}

TEST(QuaternionEuler, RandomRotationsSurviveTheRoundTrip) {
    // A fixed seed gives the same rotations on each run, so a failure can be reproduced.
    Random::InitState(77);
    for (int i = 0; i < 2000; ++i) {
        Quaternion q = Random::rotation();
        Vector3 e = q.eulerAngles();
        // ASSERT ends the test at the first triple out of range, printing it, instead of reporting
        // up to 2000 failures.
        ASSERT_TRUE(e.x >= -90 && e.x <= 90 && e.y >= 0 && e.y < 360 && e.z >= 0 && e.z < 360) << e;
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.05f));
    }
}

TEST(QuaternionEuler, GimbalEdgePutsTheTurnIntoYaw) {
    // Pitch straight down: roll and yaw act about the same axis; yaw takes the difference and roll reads 0.
    Vector3 down = Quaternion::Euler(90, 30, 20).eulerAngles();
    EXPECT_NEAR(down.x, 90.0f, 1e-3f);
    // 30 - 20 = 10. At this pitch the orientation fixes just the difference, so the original 30
    // and 20 can't be recovered.
    EXPECT_LT(AngleDistance(down.y, 10.0f), 1e-2f);
    EXPECT_NEAR(down.z, 0.0f, 1e-3f);
    // Pitch straight up: they add.
    Vector3 up = Quaternion::Euler(-90, 30, 20).eulerAngles();
    EXPECT_NEAR(up.x, -90.0f, 1e-3f);
    // 30 + 20 = 50, because the roll axis now points up, along the yaw axis.
    EXPECT_LT(AngleDistance(up.y, 50.0f), 1e-2f);
    EXPECT_NEAR(up.z, 0.0f, 1e-3f);
}

TEST(QuaternionEuler, CarOnItsRoofReadsRoll180) {
    // Four ways to reach one orientation. Each must read as pure roll, not as pitch 180 with yaw
    // 180, because pitch stays within 90 degrees of level.
    const std::vector<Quaternion> roofs = {
        Quaternion::AngleAxis(180, Vector3::forward()),
        Quaternion::Euler(0, 0, 180),
        Quaternion::Euler(0, 0, -180),
        Quaternion::Euler(180, 180, 0),  // same orientation reached by pitch and yaw
    };
    for (const auto& q : roofs) {
        SCOPED_TRACE(testing::Message() << q);
        Vector3 e = q.eulerAngles();
        EXPECT_NEAR(e.x, 0.0f, 1e-3f);
        EXPECT_LT(AngleDistance(e.y, 0.0f), 1e-3f);
        EXPECT_LT(AngleDistance(e.z, 180.0f), 1e-3f);
        EXPECT_TRUE(Near(q * Vector3::up(), Vector3::down(), 1e-5f));
    }
    // Upside down while heading east still reads yaw 90, roll 180.
    Vector3 e = (Quaternion::Euler(0, 90, 0) * Quaternion::AngleAxis(180, Vector3::forward())).eulerAngles();
    // The right operand acts first: the roll happens about forward, then the yaw turns the result
    // east.
    EXPECT_LT(AngleDistance(e.y, 90.0f), 1e-3f);
    EXPECT_LT(AngleDistance(e.z, 180.0f), 1e-3f);
}

TEST(QuaternionEuler, AxisDirectionsOfPositiveAngles) {
    struct Case {
        Quaternion q;
        Vector3 in, out;
        const char* what;
    };
    // These rows define the signs for code that steers or aims: x is right, y is up and z is
    // forward. Changing a sign in Euler or AngleAxis breaks at least one of them.
    const std::vector<Case> cases = {
        {Quaternion::Euler(0, 90, 0), Vector3::forward(), Vector3::right(), "positive yaw turns right"},
        {Quaternion::Euler(0, -90, 0), Vector3::forward(), Vector3::left(), "negative yaw turns left"},
        {Quaternion::Euler(90, 0, 0), Vector3::forward(), Vector3::down(), "positive pitch noses down"},
        {Quaternion::Euler(0, 0, 90), Vector3::up(), Vector3::left(), "positive roll tips up to the left"},
        {Quaternion::Euler(0, 0, 90), Vector3::right(), Vector3::up(), "positive roll raises the right side"},
        {Quaternion::AngleAxis(90, Vector3::up()), Vector3::forward(), Vector3::right(), "AngleAxis matches Euler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // what names the broken convention in the failure trace.
        EXPECT_TRUE(Near(c.q * c.in, c.out, 1e-6f));
    }
}

TEST(QuaternionEuler, AppliesRollThenPitchThenYaw) {
    const std::vector<EulerCase> cases = {{30, 60, 90}, {-20, 200, 45}, {80, 10, 300}};
    for (const auto& c : cases) {
        // Products apply right to left, so the roll factor stands nearest the vector and acts
        // first, and yaw comes last about the world's up axis.
        Quaternion composed = Quaternion::AngleAxis(c.y, Vector3::up()) * Quaternion::AngleAxis(c.x, Vector3::right()) *
                              Quaternion::AngleAxis(c.z, Vector3::forward());
        EXPECT_TRUE(SameRotation(Quaternion::Euler(c.x, c.y, c.z), composed, 1e-3f));
    }
}

TEST(Quaternion, CompositionAppliesRightOperandFirst) {
    Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-40, 100, 5);
    const std::vector<Vector3> vs = {{1, 0, 0}, {0.3f, -2, 5}, {-1, 1, 1}};
    // Rotations about different axes don't commute, so swapping the operands inside operator*
    // would fail here.
    for (const auto& v : vs) EXPECT_TRUE(Near((a * b) * v, a * (b * v), 1e-5f));
}

TEST(Quaternion, RotatingVectorsAgreesWithTheMatrix) {
    Random::InitState(12345);
    for (int i = 0; i < 200; ++i) {
        Quaternion q = Random::rotation();
        Vector3 v = Random::insideUnitSphere() * 10.0f;
        // With zero position and unit scale the matrix holds the rotation alone, giving a second
        // route to the same result.
        Matrix4x4 m = Matrix4x4::TRS(Vector3::zero(), q, Vector3::one());
        EXPECT_TRUE(Near(q * v, m.MultiplyVector(v), 1e-4f));
        EXPECT_NEAR((q * v).magnitude(), v.magnitude(), 1e-4f);  // rotation keeps length
    }
}

TEST(Quaternion, InverseUndoesTheRotation) {
    // The last entry has length 2 but stands for the identity, so inversion must cope with
    // non-unit input.
    const std::vector<Quaternion> qs = {Quaternion::Euler(10, 20, 30), Quaternion::AngleAxis(170, {1, 2, 3}),
                                        Quaternion(0, 0, 0, 2) /* not unit */};
    for (const auto& q : qs) {
        EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity(), 1e-3f));
        Vector3 v(1, 2, 3);
        // The forward turn uses the unit form, so q's length can't scale v before the inverse is
        // applied.
        EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q.normalized() * v), v, 1e-5f));
    }
}

TEST(Quaternion, LookRotation) {
    struct Case {
        Vector3 forward, up;
    };
    // The forwards include non-unit vectors such as (0, 0, 5) and a nearly vertical one. None is
    // parallel to its up, which would leave the cross product below without a direction.
    const std::vector<Case> cases = {
        {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}, {{1, 1, 1}, {0, 1, 0}},
        {{-3, 0.5f, 2}, {0, 1, 0}}, {{0, 0, 5}, {1, 1, 0}}, {{0.2f, -1, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "forward " << c.forward << " up " << c.up);
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        // The dot product with itself is the squared length, so this asks for a unit quaternion.
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(q * Vector3::forward(), c.forward.normalized(), 1e-5f));
        // Three checks pin the up axis: it is perpendicular to forward, it lies in the plane of
        // forward and the requested up, and its sign is right. Without the sign check an
        // upside-down result would pass.
        Vector3 up = q * Vector3::up();
        EXPECT_NEAR(Vector3::Dot(up, c.forward.normalized()), 0.0f, 1e-5f);
        EXPECT_GT(Vector3::Dot(up, c.up), 0.0f);  // up stays on the side of the requested up
        // The up axis lies in the plane of forward and the requested up.
        EXPECT_NEAR(Vector3::Dot(up, Vector3::Cross(c.up, c.forward).normalized()), 0.0f, 1e-5f);
    }
    // Looking straight up or down still points forward that way.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up(), 1e-5f));
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::down()) * Vector3::forward(), Vector3::down(), 1e-5f));
    // A zero forward has no direction, so the result is the identity rather than NaN.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
}

TEST(Quaternion, FromToRotationTurnsOneDirectionIntoTheOther) {
    struct Case {
        Vector3 from, to;
    };
    // Opposite directions are the hard rows: their cross product is zero, so it gives no axis, and
    // a perpendicular one must be chosen. The rows with 1e-3 sit just beside that case. Lengths
    // don't matter, as (2, 0, 0) to (0, 0, 7) shows.
    const std::vector<Case> cases = {
        {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, -1}}, {{0, 1, 0}, {0, -1, 0}},
        {{1, 2, 3}, {-4, 0.5f, 2}}, {{1, 0, 0}, {-1, 1e-3f, 0}}, {{0, 0, 1}, {1e-3f, 0, -1}}, {{2, 0, 0}, {0, 0, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized(), 1e-4f));
        // The turn must also be the smallest one. Without this check a rotation with extra twist
        // about the target would pass.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), Vector3::Angle(c.from, c.to), 0.05f);
    }
}

TEST(Quaternion, AngleAndDot) {
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    // The angle is the shorter way round: 20 across zero, not 340.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0)), 20.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 0, 0), Quaternion::Euler(0, 0, 180)), 180.0f, 1e-3f);
    // q and -q are the same rotation
    Quaternion q = Quaternion::Euler(20, 30, 40);
    EXPECT_NEAR(Quaternion::Angle(q, Quaternion(-q.x, -q.y, -q.z, -q.w)), 0.0f, 1e-3f);
}

TEST(Quaternion, SlerpAndLerpFollowTheShorterArc) {
    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 350, 0);
    // The same rotation as b with the opposite sign. Blending towards it without first matching
    // signs would take the long way round.
    Quaternion negB(-b.x, -b.y, -b.z, -b.w);
    const std::vector<std::pair<float, float>> ts = {{0.0f, 10.0f}, {0.25f, 5.0f}, {0.5f, 0.0f}, {1.0f, 350.0f},
                                                     {2.0f, 350.0f} /* clamped */, {-1.0f, 10.0f}};
    for (auto [t, yaw] : ts) {
        SCOPED_TRACE(t);
        // Yaw runs from 10 down through 0 to 350, so t = 0.25 covers 5 of the 20 degrees and gives
        // 5.
        EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, t), Quaternion::Euler(0, yaw, 0), 1e-2f));
        EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, t), Quaternion::Euler(0, yaw, 0), 1e-2f));
        // The tolerance is wider here because Lerp's angular speed varies slightly along the arc.
        EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, t), Quaternion::Euler(0, yaw, 0), 0.1f));
    }
    // Slerp moves at constant angular speed; Lerp does not need to but stays unit length.
    Quaternion c = Quaternion::Euler(0, 0, 0), d = Quaternion::Euler(0, 160, 0);
    // Constant speed means 0.3 * 160 = 48 degrees after t = 0.3.
    EXPECT_NEAR(Quaternion::Angle(c, Quaternion::Slerp(c, d, 0.3f)), 48.0f, 1e-2f);
    Quaternion l = Quaternion::Lerp(c, d, 0.3f);
    EXPECT_NEAR(Quaternion::Dot(l, l), 1.0f, 1e-5f);
    // Past the end the turn continues about the same axis: 1.5 * 40 = 60.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(c, Quaternion::Euler(0, 40, 0), 1.5f), Quaternion::Euler(0, 60, 0),
                             1e-2f));
}

TEST(Quaternion, RotateTowardsStepsAndLands) {
    Quaternion from = Quaternion::identity(), to = Quaternion::Euler(0, 90, 0);
    Quaternion step = Quaternion::RotateTowards(from, to, 30);
    // 30 done and 60 left add up to the full 90, so the step lies on the direct arc.
    EXPECT_NEAR(Quaternion::Angle(from, step), 30.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(step, to), 60.0f, 1e-2f);
    // A step of 120 is longer than the 90 available and must stop at the target.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 120), to));
    // No angle is left to cover here, so a division by it would produce NaN.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(to, to, 5), to));
}

TEST(Quaternion, ToAngleAxisRoundTrip) {
    struct Case {
        float angle;
        Vector3 axis;
    };
    // Angles stay between 0 and 180, where the pair is unambiguous. A turn of 90 about -z must
    // come back that way and not as -90 about +z. The 1 degree row is sensitive, since the axis is
    // scaled by the sine of half the angle, about 0.009.
    const std::vector<Case> cases = {{30, {0, 1, 0}}, {170, {1, 2, 3}}, {90, {0, 0, -1}}, {1, {1, 0, 0}}};
    for (const auto& c : cases) {
        float angle;
        Vector3 axis;
        Quaternion::AngleAxis(c.angle, c.axis).ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-2f);
        EXPECT_TRUE(Near(axis, c.axis.normalized(), 1e-3f));
    }
    float angle;
    Vector3 axis;
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    // The identity has no axis of its own, but callers still get a unit vector they can use.
    EXPECT_NEAR(axis.magnitude(), 1.0f, 1e-6f);
}

TEST(Quaternion, NormalizeAndDegenerateInputs) {
    // The length is sqrt(9 + 16) = 5, so y is 3 / 5 and w is 4 / 5.
    Quaternion q = Quaternion(0, 3, 0, 4).normalized();
    EXPECT_NEAR(q.y, 0.6f, 1e-6f);
    EXPECT_NEAR(q.w, 0.8f, 1e-6f);
    // A zero quaternion or a zero axis can't be normalized; both fall back to no rotation instead
    // of dividing by zero.
    EXPECT_TRUE(SameRotation(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(45, Vector3::zero()), Quaternion::identity()));
    EXPECT_EQ(Quaternion(0, 0, 0, 0).eulerAngles(), Vector3::zero());
}

TEST(Quaternion, EqualityMeansSameRotation) {
    Quaternion q = Quaternion::Euler(20, 30, 40);
    // Operator== treats q and -q as equal and tolerates small differences: 0.01 degrees of roll
    // still matches, a full degree doesn't. Such equality isn't transitive, so it is unfit for
    // keys or exact change detection.
    EXPECT_EQ(q, Quaternion(-q.x, -q.y, -q.z, -q.w));
    EXPECT_EQ(q, Quaternion::Euler(20, 30, 40.01f));
    EXPECT_NE(q, Quaternion::Euler(20, 30, 41));
}
