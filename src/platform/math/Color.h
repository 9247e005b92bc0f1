/*
 * Holds a four-channel colour with arithmetic, blending, brightness, transfer-curve and hue
 * conversions, all computed per call from the channels. The operators treat alpha like any other
 * channel, while the gamma conversions carry it through and the brightness and hue functions leave
 * it out. No conversion tracks which space a colour is in, so callers must apply linear() and
 * gamma() in matching pairs.
 */
#pragma once
// RGBA colour with float channels (nominally 0..1; values above 1 are allowed for HDR).
// Colours are stored in gamma (sRGB) space as authored; linear() and gamma() convert with the sRGB curve.

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/math/Vector4.h"

namespace engine {

struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    constexpr Color() = default;
    // Alpha defaults to 1 here, so three channels give an opaque colour, whereas a
    // default-constructed Color is fully transparent.
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr explicit Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr explicit operator Vector4() const { return {r, g, b, a}; }

    // Indices 0, 1 and 2 select r, g and b; every other value selects a.
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color grey() { return gray(); }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // channel-wise product
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Alpha is scaled too: white times 0.5 is a half-transparent grey, so restore a afterwards
    // when only brightness should change.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    Color& operator+=(const Color& o) { return *this = *this + o; }
    Color& operator-=(const Color& o) { return *this = *this - o; }
    Color& operator*=(const Color& o) { return *this = *this * o; }
    Color& operator*=(float s) { return *this = *this * s; }
    // Approximate equality, as for vectors.
    bool operator==(const Color& o) const {
        // The limit is on the squared distance over all four channels, about 1e-5 in length. One
        // 8-bit step (1/255) in a single channel therefore still counts as different, and a NaN
        // channel makes the colours unequal.
        Color d = *this - o;
        return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
    }
    bool operator!=(const Color& o) const { return !(*this == o); }

    static Color Lerp(const Color& x, const Color& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    // A t outside 0..1 extrapolates, which can push channels below 0 or above 1; Lerp clamps t
    // first.
    static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) { return x + (y - x) * t; }

    // Perceived brightness (Rec. 601 weights).
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    constexpr float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

    static float GammaToLinearSpace(float c) {
        // Small and negative inputs take the straight segment, so pow never sees a negative base.
        // An input of 0.5 takes the power branch and gives about 0.214.
        if (c <= 0.04045f) return c / 12.92f;
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    static float LinearToGammaSpace(float c) {
        // The threshold is the image of the one above: 0.0031308 * 12.92 is about 0.04045, so both
        // functions switch branch at the same colour.
        if (c <= 0.0031308f) return c * 12.92f;
        return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    }
    // This colour converted from gamma to linear space (alpha unchanged).
    Color linear() const { return {GammaToLinearSpace(r), GammaToLinearSpace(g), GammaToLinearSpace(b), a}; }
    // This colour converted from linear to gamma space (alpha unchanged).
    Color gamma() const { return {LinearToGammaSpace(r), LinearToGammaSpace(g), LinearToGammaSpace(b), a}; }

    // Hue, saturation and value, each 0..1 (hue 0 = red, 1/3 = green, 2/3 = blue). Alpha is ignored.
    static void RGBToHSV(const Color& c, float& h, float& s, float& v) {
        float mx = Mathf::Max(Mathf::Max(c.r, c.g), c.b);
        float mn = Mathf::Min(Mathf::Min(c.r, c.g), c.b);
        float d = mx - mn;
        v = mx;
        // Black would divide by zero, so its saturation is set to 0.
        s = mx > 0.0f ? d / mx : 0.0f;
        // Equal channels have no hue, and d is the divisor below, so greys return early with hue
        // 0.
        if (d <= 0.0f) {
            h = 0.0f;
            return;
        }
        float hh;
        // The largest channel picks the base position on a six-part wheel (0, 2 or 4) and the
        // other two shift it by at most 1. Magenta (1, 0, 1) gives -1, then -1/6, and wraps to
        // 5/6.
        if (mx == c.r) hh = (c.g - c.b) / d;
        else if (mx == c.g) hh = 2.0f + (c.b - c.r) / d;
        else hh = 4.0f + (c.r - c.g) / d;
        hh /= 6.0f;
        if (hh < 0.0f) hh += 1.0f;
        // Adding 1 to a tiny negative hue can round to exactly 1, which is the same red as 0.
        h = hh >= 1.0f ? 0.0f : hh;
    }
    // Opaque colour from hue (wrapped into 0..1), saturation and value; with hdr false the channels are clamped
    // to 0..1.
    static Color HSVToRGB(float h, float s, float v, bool hdr = true) {
        // A NaN or infinite hue becomes 0, which also keeps the cast to int below well defined.
        h = std::isfinite(h) ? Mathf::Repeat(h, 1.0f) : 0.0f;
        float hh = h * 6.0f;
        // The sector tells which channels hold the maximum v and the minimum p; f is the position
        // inside it, used by the falling q and the rising t. Hue 0.5 with s = v = 1 gives sector
        // 3, f = 0, p = 0 and q = 1, hence cyan (0, 1, 1).
        int sector = static_cast<int>(std::floor(hh));
        float f = hh - float(sector);
        float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
        Color c;
        // The modulo sends a hue of exactly 1, sector 6, back to the red sector.
        switch (sector % 6) {
            case 0: c = {v, t, p}; break;
            case 1: c = {q, v, p}; break;
            case 2: c = {p, v, t}; break;
            case 3: c = {p, q, v}; break;
            case 4: c = {t, p, v}; break;
            default: c = {v, p, q}; break;
        }
        // Without this clamp a v above 1 passes through as an HDR colour; alpha is already 1 from
        // the constructor.
        if (!hdr) {
            c.r = Mathf::Clamp01(c.r);
            c.g = Mathf::Clamp01(c.g);
            c.b = Mathf::Clamp01(c.b);
        }
        return c;
    }
};

constexpr Color operator*(float s, const Color& c) { return c * s; }

}  // namespace engine
