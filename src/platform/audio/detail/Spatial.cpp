/*
 * Turns distances and velocities into plain factors for gain, playback rate and reverb level. The
 * functions keep no state and do not call each other; BlendedDistanceGain takes a gain such as
 * DistanceGain returns and moves it toward 1 as the blend falls to 0.
 */
#include "platform/audio/detail/Spatial.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

// With limits 1 and 10, distance 4 gives 0.25, and anything past 10 stays at 0.1 rather than
// fading to silence.
float DistanceGain(float distance, float minDistance, float maxDistance) {
    float lo = std::max(minDistance, 0.01f);
    float hi = std::max(maxDistance, lo);
    float d = std::clamp(distance, lo, hi);
    return lo / d;
}

float BlendedDistanceGain(float distanceGain, float spatialBlend) {
    float b = std::clamp(spatialBlend, 0.0f, 1.0f);
    return 1.0f + (distanceGain - 1.0f) * b;
}

float DopplerFactor(const Vector3& sourcePos, const Vector3& sourceVel, const Vector3& listenerPos,
                    const Vector3& listenerVel, float level) {
    if (!(level > 0.0f)) return 1.0f;
    Vector3 d = listenerPos - sourcePos;  // from the source to the listener
    float len = d.magnitude();
    if (len < 1e-4f) return 1.0f;
    Vector3 u = d / len;
    const float limit = kSpeedOfSound * 0.99f;
    // Components along the line, positive when moving from the source toward the listener.
    float vs = std::clamp(Vector3::Dot(sourceVel, u) * level, -limit, limit);
    float vl = std::clamp(Vector3::Dot(listenerVel, u) * level, -limit, limit);
    // The limit keeps the divisor above zero. A source approaching a still listener at half the
    // speed of sound gives 1 / 0.5 = 2.
    float f = (kSpeedOfSound - vl) / (kSpeedOfSound - vs);
    return std::clamp(f, 0.25f, 4.0f);
}

float ReverbZoneMix(float distance, float minDistance, float maxDistance) {
    if (distance <= minDistance) return 1.0f;
    if (distance >= maxDistance || maxDistance <= minDistance) return 0.0f;
    return 1.0f - (distance - minDistance) / (maxDistance - minDistance);
}

}  // namespace engine::detail
