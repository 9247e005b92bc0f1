#pragma once
// 4x4 float matrix, column-major: element (row r, column c) is m[c * 4 + r], so m can be handed to
// glUniformMatrix4fv with transpose = GL_FALSE. Matrices multiply column vectors: M * v, and (A * B) * v
// applies B first.
//
// Clip space (for the OpenGL renderer). The world and the camera's view space are both left-handed: x right,
// y up, z forward; the camera looks along +z of its view space. LookAt() builds that world-to-view matrix.
// Perspective() and Ortho() map view space to OpenGL clip space: x right, y up, view depth z = near lands on
// NDC z = -1 and z = far on NDC z = +1, clip w = +z for Perspective. NDC is left-handed too, so nothing is
// mirrored: with the default glDepthRange(0, 1) the depth buffer grows with distance (GL_LESS), and a triangle
// keeps the winding on screen that it shows to a viewer in the world. Triangles whose vertices run clockwise
// when seen from their front side (the convention of this space) therefore need glFrontFace(GL_CW).
// The renderer multiplies projection * view * model.

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace engine {

struct Matrix4x4 {
    float m[16] = {0};  // column-major

    constexpr Matrix4x4() = default;  // all zeros
    // Four columns.
    constexpr Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3)
        : m{c0.x, c0.y, c0.z, c0.w, c1.x, c1.y, c1.z, c1.w, c2.x, c2.y, c2.z, c2.w, c3.x, c3.y, c3.z, c3.w} {}

    // Element at (row, column).
    float& operator()(int row, int col) { return m[col * 4 + row]; }
    constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }
    // Element by column-major index.
    float& operator[](int i) { return m[i]; }
    constexpr float operator[](int i) const { return m[i]; }

    static constexpr Matrix4x4 zero() { return {}; }
    static constexpr Matrix4x4 identity() {
        return {Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)};
    }

    Vector4 GetColumn(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }
    Vector4 GetRow(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }
    void SetColumn(int c, const Vector4& v) { m[c * 4] = v.x; m[c * 4 + 1] = v.y; m[c * 4 + 2] = v.z; m[c * 4 + 3] = v.w; }
    void SetRow(int r, const Vector4& v) { m[r] = v.x; m[4 + r] = v.y; m[8 + r] = v.z; m[12 + r] = v.w; }

    // --- construction ---------------------------------------------------------------------------------------
    static Matrix4x4 Translate(const Vector3& t) {
        Matrix4x4 r = identity();
        r.m[12] = t.x; r.m[13] = t.y; r.m[14] = t.z;
        return r;
    }
    static Matrix4x4 Scale(const Vector3& s) {
        Matrix4x4 r;
        r.m[0] = s.x; r.m[5] = s.y; r.m[10] = s.z; r.m[15] = 1.0f;
        return r;
    }
    static Matrix4x4 Rotate(const Quaternion& q) { return TRS(Vector3::zero(), q, Vector3::one()); }
    // Translation * rotation * scale: scales first, then rotates, then moves.
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& q, const Vector3& s) {
        float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        Matrix4x4 r;
        r.m[0] = (1.0f - 2.0f * (yy + zz)) * s.x;
        r.m[1] = 2.0f * (xy + wz) * s.x;
        r.m[2] = 2.0f * (xz - wy) * s.x;
        r.m[4] = 2.0f * (xy - wz) * s.y;
        r.m[5] = (1.0f - 2.0f * (xx + zz)) * s.y;
        r.m[6] = 2.0f * (yz + wx) * s.y;
        r.m[8] = 2.0f * (xz + wy) * s.z;
        r.m[9] = 2.0f * (yz - wx) * s.z;
        r.m[10] = (1.0f - 2.0f * (xx + yy)) * s.z;
        r.m[12] = pos.x; r.m[13] = pos.y; r.m[14] = pos.z; r.m[15] = 1.0f;
        return r;
    }
    void SetTRS(const Vector3& pos, const Quaternion& q, const Vector3& s) { *this = TRS(pos, q, s); }

    // View-space-to-clip projection; fovDegrees is the vertical field of view. See the header comment.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
        float f = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
        Matrix4x4 r;
        r(0, 0) = f / aspect;
        r(1, 1) = f;
        r(2, 2) = (zFar + zNear) / (zFar - zNear);
        r(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
        r(3, 2) = 1.0f;
        return r;
    }
    // Orthographic view-space-to-clip projection: the box [left, right] x [bottom, top] x [zNear, zFar] of view
    // space to the NDC cube, zNear to -1 and zFar to +1.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
        Matrix4x4 r = identity();
        r(0, 0) = 2.0f / (right - left);
        r(1, 1) = 2.0f / (top - bottom);
        r(2, 2) = 2.0f / (zFar - zNear);
        r(0, 3) = -(right + left) / (right - left);
        r(1, 3) = -(top + bottom) / (top - bottom);
        r(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return r;
    }
    // World-to-view matrix of a camera at eye looking at target (its +z towards target, +y as close to up as
    // possible). The inverse of TRS(eye, Quaternion::LookRotation(target - eye, up), one()).
    static Matrix4x4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
        Quaternion q = Quaternion::LookRotation(target - eye, up);
        Vector3 r = q * Vector3::right(), u = q * Vector3::up(), f = q * Vector3::forward();
        Matrix4x4 v = identity();
        v(0, 0) = r.x; v(0, 1) = r.y; v(0, 2) = r.z; v(0, 3) = -Vector3::Dot(r, eye);
        v(1, 0) = u.x; v(1, 1) = u.y; v(1, 2) = u.z; v(1, 3) = -Vector3::Dot(u, eye);
        v(2, 0) = f.x; v(2, 1) = f.y; v(2, 2) = f.z; v(2, 3) = -Vector3::Dot(f, eye);
        return v;
    }

    // --- products -------------------------------------------------------------------------------------------
    Matrix4x4 operator*(const Matrix4x4& b) const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0.0f;
                for (int k = 0; k < 4; ++k) s += (*this)(row, k) * b(k, c);
                r(row, c) = s;
            }
        return r;
    }
    Vector4 operator*(const Vector4& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
    }
    bool operator==(const Matrix4x4& o) const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
    bool operator!=(const Matrix4x4& o) const { return !(*this == o); }

    // Transforms a point with the full matrix, dividing by w (projections).
    Vector3 MultiplyPoint(const Vector3& p) const {
        Vector4 r = *this * Vector4(p, 1.0f);
        float iw = r.w != 0.0f ? 1.0f / r.w : 1.0f;
        return {r.x * iw, r.y * iw, r.z * iw};
    }
    // Transforms a point by an affine matrix (ignores the bottom row).
    Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // Transforms a direction (no translation).
    Vector3 MultiplyVector(const Vector3& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }

    // --- properties -----------------------------------------------------------------------------------------
    Matrix4x4 transpose() const {
        Matrix4x4 r;
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c) r(c, row) = (*this)(row, c);
        return r;
    }
    float determinant() const;
    // The inverse; the zero matrix when this one is singular.
    Matrix4x4 inverse() const;
    static Matrix4x4 Inverse(const Matrix4x4& a) { return a.inverse(); }
    static Matrix4x4 Transpose(const Matrix4x4& a) { return a.transpose(); }
    bool isIdentity() const { return *this == identity(); }

    // Translation part of an affine matrix.
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
    // Length of each basis column (the scale of a TRS matrix, always positive).
    Vector3 lossyScale() const {
        return {Vector3(m[0], m[1], m[2]).magnitude(), Vector3(m[4], m[5], m[6]).magnitude(),
                Vector3(m[8], m[9], m[10]).magnitude()};
    }
    // Rotation part of a TRS matrix (scale removed): the rotation that looks along the z column with the y column
    // as up.
    Quaternion rotation() const {
        return Quaternion::LookRotation(Vector3(m[8], m[9], m[10]), Vector3(m[4], m[5], m[6]));
    }
};

inline float Matrix4x4::determinant() const {
    const float* a = m;
    float b00 = a[0] * a[5] - a[1] * a[4], b01 = a[0] * a[6] - a[2] * a[4], b02 = a[0] * a[7] - a[3] * a[4];
    float b03 = a[1] * a[6] - a[2] * a[5], b04 = a[1] * a[7] - a[3] * a[5], b05 = a[2] * a[7] - a[3] * a[6];
    float b06 = a[8] * a[13] - a[9] * a[12], b07 = a[8] * a[14] - a[10] * a[12], b08 = a[8] * a[15] - a[11] * a[12];
    float b09 = a[9] * a[14] - a[10] * a[13], b10 = a[9] * a[15] - a[11] * a[13], b11 = a[10] * a[15] - a[11] * a[14];
    return b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
}

inline Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion over 2x2 sub-determinants, in double for headroom.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m[i];
    double b00 = a[0] * a[5] - a[1] * a[4], b01 = a[0] * a[6] - a[2] * a[4], b02 = a[0] * a[7] - a[3] * a[4];
    double b03 = a[1] * a[6] - a[2] * a[5], b04 = a[1] * a[7] - a[3] * a[5], b05 = a[2] * a[7] - a[3] * a[6];
    double b06 = a[8] * a[13] - a[9] * a[12], b07 = a[8] * a[14] - a[10] * a[12], b08 = a[8] * a[15] - a[11] * a[12];
    double b09 = a[9] * a[14] - a[10] * a[13], b10 = a[9] * a[15] - a[11] * a[13], b11 = a[10] * a[15] - a[11] * a[14];
    double det = b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
    if (det == 0.0 || !std::isfinite(det)) return zero();
    double id = 1.0 / det;
    Matrix4x4 r;
    r.m[0] = float((a[5] * b11 - a[6] * b10 + a[7] * b09) * id);
    r.m[1] = float((a[2] * b10 - a[1] * b11 - a[3] * b09) * id);
    r.m[2] = float((a[13] * b05 - a[14] * b04 + a[15] * b03) * id);
    r.m[3] = float((a[10] * b04 - a[9] * b05 - a[11] * b03) * id);
    r.m[4] = float((a[6] * b08 - a[4] * b11 - a[7] * b07) * id);
    r.m[5] = float((a[0] * b11 - a[2] * b08 + a[3] * b07) * id);
    r.m[6] = float((a[14] * b02 - a[12] * b05 - a[15] * b01) * id);
    r.m[7] = float((a[8] * b05 - a[10] * b02 + a[11] * b01) * id);
    r.m[8] = float((a[4] * b10 - a[5] * b08 + a[7] * b06) * id);
    r.m[9] = float((a[1] * b08 - a[0] * b10 - a[3] * b06) * id);
    r.m[10] = float((a[12] * b04 - a[13] * b02 + a[15] * b00) * id);
    r.m[11] = float((a[9] * b02 - a[8] * b04 - a[11] * b00) * id);
    r.m[12] = float((a[5] * b07 - a[4] * b09 - a[6] * b06) * id);
    r.m[13] = float((a[0] * b09 - a[1] * b07 + a[2] * b06) * id);
    r.m[14] = float((a[13] * b01 - a[12] * b03 - a[14] * b00) * id);
    r.m[15] = float((a[8] * b03 - a[9] * b01 + a[10] * b00) * id);
    return r;
}

}  // namespace engine
