// The drivetrain, wheel and aid formulas on plain values.
#include "vehicle/CarDynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace car_dynamics;

// Each row changes one or two fields of the same base state (fuel 1, gas 0.7, brake 0.4), so a
// difference from 0.7 and 0.4 comes from those fields alone.
TEST(EffectiveInputs, TableOfCases) {
    struct Case {
        const char* what;
        PedalState p;
        float gas, brake;
    };
    PedalState base;
    base.fuelInput = 1.0f;
    base.gasInput = 0.7f;
    base.brakeInput = 0.4f;
    // Works on a copy and returns it, so base stays as it is and no row inherits the change of an
    // earlier one. The parameter is auto because each row passes a lambda of its own type.
    auto with = [&](auto f) {
        PedalState p = base;
        f(p);
        return p;
    };
    const Case cases[] = {
        {"forward", base, 0.7f, 0.4f},
        {"reversing swaps the pedals", with([](PedalState& p) { p.direction = -1; }), 0.4f, 0.7f},
        {"engine off", with([](PedalState& p) { p.fuelInput = 0.25f; }), 0.0f, 0.4f},
        {"changing gear", with([](PedalState& p) { p.changingGear = true; }), 0.0f, 0.4f},
        {"rev limiter cuts both in automatic", with([](PedalState& p) { p.cutGas = true; }), 0.0f, 0.0f},
        {"semi-automatic keeps the pedals while reversing",
         with([](PedalState& p) { p.semiAutomaticGear = true; p.direction = -1; }), 0.7f, 0.4f},
        {"semi-automatic brake ignores the limiter",
         with([](PedalState& p) { p.semiAutomaticGear = true; p.cutGas = true; }), 0.0f, 0.4f},
        {"clamped", with([](PedalState& p) { p.gasInput = 3.0f; p.brakeInput = -1.0f; }), 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(EffectiveGas(c.p), c.gas);
        EXPECT_FLOAT_EQ(EffectiveBrake(c.p), c.brake);
    }
}

// One condition at a time is broken: throttle under 0.5, no charge, and the switch off. A result
// of 1.0 is the neutral multiplier, so a failed condition leaves the torque as it was.
TEST(EffectiveInputs, BoostMultipliesFromHalfThrottleWithChargeLeft) {
    PedalState p;
    p.fuelInput = 1.0f;
    p.useNOS = true;
    p.boostInput = 2.5f;
    p.boostCur = 10.0f;
    p.gasInput = 0.6f;
    EXPECT_FLOAT_EQ(EffectiveBoost(p), 2.5f);
    p.gasInput = 0.49f;
    EXPECT_FLOAT_EQ(EffectiveBoost(p), 1.0f);
    // Full throttle here, so that the empty charge is the only thing left that can give 1.0.
    p.gasInput = 1.0f;
    p.boostCur = 0.0f;
    EXPECT_FLOAT_EQ(EffectiveBoost(p), 1.0f);
    // The charge is put back for the same reason: only useNOS differs from a state that boosts.
    p.boostCur = 10.0f;
    p.useNOS = false;
    EXPECT_FLOAT_EQ(EffectiveBoost(p), 1.0f);
}

// The top speeds share out 1.1 times the car's speed: 200 * 1.1 / 5 = 44 per gear. The up-shift
// speeds use the plain speed and the threshold: 200 / 5 * 0.9 = 36 per gear. The last gear has
// nothing to shift up to, hence four shift entries for five gears.
TEST(GearTables, FiveGearsAt200) {
    std::vector<float> top, shift;
    BuildGearTables(200.0f, 5, 0.9f, true, top, shift);
    const float expectTop[] = {44, 88, 132, 176, 220};
    const float expectShift[] = {36, 72, 108, 144};
    ASSERT_EQ(top.size(), 5u);
    ASSERT_EQ(shift.size(), 4u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(top[std::size_t(i)], expectTop[i], 1e-3f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(shift[std::size_t(i)], expectShift[i], 1e-3f);
        // down-shift below 0.8 of the lower gear's up-shift speed: 28.8, 57.6, 86.4, 115.2
        EXPECT_NEAR(0.8f * shift[std::size_t(i)], 28.8f * float(i + 1), 1e-3f);
    }
    // A threshold above 1 counts as 1.
    BuildGearTables(200.0f, 5, 1.3f, true, top, shift);
    // Fourth entry with the threshold held at 1: 200 * 4 / 5 = 160. An unlimited 1.3 would give
    // 208, above the car's own top speed.
    EXPECT_NEAR(shift[3], 160.0f, 1e-3f);
}

// One entry fewer than gears would leave this list empty, yet index 0 must exist. Its value is 150
// * 0.85 = 127.5.
TEST(GearTables, OneGearStillHasAFirstShiftSpeed) {
    std::vector<float> top, shift;
    BuildGearTables(150.0f, 1, 0.85f, true, top, shift);
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(shift.size(), 1u);
    EXPECT_NEAR(shift[0], 127.5f, 1e-3f);
}

// The first gear's curve ends at torque 0 at its table speed of 44. The expected values of the
// higher gears reach 0.15 at their share of the top speed and -3 at twice that: 80 and 160 for
// index 1, 200 and 400 for index 4. The negative end makes an overspeeding gear brake.
TEST(TorqueCurves, KeysAndEnds) {
    std::vector<float> top, shift;
    BuildGearTables(200.0f, 5, 0.9f, true, top, shift);
    auto curves = BuildTorqueCurves(200.0f, top);
    ASSERT_EQ(curves.size(), 5u);
    struct Key {
        int gear;
        float t, v;
    };
    const Key keys[] = {{0, 0, 2},    {0, 8.8f, 2.5f}, {0, 44, 0},     {1, 0, 0.62f}, {1, 20, 0.9f},
                        {1, 80, 0.15f}, {1, 160, -3},  {4, 0, 0.05f},  {4, 80, 0.6f}, {4, 200, 0.15f},
                        {4, 400, -3}};
    for (const Key& k : keys) {
        SCOPED_TRACE(testing::Message() << "gear " << k.gear << " at " << k.t);
        EXPECT_NEAR(curves[std::size_t(k.gear)].Evaluate(k.t), k.v, 1e-4f);
    }
    // Outside its keys a curve holds the nearest end value and does not extrapolate; 500 lies far
    // beyond the last key at 44, and 900 beyond the one at 160.
    EXPECT_NEAR(curves[0].Evaluate(-5.0f), 2.0f, 1e-5f);   // before the first key
    EXPECT_NEAR(curves[0].Evaluate(500.0f), 0.0f, 1e-5f);  // beyond the last
    EXPECT_NEAR(curves[1].Evaluate(900.0f), -3.0f, 1e-5f);
}

// With a top speed of 0 the gear speeds are 0 too, so keys can fall on the same time, where a
// slope between them would be 0 / 0. The sample at 10 must still be a finite number.
TEST(TorqueCurves, ZeroTopSpeedGivesFiniteCurves) {
    std::vector<float> top, shift;
    BuildGearTables(0.0f, 4, 0.85f, true, top, shift);
    auto curves = BuildTorqueCurves(0.0f, top);
    for (auto& c : curves) EXPECT_TRUE(std::isfinite(c.Evaluate(10.0f)));
}

// The raw speed returned by one call is the input of the next, so the loop sees 200, 400 and 600
// with an inertia of 2. A caller that does not feed the value back would stay at the first step.
TEST(EngineSpeed, RisesByInertiaStepsAndFollowsFuel) {
    EngineInputs in;
    in.rpmMax = 7000;
    in.engineInertia = 2;
    in.gas = 1.0f;
    in.clutchInput = 1.0f;  // d = 1
    in.fuelInput = 1.0f;
    in.gearTopSpeed = 50.0f;
    float raw = 0.0f;
    for (int i = 0; i < 3; ++i) {
        in.rawEngineRPM = raw;
        raw = EngineSpeed(in).rawEngineRPM;
        EXPECT_NEAR(raw, 200.0f * float(i + 1), 1e-3f);
    }
    in.deltaTime = 0.5f;  // a step-count limit, not scaled by the step length
    in.rawEngineRPM = 0.0f;
    EXPECT_NEAR(EngineSpeed(in).rawEngineRPM, 200.0f, 1e-3f);
    // An inertia this large makes a single step overshoot, so the result shows the ceiling: 7000 *
    // 1.02 = 7140.
    in.engineInertia = 1000;
    EXPECT_NEAR(EngineSpeed(in).rawEngineRPM, 7140.0f, 1e-2f);  // 1.02 rpmMax
    in.fuelInput = 0.0f;
    in.drivenWheelSpeed = 300.0f;
    EXPECT_EQ(EngineSpeed(in).rawEngineRPM, 0.0f);  // engine off: 0 whatever the wheels do
}

// Both possible divisors, rpmMax and gearTopSpeed, are 0 here. SafeDiv turns only 0 / 0 into 0; 1
// / 0 stays infinite, so code that divides a nonzero value by zero has to bound the result itself.
TEST(EngineSpeed, ZeroAssetValuesGiveNoNaN) {
    EngineInputs in;
    in.rpmMax = 0;
    in.gearTopSpeed = 0.0f;
    in.drivenWheelSpeed = 0.0f;
    in.clutchInput = 0.0f;
    in.fuelInput = 1.0f;
    EngineOutputs out = EngineSpeed(in);
    EXPECT_TRUE(std::isfinite(out.rawEngineRPM));
    EXPECT_TRUE(std::isfinite(out.engineRPM));
    EXPECT_EQ(SafeDiv(0.0f, 0.0f), 0.0f);
    EXPECT_TRUE(std::isinf(SafeDiv(1.0f, 0.0f)));
}

// The first argument is the previous state and is returned unchanged between the two thresholds.
// Release is at 0.95 * 7000 = 6650, so 6700 keeps either state and 6640 clears it, while exactly
// 7000 already sets it. Without the gap the limiter would flicker around one speed.
TEST(RevLimiterTest, Hysteresis) {
    EXPECT_TRUE(RevLimiter(false, true, 7000.0f, 7000.0f, 0.95f));
    EXPECT_TRUE(RevLimiter(true, true, 6700.0f, 7000.0f, 0.95f));    // in between: kept
    EXPECT_FALSE(RevLimiter(false, true, 6700.0f, 7000.0f, 0.95f));  // in between: kept
    EXPECT_FALSE(RevLimiter(true, true, 6640.0f, 7000.0f, 0.95f));   // below 0.95: released
    EXPECT_FALSE(RevLimiter(false, false, 9000.0f, 7000.0f, 0.95f)); // limiter off: never set
}

// The cut is slip times torque times strength: 0.5 takes 500 off 1000, and -0.2 takes 200 off. A
// slip of 2.0 would take 2000 and is held at 1000, so the result never turns negative here. The
// flag reports wheelspin only, which is why the braking row lowers the torque but expects false.
TEST(TractionControlTest, TableOfCases) {
    struct Case {
        float rpm, fs, out;
        bool act;
    };
    // E = T = 1000, strength 1.
    const Case cases[] = {
        {50, 0.9f, 1000, false},  // below 100 rpm nothing happens
        {500, 0.5f, 500, true},   // wheelspin cuts
        {500, -0.2f, 800, false}, // braking slip lowers as well
        {500, 0.1f, 1000, false}, // small spin: unchanged
        {500, 2.0f, 0, true},     // the cut is at most the engine torque
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rpm " << c.rpm << " fs " << c.fs);
        // Starts as the opposite of the expected value, so a path that forgets to write the flag
        // fails the check.
        bool act = !c.act;
        EXPECT_NEAR(TractionControl(1000.0f, c.rpm, c.fs, 1.0f, 1000.0f, act), c.out, 1e-3f);
        EXPECT_EQ(act, c.act);
    }
}

TEST(AbsTest, ActsAbove30KmhOnSlipAndHoldsForTheFrame) {
    // All calls share this flag, and once it is true it is enough by itself to reduce the brake to
    // 50. The cases that must pass 3000 through therefore have to come before the one that sets
    // it.
    bool act = false;
    EXPECT_FLOAT_EQ(BrakeWithAbs(3000.0f, -0.4f, 30.0f, 0.0f, true, 0.35f, act), 3000.0f);  // not above 30
    EXPECT_FALSE(act);
    EXPECT_FLOAT_EQ(BrakeWithAbs(3000.0f, -0.4f, 80.0f, 0.5f, true, 0.35f, act), 3000.0f);  // handbrake
    EXPECT_FALSE(act);
    EXPECT_FLOAT_EQ(BrakeWithAbs(3000.0f, -0.3f, 80.0f, 0.0f, true, 0.35f, act), 3000.0f);  // small slip
    EXPECT_FLOAT_EQ(BrakeWithAbs(3000.0f, -0.4f, 80.0f, 0.0f, false, 0.35f, act), 3000.0f); // ABS off
    EXPECT_FLOAT_EQ(BrakeWithAbs(3000.0f, -0.4f, 80.0f, 0.0f, true, 0.35f, act), 50.0f);
    EXPECT_TRUE(act);
    // A later wheel of the same frame, without slip, still brakes with 50.
    EXPECT_FLOAT_EQ(BrakeWithAbs(1500.0f, 0.0f, 80.0f, 0.0f, true, 0.35f, act), 50.0f);
}

TEST(Steering, LimitAndCounterSteer) {
    EXPECT_NEAR(SteerLimit(40.0f, 15.0f, 100.0f, 50.0f), 27.5f, 1e-4f);
    EXPECT_NEAR(SteerLimit(40.0f, 15.0f, 100.0f, 250.0f), 15.0f, 1e-4f);
    EXPECT_NEAR(SteerLimit(40.0f, 15.0f, 0.0f, 0.0f), 40.0f, 1e-4f);  // at-speed 0 at rest: no NaN
    EXPECT_NEAR(FrontSteerAngle(0.5f, 0.2f, true, 2, 27.5f), 27.5f * 0.7f, 1e-4f);
    EXPECT_NEAR(FrontSteerAngle(0.5f, 0.2f, true, 0, 27.5f), 27.5f * 0.5f, 1e-4f);   // gear 0: no drift
    EXPECT_NEAR(FrontSteerAngle(0.5f, 0.2f, false, 2, 27.5f), 27.5f * 0.5f, 1e-4f);  // switched off
    EXPECT_NEAR(FrontSteerAngle(1.0f, 0.6f, true, 3, 20.0f), 20.0f, 1e-4f);           // clamped
}

TEST(WheelValues, RoadSpeedAndWobble) {
    // 1000 * 0.35 / 2.9 = 120.69; the last argument of 1 leaves it unchanged.
    EXPECT_NEAR(WheelRoadSpeed(1000.0f, 0.35f, 2.9f, 1.0f), 120.69f, 0.01f);
    // A straight line would give 0.2 at 80 of 100, but the factor is still 0 there, so light
    // damage causes no wobble.
    EXPECT_EQ(WobbleFactor(80.0f, 100.0f), 0.0f);
    EXPECT_NEAR(WobbleFactor(50.0f, 100.0f), 0.5f, 1e-6f);  // up to 2.5 degrees with the 5 degree maximum
    EXPECT_NEAR(WobbleFactor(0.0f, 100.0f), 1.0f, 1e-6f);
}

// Wheels 0 and 1 form one pair, 2 and 3 the other. The travel difference of 0.4 times 5000 gives
// 2000, with opposite signs within the pair so that the bar adds no net force. The rear pair has
// equal travel and gets nothing.
TEST(AntiRoll, PushesTheCompressedSideUp) {
    auto f = AntiRollForces({0.2f, 0.6f, 0.4f, 0.4f}, 5000.0f, 5000.0f, 0.0f);
    EXPECT_NEAR(f[0], 2000.0f, 1e-2f);
    EXPECT_NEAR(f[1], -2000.0f, 1e-2f);
    EXPECT_NEAR(f[2], 0.0f, 1e-3f);
    EXPECT_NEAR(f[3], 0.0f, 1e-3f);
    // The pitch pairs.
    f = AntiRollForces({0.2f, 0.2f, 0.6f, 0.6f}, 5000.0f, 5000.0f, 1000.0f);
    // Left and right are equal now, so only the pitch stiffness acts, between wheels 0 and 2: 0.4
    // * 1000 = 400.
    EXPECT_NEAR(f[0], 400.0f, 1e-2f);
    EXPECT_NEAR(f[2], -400.0f, 1e-2f);
    // The contact lies 0.1 beyond the radius of 0.35, which is half of the 0.2 suspension length.
    EXPECT_NEAR(SuspensionTravel(-(0.35f + 0.1f), 0.35f, 0.2f), 0.5f, 1e-5f);
}

// The second argument of DownForceMagnitude is the speed squared, so 25 / 100 gives a quarter of
// 800 and 400 is held at the full force. DriftAngle gives 0 below its minimum speed and for a
// positive input. OnSideOrRoof excludes both of its limits, 60 and 300.
TEST(Aids, DownForceDriftAndRoll) {
    EXPECT_NEAR(DownForceMagnitude(800.0f, 25.0f), 200.0f, 1e-3f);  // 25 % at 5 m/s
    EXPECT_NEAR(DownForceMagnitude(800.0f, 400.0f), 800.0f, 1e-3f); // full from 10 m/s
    EXPECT_NEAR(DriftAngle(-0.4f, 20.0f, 5.0f), -0.3f, 1e-6f);
    EXPECT_EQ(DriftAngle(-0.4f, 4.0f, 5.0f), 0.0f);
    EXPECT_EQ(DriftAngle(0.2f, 20.0f, 5.0f), 0.0f);
    EXPECT_TRUE(OnSideOrRoof(180.0f));
    EXPECT_TRUE(OnSideOrRoof(61.0f));
    EXPECT_FALSE(OnSideOrRoof(50.0f));
    EXPECT_FALSE(OnSideOrRoof(60.0f));
    EXPECT_FALSE(OnSideOrRoof(300.0f));
    EXPECT_FALSE(OnSideOrRoof(0.0f));
}

TEST(Boost, FullChargeLastsFiveSecondsAndRechargesAfterTheCooldown) {
    BoostState s{100.0f, 0.0f};
    float now = 0.0f;
    int steps = 0;
    // The step limit ends the loop even if the charge never falls. A charge of 100 used at 20 per
    // second lasts 5 s, or 250 steps of 0.02 s; one step of tolerance absorbs rounding.
    while (s.boostCur > 0.0f && steps < 1000) {
        now += 0.02f;
        s = BoostStep(s, 2.5f, 1.0f, now, 0.02f, 0.02f, 100.0f, 20.0f, 20.0f, 1.0f);
        ++steps;
    }
    EXPECT_NEAR(steps, 250, 1);  // 5.0 s
    const float lastUse = s.boostLastUse;
    // No recharge during the cool-down, then 20 per second.
    int wait = 0;
    while (s.boostCur < 100.0f && wait < 1000) {
        now += 0.02f;
        s = BoostStep(s, 1.0f, 0.0f, now, 0.02f, 0.02f, 100.0f, 20.0f, 20.0f, 1.0f);
        if (now - lastUse <= 1.0f) { EXPECT_EQ(s.boostCur, 0.0f); }
        ++wait;
    }
    // One second of cool-down plus 100 / 20 = 5 s of recharge.
    EXPECT_NEAR(float(wait) * 0.02f, 6.0f, 0.05f);
    // At throttle 0.6 nothing is used.
    BoostState t = BoostStep({50.0f, now}, 2.5f, 0.6f, now + 0.02f, 0.02f, 0.02f, 100.0f, 20.0f, 20.0f, 1.0f);
    // The last use is only 0.02 s old, so the cool-down also rules out a recharge that could hide
    // a small use.
    EXPECT_EQ(t.boostCur, 50.0f);
}

// The input sweeps from 30 down to -169, so both directions of lean are driven hard. The limits
// are 0.7 of the roll angles, 4.9 and 7.0.
TEST(Lean, StaysWithinTheRollLimits) {
    LeanState s;
    for (int i = 0; i < 200; ++i) s = LeanStep(s, 30.0f - float(i), 2.0f, 7.0f, 10.0f, 0.02f, 0.02f);
    EXPECT_LE(std::fabs(s.horizontalLeanC), 7.0f * 0.7f + 1e-4f);
    EXPECT_LE(std::fabs(s.verticalLeanC), 10.0f * 0.7f + 1e-4f);
    // Without this check a lean that never moves from 0 would pass the two limits above.
    EXPECT_GT(std::fabs(s.horizontalLeanC), 0.0f);
}

// The rows cover the two ends, s = 0 and s = 1; the square of sqrt(10) is 10, and a tenth of it is
// 1. At s = 0 the front wheel returns the values passed in, while the rear forward asymptote is
// 1.0 although 0.75 is passed.
TEST(DriftCurvesTest, TableOnS) {
    struct Case {
        float lvx, fs;
        bool front;
        float fe, fa, se, sa;
    };
    const Case cases[] = {
        {0.0f, 0.0f, true, 1.0f, 0.75f, 1.0f, 0.75f},
        {std::sqrt(10.0f), 0.0f, true, 0.1f, 0.25f, 0.5f, 0.5f},  // s = 1
        {0.0f, 0.0f, false, 1.0f, 1.0f, 1.0f, 0.75f},             // rear forward values stay at 1
        {std::sqrt(10.0f), 0.0f, false, 1.0f, 1.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lvx " << c.lvx << (c.front ? " front" : " rear"));
        DriftCurveValues v = DriftCurves(c.lvx, c.fs, c.front, 1.0f, 0.75f, 1.0f, 0.75f);
        EXPECT_NEAR(v.forwardExtremum, c.fe, 1e-5f);
        EXPECT_NEAR(v.forwardAsymptote, c.fa, 1e-5f);
        EXPECT_NEAR(v.sidewaysExtremum, c.se, 1e-5f);
        EXPECT_NEAR(v.sidewaysAsymptote, c.sa, 1e-5f);
    }
}
