/*
 * Implements 2D vector arithmetic and, on top of it, interpolation, clamping, angles and damped
 * motion. Operations return new vectors, except the compound operators, Set, Normalize and the
 * member Scale, which change the object, and SmoothDamp, which updates the velocity passed to it.
 * Lengths are compared squared where possible, so a root is taken only when a direction or
 * distance is needed. Near-zero vectors have no usable direction, and normalized and Angle answer
 * them with zero.
 */
#pragma once
// Two-component float vector (screen positions, UI sizes, touch deltas, ground-plane directions).
// == compares approximately (squared distance below 1e-10), so tiny float noise does not break equality.

#include <cmath>

#include "platform/math/Mathf.h"

namespace engine {

struct Vector2 {
    float x = 0.0f, y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    // Index 0 selects x and every other index selects y.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        // Below this length the direction is mostly noise, so zero is returned; callers that need
        // a unit vector must handle that case.
        return m > 1e-5f ? Vector2(x / m, y / m) : zero();
    }
    void Normalize() { *this = normalized(); }
    void Set(float x_, float y_) { x = x_; y = y_; }
    void Scale(const Vector2& s) { x *= s.x; y *= s.y; }

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    // component-wise product
    constexpr Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    constexpr Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
    // Equal means less than about 1e-5 apart. This is not transitive: a == b and b == c do not
    // imply a == c.
    bool operator==(const Vector2& o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static Vector2 Normalize(const Vector2& v) { return v.normalized(); }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // t outside 0 to 1 extrapolates: from 0 to 10, a t of 1.5 gives 15.
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
        Vector2 d = target - current;
        float sq = d.sqrMagnitude();
        // Returning target avoids 0 / 0 when already there and lands exactly without overshoot.
        // Squaring would hide the sign of a negative step, hence the separate test; such a step
        // moves away from target, so from (0, 0) towards (10, 0) with -2 gives (-2, 0).
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
        return current + d / std::sqrt(sq) * maxDistanceDelta;
    }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 Min(const Vector2& a, const Vector2& b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    }
    static constexpr Vector2 Max(const Vector2& a, const Vector2& b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
    }
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        float sq = v.sqrMagnitude();
        // Reached only when sq is above a square, so it is positive and the division is defined.
        // For example, (3, 4) with maxLength 2.5 becomes (1.5, 2).
        if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
        return v;
    }
    // Needs a unit normal, since its length is not divided out. For example, (1, -1) on normal (0,
    // 1) has dot product -1 and becomes (1, 1).
    static Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
        return direction - normal * (2.0f * Dot(normal, direction));
    }
    // A quarter turn counter-clockwise: (1, 0) becomes (0, 1). Length is kept.
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    // Unsigned angle in degrees (0 when either vector is near zero).
    static float Angle(const Vector2& from, const Vector2& to) {
        float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the quotient slightly beyond 1, where acos returns NaN, so it is
        // clamped first.
        return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Signed angle in degrees, positive counter-clockwise (from +x towards +y).
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        // This is the z component of the 3D cross product, positive when to lies counter-clockwise
        // of from: (1, 0) to (0, 1) gives 1, hence +90.
        float sign = Mathf::Sign(from.x * to.y - from.y * to.x);
        return Angle(from, to) * sign;
    }
    // currentVelocity is both input and output: the caller keeps it between frames and passes the
    // same variable again for each moving value.
    static Vector2 SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity,
                              float smoothTime, float maxSpeed, float deltaTime);
};

constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

inline Vector2 Vector2::SmoothDamp(const Vector2& current, const Vector2& target, Vector2& currentVelocity,
                                   float smoothTime, float maxSpeed, float deltaTime) {
    // The floor keeps omega finite when smoothTime is zero or negative.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x) without calling it: x = 1 gives 1 / 2.715, about 0.368. With deltaTime
    // 0 it is exactly 1, so position and velocity stay as they were.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector2 change = current - target;
    Vector2 originalTo = target;
    // Shortening the gap to the target is what limits the speed. The spring then aims at tgt, a
    // point nearer than the real target, which originalTo keeps for the overshoot test.
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    Vector2 tgt = current - change;
    Vector2 temp = (currentVelocity + change * omega) * deltaTime;
    // temp must be computed from the old velocity before this line replaces it.
    currentVelocity = (currentVelocity - temp * omega) * e;
    Vector2 output = tgt + (change + temp) * e;
    // A positive dot product means output has passed the target along the direction of travel, so
    // it is pulled back onto it.
    if (Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        // output already equals originalTo here, so the velocity becomes zero; the deltaTime test
        // avoids 0 / 0.
        currentVelocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : zero();
    }
    return output;
}

}  // namespace engine
