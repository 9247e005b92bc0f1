#include "platform/math/Mathf.h"

#include <array>
#include <cstdint>
#include <utility>

namespace engine {

namespace {

// Permutation of 0..255, repeated once so that lookups need no wrap. Built by a fixed Fisher-Yates shuffle, so the
// noise pattern is the same on every platform and every run.
struct PerlinTable {
    std::array<std::uint8_t, 512> p{};
    PerlinTable() {
        std::array<std::uint8_t, 256> perm{};
        for (int i = 0; i < 256; ++i) perm[std::size_t(i)] = std::uint8_t(i);
        std::uint32_t s = 0x2545F491u;
        for (int i = 255; i > 0; --i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            int j = int(s % std::uint32_t(i + 1));
            std::swap(perm[std::size_t(i)], perm[std::size_t(j)]);
        }
        for (int i = 0; i < 512; ++i) p[std::size_t(i)] = perm[std::size_t(i & 255)];
    }
};

const PerlinTable& Table() {
    static const PerlinTable table;
    return table;
}

double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// Dot product of one of eight gradient directions with (x, y).
double Grad(int hash, double x, double y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

double LerpD(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

float Mathf::PerlinNoise(float xf, float yf) {
    if (!std::isfinite(xf) || !std::isfinite(yf)) return 0.5f;
    const auto& p = Table().p;
    double x = xf, y = yf;
    double fx = std::floor(x), fy = std::floor(y);
    int xi = int(static_cast<std::int64_t>(std::fmod(fx, 256.0) + 256.0) & 255);
    int yi = int(static_cast<std::int64_t>(std::fmod(fy, 256.0) + 256.0) & 255);
    x -= fx;
    y -= fy;
    double u = Fade(x), v = Fade(y);
    int aa = p[std::size_t(p[std::size_t(xi)] + yi)];
    int ab = p[std::size_t(p[std::size_t(xi)] + yi + 1)];
    int ba = p[std::size_t(p[std::size_t(xi + 1)] + yi)];
    int bb = p[std::size_t(p[std::size_t(xi + 1)] + yi + 1)];
    double n = LerpD(LerpD(Grad(aa, x, y), Grad(ba, x - 1.0, y), u),
                    LerpD(Grad(ab, x, y - 1.0), Grad(bb, x - 1.0, y - 1.0), u), v);
    // n lies in [-1, 1] for these gradients; map to 0..1 and clamp against rounding.
    return Clamp01(float(0.5 + 0.5 * n));
}

}  // namespace engine
