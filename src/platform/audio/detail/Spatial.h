#pragma once
// The sums behind what a listener hears of a source: distance attenuation, spatial blend and doppler.
// Kernels without engine objects, shared by every back-end.
#include "platform/math/Vector3.h"

namespace engine::detail {

// Speed of sound, m/s.
inline constexpr float kSpeedOfSound = 343.3f;

// Inverse-distance attenuation clamped to the source's range: 1 up to minDistance, minDistance / d up to
// maxDistance, and the value at maxDistance beyond it. minDistance below 0.01 m counts as 0.01 m; maxDistance
// below minDistance counts as minDistance.
float DistanceGain(float distance, float minDistance, float maxDistance);

// The gain a spatial blend gives: 1 (no attenuation) at blend 0, the distance gain at blend 1, between them a
// linear mix. The blend is clamped to 0..1.
float BlendedDistanceGain(float distanceGain, float spatialBlend);

// Pitch factor of the doppler effect for a source and listener moving with the given velocities (m/s), scaled
// by level (0: none, 1: physical). Speeds toward each other raise the pitch. Speeds at or beyond the speed of
// sound are clamped just below it; the factor is kept within 0.25..4.
float DopplerFactor(const Vector3& sourcePos, const Vector3& sourceVel, const Vector3& listenerPos,
                    const Vector3& listenerVel, float level);

// Wet level of a reverb zone at a distance from its centre: 1 inside minDistance, falling linearly to 0 at
// maxDistance.
float ReverbZoneMix(float distance, float minDistance, float maxDistance);

}  // namespace engine::detail
