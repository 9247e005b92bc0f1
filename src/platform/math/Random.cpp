/*
 * Turns 32-bit xorshift128 draws into integers, floats, points and rotations. The Random methods
 * share one generator, created on first use, while a SystemRandom owns its own. Seeds are spread
 * over the 128-bit state by SplitMix64, and integer draws go through NextBelow. Because Random's
 * callers share one state, an extra or reordered draw changes the results that follow, so the
 * order of draws must be kept wherever a sequence has to repeat.
 */
#include "platform/math/Random.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace engine {

namespace {

// Advances x in place, so successive calls on one variable give successive outputs; Seed relies on
// this to get two different words from one seed.
std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A clock reading mixed with a per-process counter, so generators created in the same clock tick still differ.
std::uint64_t ClockSeed() {
    static std::atomic<std::uint64_t> counter{0};
    auto now = std::chrono::system_clock::now().time_since_epoch().count();
    auto mono = std::chrono::steady_clock::now().time_since_epoch().count();
    std::uint64_t x = std::uint64_t(now) ^ (std::uint64_t(mono) << 17) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    return SplitMix64(x);
}

// The clock seed is taken on the first call only; InitState and SetState then replace the state of
// this same instance.
Xorshift128& Global() {
    static Xorshift128 gen(ClockSeed());
    return gen;
}

// Uniform in [min, max) for max > min, over the full int range without overflow.
int DrawRange(Xorshift128& g, int min, int max) {
    // Widening to 64 bits first keeps the subtraction from overflowing: the full int range gives
    // 4294967295, which still fits 32 bits.
    std::uint32_t span = std::uint32_t(std::int64_t(max) - std::int64_t(min));
    return int(std::int64_t(min) + std::int64_t(g.NextBelow(span)));
}

}  // namespace

// --- Xorshift128 -----------------------------------------------------------------------------------------------

void Xorshift128::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    std::uint64_t a = SplitMix64(x), b = SplitMix64(x);
    state_ = {std::uint32_t(a), std::uint32_t(a >> 32), std::uint32_t(b), std::uint32_t(b >> 32)};
    // From an all-zero state NextUInt would return zero forever, so one word is forced non-zero.
    if (state_ == State{}) state_.s0 = 0x6C078965u;
}

void Xorshift128::SetState(const State& s) {
    if (s == State{}) {
        Seed(0);
        return;
    }
    state_ = s;
}

std::uint32_t Xorshift128::NextUInt() {
    // Captured before the shift below overwrites s0, the oldest word.
    std::uint32_t t = state_.s0 ^ (state_.s0 << 11);
    state_.s0 = state_.s1;
    state_.s1 = state_.s2;
    state_.s2 = state_.s3;
    state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
    return state_.s3;
}

// Scales a 32-bit draw by range and takes the high word as the result. A low word under limit is
// redrawn: for range 6, limit is 4, so a draw of 0 is rejected. A call may therefore use several
// draws, or none when range is 0 or 1.
std::uint32_t Xorshift128::NextBelow(std::uint32_t range) {
    if (range <= 1) return 0;
    // Rejection keeps the draw exactly uniform.
    std::uint32_t limit = std::uint32_t(0u - range) % range;  // 2^32 mod range
    for (;;) {
        std::uint64_t m = std::uint64_t(NextUInt()) * range;
        if (std::uint32_t(m) >= limit) return std::uint32_t(m >> 32);
    }
}

// --- Random ----------------------------------------------------------------------------------------------------

void Random::InitState(int seed) { Global().Seed(std::uint64_t(std::int64_t(seed))); }
Random::State Random::state() { return Global().state(); }
void Random::SetState(const State& s) { Global().SetState(s); }

int Random::Range(int min, int max) {
    if (max > min) return DrawRange(Global(), min, max);
    // Uses no draw, so the sequence does not advance.
    if (max == min) return min;
    // (max, min]: mirror of [max + 1, min + 1) computed without overflow
    std::uint32_t span = std::uint32_t(std::int64_t(min) - std::int64_t(max));
    // Counts down from min: Range(5, 2) has span 3 and gives 5, 4 or 3.
    return int(std::int64_t(min) - std::int64_t(Global().NextBelow(span)));
}

float Random::Range(float min, float max) {
    float t = Global().NextFloatInclusive();
    float r = min + (max - min) * t;
    // Rounding in the line above can step just past a bound, so the result is clamped; sorting the
    // bounds first also covers min > max.
    float lo = min < max ? min : max, hi = min < max ? max : min;
    return r < lo ? lo : (r > hi ? hi : r);
}

float Random::value() { return Global().NextFloatInclusive(); }

Vector3 Random::insideUnitSphere() {
    for (;;) {
        // one draw per statement: the order of draws is fixed
        float x = Range(-1.0f, 1.0f);
        float y = Range(-1.0f, 1.0f);
        float z = Range(-1.0f, 1.0f);
        Vector3 p(x, y, z);
        // Points of the cube outside the ball are redrawn, which keeps the density even but makes
        // the number of draws vary, in steps of three.
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        float x = Range(-1.0f, 1.0f);
        float y = Range(-1.0f, 1.0f);
        Vector2 p(x, y);
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    // Equal slices of height cover equal areas of a sphere, so a uniform z with a uniform angle
    // gives uniform points.
    float z = Range(-1.0f, 1.0f);
    float phi = value() * 2.0f * Mathf::PI;
    float r = std::sqrt(Mathf::Max(0.0f, 1.0f - z * z));
    return Vector3(r * std::cos(phi), r * std::sin(phi), z).normalized();
}

Quaternion Random::rotation() {
    // Uniformly distributed unit quaternion (subgroup algorithm).
    float u1 = value(), u2 = value(), u3 = value();
    // The squares of a and b sum to 1, so the quaternion is already unit length up to rounding.
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    float t2 = 2.0f * Mathf::PI * u2, t3 = 2.0f * Mathf::PI * u3;
    return Quaternion(a * std::sin(t2), a * std::cos(t2), b * std::sin(t3), b * std::cos(t3)).normalized();
}

// --- SystemRandom ----------------------------------------------------------------------------------------------

SystemRandom::SystemRandom() : gen_(ClockSeed()) {}
// The XOR gives a stream different from the one Random produces for the same seed.
SystemRandom::SystemRandom(int seed) : gen_(std::uint64_t(std::int64_t(seed)) ^ 0xA5A5A5A5DEADBEEFull) {}

int SystemRandom::Next() { return int(gen_.NextBelow(0x7FFFFFFFu)); }

int SystemRandom::Next(int maxValue) {
    if (maxValue <= 0) return 0;
    return int(gen_.NextBelow(std::uint32_t(maxValue)));
}

int SystemRandom::Next(int minValue, int maxValue) {
    // Next(3, 0) gives 0, while Next(5, 2) gives 5; neither uses a draw.
    if (maxValue <= minValue) return (maxValue == 0 && minValue >= 0) ? 0 : minValue;
    return DrawRange(gen_, minValue, maxValue);
}

double SystemRandom::NextDouble() { return gen_.NextDouble(); }

}  // namespace engine
