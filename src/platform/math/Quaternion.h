#pragma once
// Unit quaternion rotations in the game's space: left-handed, x right, y up, z forward.
//
// Components are stored as (x, y, z, w) with w the scalar part; composition is the Hamilton product and
// a * b rotates by b first, then by a. Rotating a vector is q * v.
//
// Euler angles are in degrees and apply z (roll, about forward) first, then x (pitch, about right), then y (yaw,
// about up): Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
// In this space a positive angle about an axis turns clockwise when looking along the axis: positive yaw turns
// forward towards right, positive pitch turns the nose down, positive roll turns up towards left.
// eulerAngles() reads back x in [-90, 90] and y, z in [0, 360). At the gimbal edge (x = +-90) roll and yaw act
// about the same axis; the read-back then puts the whole turn into y and reads z as 0.

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/math/Vector3.h"

namespace engine {

struct Quaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr Quaternion() = default;  // identity
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // --- construction ---------------------------------------------------------------------------------------
    static Quaternion AngleAxis(float angleDegrees, const Vector3& axis) {
        Vector3 n = axis.normalized();
        if (n.sqrMagnitude() == 0.0f) return identity();
        float half = angleDegrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(half);
        return {n.x * s, n.y * s, n.z * s, std::cos(half)};
    }
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        double hx = double(xDeg) * (3.14159265358979323846 / 360.0);
        double hy = double(yDeg) * (3.14159265358979323846 / 360.0);
        double hz = double(zDeg) * (3.14159265358979323846 / 360.0);
        double cx = std::cos(hx), sx = std::sin(hx);
        double cy = std::cos(hy), sy = std::sin(hy);
        double cz = std::cos(hz), sz = std::sin(hz);
        // qy * qx * qz expanded
        double qw = cy * cx * cz + sy * sx * sz;
        double qx = cy * sx * cz + sy * cx * sz;
        double qy = sy * cx * cz - cy * sx * sz;
        double qz = cy * cx * sz - sy * sx * cz;
        return {float(qx), float(qy), float(qz), float(qw)};
    }
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    // Rotation whose forward (z) axis points along `forward` and whose up (y) axis is as close to `upwards` as
    // possible. Identity for a zero forward; when forward is parallel to upwards, the shortest turn from
    // forward() to `forward`.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up());
    // The shortest rotation that turns direction `from` into direction `to`.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);

    // --- queries --------------------------------------------------------------------------------------------
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Angle in degrees between two rotations (0..180).
    static float Angle(const Quaternion& a, const Quaternion& b) {
        float d = std::fabs(Dot(a, b));
        if (d > 1.0f - 1e-6f) return 0.0f;
        return 2.0f * std::acos(d) * Mathf::Rad2Deg;
    }
    static Quaternion Inverse(const Quaternion& q) {
        float n = Dot(q, q);
        if (n < 1e-30f) return identity();
        return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
    }
    static Quaternion Normalize(const Quaternion& q) {
        float m = std::sqrt(Dot(q, q));
        if (m < 1e-30f) return identity();
        return {q.x / m, q.y / m, q.z / m, q.w / m};
    }
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }

    // Euler angles in degrees: x in [-90, 90], y and z in [0, 360).
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& e) { *this = Euler(e); }
    // Angle in degrees (0..360) and unit axis; identity gives angle 0 and axis right().
    void ToAngleAxis(float& angleDegrees, Vector3& axis) const;

    void SetLookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up()) {
        *this = LookRotation(forward, upwards);
    }
    void SetFromToRotation(const Vector3& from, const Vector3& to) { *this = FromToRotation(from, to); }

    // --- interpolation --------------------------------------------------------------------------------------
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
        return SlerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Normalised linear interpolation along the shorter way, t clamped.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
        float s = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
        Quaternion r{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                     a.w + (s * b.w - a.w) * t};
        return Normalize(r);
    }
    // Turns from towards to by at most maxDegreesDelta, landing exactly on to.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
        float angle = Angle(from, to);
        if (angle == 0.0f) return to;
        return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
    }

    // --- operators ------------------------------------------------------------------------------------------
    // Composition: (a * b) * v == a * (b * v).
    constexpr Quaternion operator*(const Quaternion& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    Quaternion& operator*=(const Quaternion& b) { return *this = *this * b; }
    // Rotates a vector.
    constexpr Vector3 operator*(const Vector3& v) const {
        // v + 2 * cross(q.xyz, cross(q.xyz, v) + w * v)
        float tx = 2.0f * (y * v.z - z * v.y);
        float ty = 2.0f * (z * v.x - x * v.z);
        float tz = 2.0f * (x * v.y - y * v.x);
        return {v.x + w * tx + (y * tz - z * ty), v.y + w * ty + (z * tx - x * tz), v.z + w * tz + (x * ty - y * tx)};
    }
    // Same rotation within about 0.16 degrees (q and -q count as equal: they rotate alike).
    bool operator==(const Quaternion& o) const { return std::fabs(Dot(*this, o)) > 1.0f - 1e-6f; }
    bool operator!=(const Quaternion& o) const { return !(*this == o); }
};

namespace detail {
inline double WrapDegrees360(double a) {
    double r = std::fmod(a, 360.0);
    if (r < 0.0) r += 360.0;
    if (r >= 360.0) r -= 360.0;
    return r;
}
inline float WrapDegrees360f(double a) {
    float f = float(WrapDegrees360(a));
    return f >= 360.0f ? 0.0f : f;  // 359.99999999 may round up to 360 in float
}
}  // namespace detail

inline Vector3 Quaternion::eulerAngles() const {
    double n = double(x) * x + double(y) * y + double(z) * z + double(w) * w;
    if (n < 1e-30) return Vector3::zero();
    double s = 2.0 / n;
    double qx = x, qy = y, qz = z, qw = w;
    // Rotation matrix entries (row, column) of R = Ry * Rx * Rz.
    double r12 = s * (qy * qz - qw * qx);  // -sin(x)
    double r02 = s * (qx * qz + qw * qy);  // sin(y) cos(x)
    double r22 = 1.0 - s * (qx * qx + qy * qy);  // cos(y) cos(x)
    double r10 = s * (qx * qy + qw * qz);  // cos(x) sin(z)
    double r11 = 1.0 - s * (qx * qx + qz * qz);  // cos(x) cos(z)
    constexpr double toDeg = 180.0 / 3.14159265358979323846;
    double sx = -r12;
    double ex, ey, ez;
    if (sx > 1.0 - 1e-6 || sx < -1.0 + 1e-6) {
        // Gimbal edge: roll and yaw share an axis; fold the whole turn into yaw.
        ex = sx > 0.0 ? 90.0 : -90.0;
        double r00 = 1.0 - s * (qy * qy + qz * qz);
        double r20 = s * (qx * qz - qw * qy);
        ey = std::atan2(-r20, r00) * toDeg;
        ez = 0.0;
    } else {
        ex = std::asin(sx) * toDeg;
        ey = std::atan2(r02, r22) * toDeg;
        ez = std::atan2(r10, r11) * toDeg;
    }
    return {float(ex), detail::WrapDegrees360f(ey), detail::WrapDegrees360f(ez)};
}

inline void Quaternion::ToAngleAxis(float& angleDegrees, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    float s = std::sqrt(Mathf::Max(0.0f, 1.0f - q.w * q.w));
    angleDegrees = 2.0f * std::acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    if (s < 1e-6f) {
        axis = Vector3::right();
        angleDegrees = q.w >= 0.0f ? 0.0f : 360.0f;
        if (angleDegrees == 360.0f) angleDegrees = 0.0f;
    } else {
        axis = Vector3(q.x / s, q.y / s, q.z / s);
    }
}

inline Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    // Axis and angle from the cross and dot products in double: accurate also for nearly opposite directions.
    double cx = double(a.y) * b.z - double(a.z) * b.y;
    double cy = double(a.z) * b.x - double(a.x) * b.z;
    double cz = double(a.x) * b.y - double(a.y) * b.x;
    double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    double cm = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (cm < 1e-9) {
        if (d > 0.0) return identity();
        // Opposite directions: half a turn about any perpendicular axis.
        Vector3 axis = detail::AnyPerpendicular(a);
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    double half = 0.5 * std::atan2(cm, d);
    double s = std::sin(half) / cm;
    return {float(cx * s), float(cy * s), float(cz * s), float(std::cos(half))};
}

inline Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    Vector3 r = Vector3::Cross(upwards, f);
    float rm = r.magnitude();
    if (rm < 1e-6f) return FromToRotation(Vector3::forward(), f);
    r = r / rm;
    Vector3 u = Vector3::Cross(f, r);
    // Columns of the rotation matrix are r, u, f; convert to a quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Normalize(q);
}

inline Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
    Quaternion b = b0;
    float d = Dot(a, b);
    if (d < 0.0f) {  // take the shorter way
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    float theta = std::acos(Mathf::Min(d, 1.0f));
    float sinTheta = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / sinTheta;
    float wb = std::sin(t * theta) / sinTheta;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

}  // namespace engine
