#pragma once
// Pseudo-random numbers.
//
// Random is the one global generator of the game. Re-seed it with InitState(seed) wherever results must repeat:
// the same seed gives the same sequence of draws on every platform (xorshift128 seeded through a fixed mixing
// function). At start it is seeded from the clock. state() / SetState() save and restore it.
//   Range(int min, int max): uniform in [min, max); min when max == min; when max < min, uniform in (max, min].
//   Range(float min, float max) and value(): inclusive of both bounds.
//
// SystemRandom is an independent instance generator, seeded from the clock unless a seed is given.
//   Next(): [0, 2^31 - 1); Next(max): [0, max), 0 when max <= 0; Next(a, b): [a, b), 0 when b == 0 and a >= 0,
//   a when b <= a otherwise; NextDouble(): [0, 1).

#include <cstdint>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {

// xorshift128: small, fast, and fully defined by its 128-bit state.
class Xorshift128 {
public:
    struct State {
        std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        bool operator==(const State&) const = default;
    };

    Xorshift128() { Seed(0); }
    explicit Xorshift128(std::uint64_t seed) { Seed(seed); }

    // Fills the state from the seed through splitmix64, so nearby seeds give unrelated sequences.
    void Seed(std::uint64_t seed);
    std::uint32_t NextUInt();
    // Uniform in [0, 1] (23-bit resolution, both ends reachable).
    float NextFloatInclusive() { return float(double(NextUInt() >> 9) / 8388607.0); }
    // Uniform in [0, 1).
    double NextDouble() {
        std::uint64_t hi = NextUInt() >> 5;  // 27 bits, drawn first
        std::uint64_t lo = NextUInt() >> 6;  // 26 bits
        return double(hi << 26 | lo) * (1.0 / 9007199254740992.0);
    }
    // Uniform in [0, range) for range >= 1.
    std::uint32_t NextBelow(std::uint32_t range);

    const State& state() const { return state_; }
    // An all-zero state would stick at zero; it is replaced by the state of seed 0.
    void SetState(const State& s);

private:
    State state_;
};

class Random {
public:
    using State = Xorshift128::State;

    static void InitState(int seed);
    static State state();
    static void SetState(const State& s);

    static int Range(int min, int max);
    static float Range(float min, float max);
    static float value();

    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
    static Vector3 onUnitSphere();
    static Quaternion rotation();
};

class SystemRandom {
public:
    SystemRandom();  // seeded from the clock
    explicit SystemRandom(int seed);

    int Next();
    int Next(int maxValue);
    int Next(int minValue, int maxValue);
    double NextDouble();

private:
    Xorshift128 gen_;
};

}  // namespace engine
