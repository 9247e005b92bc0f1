#pragma once
// WheelFrictionCurve: the tyre's grip as a function of slip, as a value record.
//
// For a slip magnitude s the curve gives a friction coefficient (force per unit of wheel load, before the
// stiffness factor):
// - 0 at s = 0, rising smoothly and monotonically to extremumValue at extremumSlip (zero slope there);
// - from there a smooth step (zero slope at both ends) to asymptoteValue at asymptoteSlip;
// - asymptoteValue beyond asymptoteSlip.
// When asymptoteSlip <= extremumSlip the second segment collapses: the value is asymptoteValue beyond the extremum.
// The curve is symmetric: Evaluate(-s) == Evaluate(s).
#include <cmath>

namespace engine {

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;

    // The coefficient at slip s (stiffness not applied).
    float Evaluate(float s) const {
        s = std::fabs(s);
        if (!(s > 0.0f)) return 0.0f;  // also NaN
        if (s < extremumSlip) {
            float t = s / extremumSlip;
            return extremumValue * t * (2.0f - t);
        }
        if (s >= asymptoteSlip || asymptoteSlip <= extremumSlip) {
            return asymptoteSlip <= extremumSlip && s == extremumSlip ? extremumValue : asymptoteValue;
        }
        float u = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        return extremumValue + (asymptoteValue - extremumValue) * (u * u * (3.0f - 2.0f * u));
    }

    // The largest coefficient the curve reaches.
    float MaxValue() const { return std::fmax(std::fmax(extremumValue, asymptoteValue), 0.0f); }

    bool operator==(const WheelFrictionCurve&) const = default;
};

// Default curves of a new wheel.
inline WheelFrictionCurve DefaultForwardFriction() { return {0.4f, 1.0f, 0.8f, 0.5f, 1.0f}; }
inline WheelFrictionCurve DefaultSidewaysFriction() { return {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}; }

}  // namespace engine
