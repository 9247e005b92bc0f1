/*
 * Gives tests printable math values and tolerance checks that return a gtest AssertionResult, so a
 * failed EXPECT_TRUE shows the values instead of a bare "false". The stream operators feed both
 * the failure text built here and the printing gtest does for operands and trace messages. Vector
 * and matrix tolerances are absolute, not relative to magnitude, so tests on large numbers need to
 * pass a wider one.
 */
#pragma once
// Tolerant comparisons for the math tests.

#include <gtest/gtest.h>

#include <ostream>

#include "platform/math/Math.h"

namespace engine {
// These overloads sit in namespace engine because gtest prints from its own namespace and finds
// them by argument-dependent lookup.
inline std::ostream& operator<<(std::ostream& os, const Vector2& v) { return os << "(" << v.x << ", " << v.y << ")"; }
inline std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Vector4& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace engine

namespace mathtest {

inline ::testing::AssertionResult Near(const engine::Vector3& a, const engine::Vector3& b, float tol = 1e-5f) {
    engine::Vector3 d = a - b;
    // The limit holds per component and is inclusive. A NaN component fails, since NaN <= tol is
    // false.
    if (std::fabs(d.x) <= tol && std::fabs(d.y) <= tol && std::fabs(d.z) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " differs from " << b << " by more than " << tol;
}

inline ::testing::AssertionResult Near(const engine::Vector4& a, const engine::Vector4& b, float tol = 1e-5f) {
    engine::Vector4 d = a - b;
    if (std::fabs(d.x) <= tol && std::fabs(d.y) <= tol && std::fabs(d.z) <= tol && std::fabs(d.w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " differs from " << b << " by more than " << tol;
}

// Same rotation (q and -q are the same rotation), within tolDegrees.
inline ::testing::AssertionResult SameRotation(const engine::Quaternion& a, const engine::Quaternion& b,
                                               float tolDegrees = 0.01f) {
    float angle = engine::Quaternion::Angle(a, b);
    if (angle <= tolDegrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ by " << angle << " degrees";
}

inline ::testing::AssertionResult NearMatrix(const engine::Matrix4x4& a, const engine::Matrix4x4& b,
                                             float tol = 1e-4f) {
    // Stops at the first element beyond tol. The reported index is into the flat array m, so with
    // column-major storage element 12 is row 0, column 3.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tol)
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    return ::testing::AssertionSuccess();
}

// Difference of two angles in degrees, modulo 360, in [0, 180].
inline float AngleDistance(float a, float b) {
    // fmod drops whole turns first, then the longer arc is folded back: 350 and 10 give 340, which
    // becomes 20.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

}  // namespace mathtest
