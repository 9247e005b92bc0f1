#pragma once
// Scalar helpers used all over the game. Everything computes in float.
//
// Conventions:
// - Round() rounds halves to the even neighbour (1.5 -> 2, 2.5 -> 2, -0.5 -> 0, -1.5 -> -2), independent of the
//   floating-point rounding mode.
// - Clamp(v, lo, hi) is lo when v < lo, else hi when v > hi, else v. It copes with lo > hi: Clamp(5, 10, 0) = 10.
//   Clamp, Min and Max accept mixed arithmetic arguments and compute in their common type, so
//   Clamp(speed, 0, 1) with a float speed is a float clamp.
// - Integer % follows the sign of the dividend (-7 % 3 == -1), as C++ defines it; Repeat() is the
//   always-non-negative wrap for floats.
// - Angles are in degrees unless a name says otherwise.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <type_traits>

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive float (a denormal), as a "not exactly zero" threshold.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    // --- rounding -------------------------------------------------------------------------------------------
    static float Round(float f) {
        if (!std::isfinite(f)) return f;
        float lo = std::floor(f);
        float diff = f - lo;  // exact for floats: lo and f share the exponent range
        if (diff > 0.5f) return lo + 1.0f;
        if (diff < 0.5f) return lo;
        // exactly half way: pick the even neighbour
        return std::fmod(lo, 2.0f) == 0.0f ? lo : lo + 1.0f;
    }
    static int RoundToInt(float f) { return ToIntSaturated(Round(f)); }
    static float Floor(float f) { return std::floor(f); }
    static float Ceil(float f) { return std::ceil(f); }
    static int FloorToInt(float f) { return ToIntSaturated(std::floor(f)); }
    static int CeilToInt(float f) { return ToIntSaturated(std::ceil(f)); }

    // --- clamping, min, max ---------------------------------------------------------------------------------
    template <class T, class L, class H,
              class = std::enable_if_t<std::is_arithmetic_v<T> && std::is_arithmetic_v<L> && std::is_arithmetic_v<H>>>
    static constexpr std::common_type_t<T, L, H> Clamp(T value, L lo, H hi) {
        using C = std::common_type_t<T, L, H>;
        C v = static_cast<C>(value), a = static_cast<C>(lo), b = static_cast<C>(hi);
        if (v < a) return a;
        if (v > b) return b;
        return v;
    }
    static constexpr float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

    template <class A, class B, class = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B>>>
    static constexpr std::common_type_t<A, B> Min(A a, B b) {
        using C = std::common_type_t<A, B>;
        return static_cast<C>(a) < static_cast<C>(b) ? static_cast<C>(a) : static_cast<C>(b);
    }
    template <class A, class B, class = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B>>>
    static constexpr std::common_type_t<A, B> Max(A a, B b) {
        using C = std::common_type_t<A, B>;
        return static_cast<C>(a) > static_cast<C>(b) ? static_cast<C>(a) : static_cast<C>(b);
    }

    // Smallest / largest of several values; 0 for an empty list.
    static constexpr float Min(std::initializer_list<float> values) {
        if (values.size() == 0) return 0.0f;
        float r = *values.begin();
        for (float v : values) r = v < r ? v : r;
        return r;
    }
    static constexpr float Max(std::initializer_list<float> values) {
        if (values.size() == 0) return 0.0f;
        float r = *values.begin();
        for (float v : values) r = v > r ? v : r;
        return r;
    }

    // --- elementary functions (float) -----------------------------------------------------------------------
    template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
    static T Abs(T v) {
        if constexpr (std::is_floating_point_v<T>) return std::fabs(v);
        else return v < T(0) ? T(-v) : v;
    }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Sin(float f) { return std::sin(f); }
    static float Cos(float f) { return std::cos(f); }
    static float Tan(float f) { return std::tan(f); }
    static float Asin(float f) { return std::asin(f); }
    static float Acos(float f) { return std::acos(f); }
    static float Atan(float f) { return std::atan(f); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Exp(float f) { return std::exp(f); }
    static float Log(float f) { return std::log(f); }
    static float Log(float f, float base) { return std::log(f) / std::log(base); }
    static float Log10(float f) { return std::log10(f); }

    // 1 for zero and positive values, -1 for negative ones.
    static constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

    // True when a and b are equal within a small relative tolerance.
    static bool Approximately(float a, float b) {
        float scale = Max(std::fabs(a), std::fabs(b));
        return std::fabs(b - a) < Max(1e-6f * scale, Epsilon * 8.0f);
    }

    // --- interpolation --------------------------------------------------------------------------------------
    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Lerp between angles along the shorter way round.
    static float LerpAngle(float a, float b, float t) {
        float delta = Repeat(b - a, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return a + delta * Clamp01(t);
    }
    // Where value lies between a and b, clamped to 0..1; 0 when a == b.
    static constexpr float InverseLerp(float a, float b, float value) {
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }
    static float MoveTowards(float current, float target, float maxDelta) {
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }
    // MoveTowards for angles: moves along the shorter way and lands exactly on target (not target + 360k).
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float delta = DeltaAngle(current, target);
        if (-maxDelta < delta && delta < maxDelta) return target;
        return MoveTowards(current, current + delta, maxDelta);
    }
    // Hermite smoothing from `from` to `to` with clamped t.
    static constexpr float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Critically damped spring towards target. currentVelocity is carried between calls by the caller;
    // deltaTime is the frame time (pass the engine's Time::deltaTime()).
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
        smoothTime = Max(0.0001f, smoothTime);
        float omega = 2.0f / smoothTime;
        float x = omega * deltaTime;
        float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        float change = current - target;
        float originalTo = target;
        float maxChange = maxSpeed * smoothTime;
        change = Clamp(change, -maxChange, maxChange);
        target = current - change;
        float temp = (currentVelocity + omega * change) * deltaTime;
        currentVelocity = (currentVelocity - omega * temp) * e;
        float output = target + (change + temp) * e;
        // do not overshoot
        if ((originalTo - current > 0.0f) == (output > originalTo)) {
            output = originalTo;
            currentVelocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : 0.0f;
        }
        return output;
    }
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                                 float maxSpeed, float deltaTime) {
        target = current + DeltaAngle(current, target);
        return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
    }

    // --- wrapping -------------------------------------------------------------------------------------------
    // t wrapped into [0, length) (length > 0).
    static float Repeat(float t, float length) {
        float r = Clamp(t - std::floor(t / length) * length, 0.0f, length);
        return r >= length ? 0.0f : r;
    }
    // t bounced between 0 and length.
    static float PingPong(float t, float length) {
        t = Repeat(t, length * 2.0f);
        return length - std::fabs(t - length);
    }
    // Shortest signed difference from current to target, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        float delta = Repeat(target - current, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return delta;
    }

    // --- noise ----------------------------------------------------------------------------------------------
    // Two-dimensional gradient (Perlin) noise, continuous, in 0..1; integer lattice points give 0.5.
    // The pattern repeats every 256 units on each axis.
    static float PerlinNoise(float x, float y);

    static bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
    static int NextPowerOfTwo(int value) {
        if (value <= 1) return 1;
        unsigned v = static_cast<unsigned>(value - 1);
        v |= v >> 1; v |= v >> 2; v |= v >> 4; v |= v >> 8; v |= v >> 16;
        return static_cast<int>(v + 1);
    }

private:
    static int ToIntSaturated(float f) {
        if (std::isnan(f)) return 0;
        if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
        if (f < -2147483648.0f) return std::numeric_limits<int>::min();
        return static_cast<int>(f);
    }
};

}  // namespace engine
