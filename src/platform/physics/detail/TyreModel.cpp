#include "platform/physics/detail/TyreModel.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

// Root of phi on [lo, hi], where phi(lo) <= 0 <= phi(hi), by Newton's method from `x` with the slope the
// caller gives, kept inside the shrinking bracket (a step that would leave it, or a slope that is not positive
// where the curve falls, bisects instead). `eval(x, slope)` returns phi(x) and sets its slope.
template <class F>
float SolveBracketed(F&& eval, float lo, float hi, float x, float tolerance) {
    x = std::clamp(x, lo, hi);
    for (int i = 0; i < 40; ++i) {
        float slope = 0.0f;
        float fx = eval(x, slope);
        if (std::fabs(fx) <= tolerance) return x;
        if (fx < 0.0f) lo = x;
        else hi = x;
        if (hi - lo <= tolerance) break;
        float next = slope > 0.0f ? x - fx / slope : lo - 1.0f;
        x = next > lo && next < hi ? next : 0.5f * (lo + hi);
    }
    return x;
}

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

}  // namespace

float IntegrateFreeSpin(float omega, float dt, float inertia, float motorTorque, float brakeTorque,
                        float dampingRate, float reactionTorque) {
    float den = 1.0f + dt * std::max(dampingRate, 0.0f) / inertia;
    float free = (omega + dt / inertia * (motorTorque + reactionTorque)) / den;
    float brake = dt * std::max(brakeTorque, 0.0f) / (inertia * den);
    float mag = std::fabs(free) - brake;
    return mag > 0.0f ? std::copysign(mag, free) : 0.0f;
}

float CurveSlope(const WheelFrictionCurve& c, float s) {
    s = std::fabs(s);
    if (!(s < c.asymptoteSlip) && c.asymptoteSlip > c.extremumSlip) return 0.0f;
    if (s < c.extremumSlip) {
        float t = s / c.extremumSlip;
        return c.extremumValue * (2.0f - 2.0f * t) / c.extremumSlip;
    }
    if (c.asymptoteSlip <= c.extremumSlip) return 0.0f;
    float span = c.asymptoteSlip - c.extremumSlip;
    float u = (s - c.extremumSlip) / span;
    return (c.asymptoteValue - c.extremumValue) * 6.0f * u * (1.0f - u) / span;
}

TyreOutput SolveTyre(const TyreInput& in) {
    TyreOutput out;
    const float dt = in.dt;
    const float r = in.radius;
    const float vs = std::max(std::fabs(in.vLong), kSlipSpeedEpsilon);
    const float load = std::max(in.load, 0.0f);
    const float speed = std::sqrt(in.vLong * in.vLong + in.vLat * in.vLat);
    const bool slow = speed < kStickSpeed;

    // Patch displacements: they integrate the sliding that happened during the last step.
    const bool holdLong = slow && in.brakeTorque > std::fabs(in.motorTorque);
    float stickLong = holdLong ? in.stickLong + (in.vLong - r * in.omega) * dt : 0.0f;
    float stickLat = slow ? in.stickLat + in.vLat * dt : 0.0f;
    const float biasLong = kStickGain * stickLong / dt;
    const float biasLat = kStickGain * stickLat / dt;

    // Longitudinal: phi(F) = F - curve(u(F) / vs) k load with u the patch's slide at the end of the step.
    const float stiffF = std::max(in.forward.stiffness, 0.0f);
    const float gripF = stiffF * load;
    const float maxLong = gripF * in.forward.MaxValue();
    auto spinFor = [&](float force) {
        return IntegrateFreeSpin(in.omega, dt, in.inertia, in.motorTorque, in.brakeTorque, in.dampingRate,
                                 -force * r);
    };
    // d spin / d F while the wheel turns (a brake holding it at 0 makes the spin independent of F).
    const float spinSlope = -dt * r / (in.inertia * (1.0f + dt * std::max(in.dampingRate, 0.0f) / in.inertia));
    float forceLong = 0.0f;
    if (maxLong > 0.0f) {
        auto phi = [&](float force, float& slope) {
            float spin = spinFor(force);
            float u = r * spin - (in.vLong + dt * force * in.invMassLong) - biasLong;
            float dudf = (spin != 0.0f ? r * spinSlope : 0.0f) - dt * in.invMassLong;
            slope = 1.0f - CurveSlope(in.forward, u / vs) / vs * gripF * dudf;
            return force - Sign(u) * in.forward.Evaluate(u / vs) * gripF;
        };
        forceLong = SolveBracketed(phi, -maxLong, maxLong, in.guessLong, 1e-4f * maxLong + 1e-4f);
    }
    out.omega = spinFor(forceLong);
    out.forceLong = forceLong;
    out.forwardSlip = (r * out.omega - in.vLong) / vs;

    // Lateral: phi(F) = F + curve(slip(F)) k load with the slip angle at the end of the step.
    const float stiffS = std::max(in.sideways.stiffness, 0.0f);
    const float gripS = stiffS * load;
    const float maxLat = gripS * in.sideways.MaxValue();
    float forceLat = 0.0f;
    if (maxLat > 0.0f) {
        auto phi = [&](float force, float& slope) {
            float x = in.vLat + dt * force * in.invMassLat + biasLat;
            float slip = std::atan2(x, vs);
            float dslip = vs / (x * x + vs * vs) * dt * in.invMassLat;
            slope = 1.0f + CurveSlope(in.sideways, slip) * gripS * dslip;
            return force + Sign(slip) * in.sideways.Evaluate(slip) * gripS;
        };
        forceLat = SolveBracketed(phi, -maxLat, maxLat, in.guessLat, 1e-4f * maxLat + 1e-4f);
    }
    out.forceLat = forceLat;
    out.sidewaysSlip = std::atan2(in.vLat, vs);

    // A sliding patch does not stick.
    if (maxLong <= 0.0f || std::fabs(forceLong) >= 0.98f * maxLong) stickLong = 0.0f;
    if (maxLat <= 0.0f || std::fabs(forceLat) >= 0.98f * maxLat) stickLat = 0.0f;
    out.stickLong = stickLong;
    out.stickLat = stickLat;
    return out;
}

}  // namespace engine::physics_detail
