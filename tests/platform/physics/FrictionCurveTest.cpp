/*
 * Checks the tyre friction curve and the solver built on it against properties that must hold for
 * a range of inputs rather than against stored results. The curve is sampled at its two defining
 * points, between them and far beyond them. The solver tests start from one shared wheel set-up,
 * change only the inputs that matter to the case, and look at the forces and spin that SolveTyre
 * returns. A last test repeats the same solves from different starting guesses and expects the
 * same answer within a tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/WheelFrictionCurve.h"
#include "platform/physics/detail/TyreModel.h"

namespace {

using engine::WheelFrictionCurve;

// One named curve. The initialisers run extremum slip, extremum value, asymptote slip, asymptote
// value, then a fifth factor that is 1 in every row; the name appears in the trace of a failing
// row.
struct PresetRow {
    const char* name;
    WheelFrictionCurve curve;
};

// The forward and sideways curves of the four handling presets.
const PresetRow kPresets[] = {
    {"Simulator forward", {0.2f, 1.0f, 0.8f, 0.75f, 1.0f}},
    {"Simulator sideways", {0.25f, 1.0f, 0.5f, 0.75f, 1.0f}},
    {"Racing forward", {0.2f, 1.0f, 0.8f, 0.75f, 1.0f}},
    {"Racing sideways", {0.3f, 1.0f, 0.25f, 0.75f, 1.0f}},  // asymptote slip below the extremum slip
    {"SemiArcade forward", {0.2f, 2.0f, 2.0f, 2.0f, 1.0f}},
    {"SemiArcade sideways", {0.25f, 2.0f, 2.0f, 2.0f, 1.0f}},
    {"Drift forward", {0.25f, 1.0f, 0.8f, 0.5f, 1.0f}},
    {"Drift sideways", {0.4f, 1.0f, 0.5f, 0.75f, 1.0f}},
};

// Expects each row to pass through its own points, so a new preset needs only a new row in the
// table.
TEST(WheelFrictionCurve, PresetRowsHitTheirPointsAndStayMonotoneToTheExtremum) {
    for (const auto& row : kPresets) {
        SCOPED_TRACE(row.name);
        const WheelFrictionCurve& c = row.curve;
        EXPECT_EQ(c.Evaluate(0.0f), 0.0f);
        EXPECT_NEAR(c.Evaluate(c.extremumSlip), c.extremumValue, 1e-5f);
        // With the asymptote slip below the extremum slip, as in 0.3 and 0.25, that slip still
        // lies on the rising part, so the asymptote value is not expected there.
        if (c.asymptoteSlip > c.extremumSlip) {
            EXPECT_NEAR(c.Evaluate(c.asymptoteSlip), c.asymptoteValue, 1e-5f);
        }
        // Taking the larger slip puts the sample past both points in either order: for 0.3 and
        // 0.25 it is 0.3 * 3 + 1 = 1.9.
        EXPECT_NEAR(c.Evaluate(std::max(c.asymptoteSlip, c.extremumSlip) * 3.0f + 1.0f), c.asymptoteValue, 1e-6f);
        // Symmetric, rising from 0 to the extremum, and between the two values on the way to the asymptote.
        EXPECT_EQ(c.Evaluate(-0.1f), c.Evaluate(0.1f));
        float prev = 0.0f;
        for (int i = 1; i <= 50; ++i) {
            float v = c.Evaluate(c.extremumSlip * float(i) / 50.0f);
            EXPECT_GE(v, prev);
            prev = v;
        }
        if (c.asymptoteSlip > c.extremumSlip) {
            // Either value may be the larger. Where both are 2, the band shrinks to 2 give or take
            // 1e-6, so the curve must stay flat between the points.
            float lo = std::min(c.extremumValue, c.asymptoteValue), hi = std::max(c.extremumValue, c.asymptoteValue);
            for (int i = 1; i < 20; ++i) {
                float s = c.extremumSlip + (c.asymptoteSlip - c.extremumSlip) * float(i) / 20.0f;
                EXPECT_GE(c.Evaluate(s), lo - 1e-6f);
                EXPECT_LE(c.Evaluate(s), hi + 1e-6f);
            }
        }
    }
}

// A NaN slip must end here as exactly zero, or it would spread through each force computed from
// it.
TEST(WheelFrictionCurve, NanSlipGivesNoGrip) { EXPECT_EQ(WheelFrictionCurve{}.Evaluate(std::nanf("")), 0.0f); }

using engine::physics_detail::CurveSlope;
using engine::physics_detail::IntegrateFreeSpin;
using engine::physics_detail::SolveTyre;
using engine::physics_detail::TyreInput;

// A wheel carrying about a quarter of a 1500 kg car. The inertia is that of a solid disc, 0.5 * 85
// * 0.35 * 0.35 = 5.2 kg m², and the inverse mass 4 / 1500 stands for 375 kg moved by this wheel.
TyreInput Base() {
    TyreInput in;
    in.dt = 0.02f;
    in.load = 3700.0f;
    in.radius = 0.35f;
    in.inertia = 0.5f * 85.0f * 0.35f * 0.35f;
    in.invMassLong = in.invMassLat = 4.0f / 1500.0f;
    in.forward = {0.2f, 2.0f, 2.0f, 2.0f, 1.0f};
    in.sideways = {0.25f, 2.0f, 2.0f, 2.0f, 1.0f};
    return in;
}

TEST(TyreModel, FreeRollingWheelNeitherBrakesNorSlips) {
    TyreInput in = Base();
    in.vLong = 20.0f;
    // Spin times radius equals the ground speed, 57.14 * 0.35 = 20 m/s, so there is no slip to
    // produce a force.
    in.omega = 20.0f / 0.35f;
    auto out = SolveTyre(in);
    EXPECT_NEAR(out.forceLong, 0.0f, 1.0f);
    EXPECT_NEAR(out.forwardSlip, 0.0f, 1e-3f);
    EXPECT_NEAR(out.omega, in.omega, 1e-3f);
}

TEST(TyreModel, BrakeStopsTheSpinAndHoldsItWithoutReversing) {
    TyreInput in = Base();
    in.vLong = 0.0f;
    in.omega = 3.0f;
    in.brakeTorque = 3000.0f;
    // With no inverse mass the tyre force cannot change the patch velocity, which leaves the spin
    // as the only thing that moves.
    in.invMassLong = 0.0f;
    auto out = SolveTyre(in);
    // The brake could take off 3000 * 0.02 / 5.2 = 11.5 rad/s, more than the 3 present, so the
    // spin must be cut off at exactly zero.
    EXPECT_EQ(out.omega, 0.0f);
    EXPECT_EQ(IntegrateFreeSpin(-2.0f, 0.02f, 5.0f, 0.0f, 4000.0f, 0.0f), 0.0f);
    // A weak brake takes off only 40 * 0.02 / 5 = 0.16 rad/s, so a fast backward spin goes on
    // backwards.
    EXPECT_LT(IntegrateFreeSpin(-200.0f, 0.02f, 5.0f, 0.0f, 40.0f, 0.0f), 0.0f);
}

TEST(TyreModel, StoppingForceNeverOvershootsTheContactVelocity) {
    // A locked wheel at walking pace on a light share of mass: the force may stop the patch but not reverse it.
    TyreInput in = Base();
    in.vLong = 0.3f;
    in.brakeTorque = 5000.0f;
    auto out = SolveTyre(in);
    // Full grip of 2 * 3700 = 7400 N would change the velocity by 7400 * 0.02 * 4 / 1500 = 0.39
    // m/s, enough to turn 0.3 into -0.09 and break the lower bound below.
    float vAfter = in.vLong + in.dt * out.forceLong * in.invMassLong;
    EXPECT_LT(out.forceLong, 0.0f);
    EXPECT_GE(vAfter, -0.3f * 0.2f);  // at most the stick correction
    EXPECT_LE(vAfter, 0.05f);
}

TEST(TyreModel, CurveSlopeIsTheDerivativeOfTheCurve) {
    const engine::WheelFrictionCurve curves[] = {
        {0.4f, 1.0f, 0.8f, 0.5f, 1.0f}, {0.2f, 2.0f, 2.0f, 2.0f, 1.0f}, {0.2f, 1.0f, 0.5f, 0.75f, 1.0f},
        {0.3f, 1.0f, 0.3f, 0.6f, 1.0f}};  // the last: asymptote at the extremum
    for (const auto& c : curves) {
        for (float s = 0.01f; s < 3.0f; s += 0.037f) {
            SCOPED_TRACE(::testing::Message() << "curve " << c.extremumSlip << "/" << c.asymptoteSlip << " s " << s);
            const float h = 1e-3f;
            // The slope jumps at both points, and a difference taken across one would mix the
            // slopes of its two sides.
            if (std::fabs(s - c.extremumSlip) < 2 * h || std::fabs(s - c.asymptoteSlip) < 2 * h) continue;
            float numeric = (c.Evaluate(s + h) - c.Evaluate(s - h)) / (2.0f * h);
            EXPECT_NEAR(CurveSlope(c, s), numeric, 2e-2f);
        }
    }
}

// The solve starts from the last step's forces; where it starts changes nothing beyond its tolerance.
TEST(TyreModel, TheResultDoesNotDependOnWhereTheSolveStarts) {
    struct Case {
        const char* name;
        float vLong, vLat, omega, motor, brake;
    };
    const Case cases[] = {
        {"rolling", 20.0f, 0.0f, 20.0f / 0.35f, 0.0f, 0.0f},
        {"wheelspin", 5.0f, 0.3f, 40.0f, 1800.0f, 0.0f},
        {"locked", 25.0f, -1.0f, 0.0f, 0.0f, 4000.0f},
        {"cornering", 14.0f, 2.5f, 40.0f, 200.0f, 0.0f},
        {"slow slide", 0.2f, 0.3f, 0.0f, 0.0f, 3000.0f},
        {"reversing", -6.0f, 0.5f, -10.0f, -900.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TyreInput in = Base();
        in.vLong = c.vLong;
        in.vLat = c.vLat;
        in.omega = c.omega;
        in.motorTorque = c.motor;
        in.brakeTorque = c.brake;
        auto cold = SolveTyre(in);
        // The largest force each curve allows, load times its peak value of 2: 7400 N. The force
        // tolerance below is then about 15 N.
        const float maxLong = in.load * 2.0f, maxLat = in.load * 2.0f;
        for (float g : {-1.0f, -0.3f, 0.0f, 0.4f, 1.0f}) {
            in.guessLong = g * maxLong;
            // The opposite sign makes the guess wrong in direction as well as in size for at least
            // some of the cases.
            in.guessLat = -g * maxLat;
            auto warm = SolveTyre(in);
            EXPECT_NEAR(warm.forceLong, cold.forceLong, 2e-3f * maxLong);
            EXPECT_NEAR(warm.forceLat, cold.forceLat, 2e-3f * maxLat);
            EXPECT_NEAR(warm.omega, cold.omega, 1e-2f);
        }
    }
}

}  // namespace
