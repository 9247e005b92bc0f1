#include "platform/physics/detail/TyreModel.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

// Root of an increasing function on [lo, hi] with f(lo) <= 0 <= f(hi) (Illinois variant of regula falsi).
template <class F>
float SolveIncreasing(F&& f, float lo, float hi, float tolerance) {
    float flo = f(lo), fhi = f(hi);
    if (flo >= 0.0f) return lo;
    if (fhi <= 0.0f) return hi;
    int side = 0;
    float x = 0.5f * (lo + hi);
    for (int i = 0; i < 40; ++i) {
        x = (lo * fhi - hi * flo) / (fhi - flo);
        if (!(x > lo && x < hi)) x = 0.5f * (lo + hi);
        float fx = f(x);
        if (std::fabs(fx) <= tolerance || hi - lo <= tolerance) break;
        if (fx < 0.0f) {
            lo = x; flo = fx;
            if (side == -1) fhi *= 0.5f;
            side = -1;
        } else {
            hi = x; fhi = fx;
            if (side == 1) flo *= 0.5f;
            side = 1;
        }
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

    // Longitudinal.
    const float stiffF = std::max(in.forward.stiffness, 0.0f);
    const float maxLong = stiffF * load * in.forward.MaxValue();
    auto spinFor = [&](float force) {
        return IntegrateFreeSpin(in.omega, dt, in.inertia, in.motorTorque, in.brakeTorque, in.dampingRate,
                                 -force * r);
    };
    float forceLong = 0.0f;
    if (maxLong > 0.0f) {
        auto phi = [&](float force) {
            float u = r * spinFor(force) - (in.vLong + dt * force * in.invMassLong) - biasLong;
            return force - Sign(u) * in.forward.Evaluate(u / vs) * stiffF * load;
        };
        forceLong = SolveIncreasing(phi, -maxLong, maxLong, 1e-4f * maxLong + 1e-4f);
    }
    out.omega = spinFor(forceLong);
    out.forceLong = forceLong;
    out.forwardSlip = (r * out.omega - in.vLong) / vs;

    // Lateral.
    const float stiffS = std::max(in.sideways.stiffness, 0.0f);
    const float maxLat = stiffS * load * in.sideways.MaxValue();
    float forceLat = 0.0f;
    if (maxLat > 0.0f) {
        auto phi = [&](float force) {
            float slip = std::atan2(in.vLat + dt * force * in.invMassLat + biasLat, vs);
            return force + Sign(slip) * in.sideways.Evaluate(slip) * stiffS * load;
        };
        forceLat = SolveIncreasing(phi, -maxLat, maxLat, 1e-4f * maxLat + 1e-4f);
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
